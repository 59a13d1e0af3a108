// The screen-image file, in which the background picture ships: a 7-byte
// header, then the bytes of video memory. Header only, so that the picture tool
// writes the header that the program's loader reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

inline constexpr std::size_t SCREEN_IMAGE_HEADER_BYTES = 7;
using ScreenImageHeader = std::array<std::uint8_t, SCREEN_IMAGE_HEADER_BYTES>;

// The header of an image of video memory from offset 0 of segment A000h: the
// type mark FDh, the segment, the offset and the length, little-endian words.
constexpr ScreenImageHeader screenImageHeader(std::uint16_t lengthBytes) {
  return {0xFD,
          0x00,
          0xA0,
          0x00,
          0x00,
          static_cast<std::uint8_t>(lengthBytes & 0xFF),
          static_cast<std::uint8_t>(lengthBytes >> 8)};
}

// The length of the bytes that follow a header.
constexpr std::size_t screenImageLengthBytes(const ScreenImageHeader& header) {
  return static_cast<std::size_t>(header[5] | header[6] << 8);
}

}  // namespace pc

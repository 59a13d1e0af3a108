// Screenshots: the frame as a PNG file in the palette's colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The 8-bit value of a 6-bit palette component.
constexpr std::uint8_t widenComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

// The frame's pixels as 8-bit red, green, blue, row by row.
inline std::vector<std::uint8_t> frameRgb(const std::uint8_t* pixels, const Palette& palette) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(FRAME_BYTES) * 3);
  for (std::size_t i = 0; i < static_cast<std::size_t>(FRAME_BYTES); ++i) {
    for (std::size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = widenComponent(palette[pixels[i]][c]);
  }
  return rgb;
}

// Writes the FRAME_WIDTH x FRAME_HEIGHT frame as an RGB PNG. Returns an empty
// string on success, else what went wrong.
std::string writePng(const std::string& path, const std::uint8_t* pixels, const Palette& palette);

}  // namespace platform

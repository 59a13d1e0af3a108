// Screenshots: the frame as a PNG file in the palette's colours.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// The 8-bit value of a 6-bit palette component.
constexpr std::uint8_t widenComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

// Writes the FRAME_WIDTH x FRAME_HEIGHT frame as an RGB PNG. Returns an empty
// string on success, else what went wrong.
std::string writePng(const std::string& path, const std::uint8_t* pixels, const Palette& palette);

}  // namespace platform

// PNG files: the frame for the headless shots and the window's screenshots,
// and the window's icon read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "platform/platform.h"
#include "platform/result.h"

namespace platform {

// An RGB picture, 3 bytes a pixel, row by row from the top left.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The frame in the palette's colours, each pixel repeated scaleX times across
// and scaleY times down.
inline RgbImage frameImage(const std::uint8_t* pixels, const Palette& palette, int scaleX = 1,
                           int scaleY = 1) {
  RgbImage image{FRAME_WIDTH * scaleX, FRAME_HEIGHT * scaleY, {}};
  image.rgb.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                    3);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = pixels + y / scaleY * FRAME_WIDTH;
    for (int x = 0; x < image.width; ++x) {
      for (const std::uint8_t component : palette[row[x / scaleX]]) {
        image.rgb.push_back(pc::widenComponent(component));
      }
    }
  }
  return image;
}

struct PngOptions {
  // The shape of a pixel as a pHYs chunk: pixels per unit across and down
  // (0: no chunk). 6 and 5 say a pixel is 1.2 times as high as it is wide.
  std::uint32_t pixelsPerUnitX = 0, pixelsPerUnitY = 0;
  // Refuse to replace an existing file (the failure is then EEXIST).
  bool newFileOnly = false;
};

// Writes the image as an RGB PNG (through libpng; the browser build has a
// writer of its own). A file that replaces none and did not come out whole is
// removed.
Result<void> writePng(const std::string& path, const RgbImage& image,
                      const PngOptions& options = {});

// An RGBA picture, 4 bytes a pixel, row by row from the top left.
struct RgbaImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The picture of a PNG file, or why it cannot be read.
Result<RgbaImage> readPng(const std::string& path);

}  // namespace platform

// The picture as the player sees it: the 320x200 frame at 4:3, letterboxed in
// the output, scaled sharp (nearest neighbour up by whole factors, then one
// linear step down to the size) from palette indices to 32-bit pixels. Pure,
// so that every presentation path, screenshots and the tests share it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame_layout.h"
#include "platform/platform.h"

namespace platform {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A 32-bit pixel of four 8-bit channels: where red, green and blue sit; the
// fourth byte is 0xFF.
struct PixelFormat {
  int redShift = 16, greenShift = 8, blueShift = 0;
  std::uint32_t black() const {
    return ~(0xFFu << redShift | 0xFFu << greenShift | 0xFFu << blueShift);
  }
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};

// 256 palette entries as pixels, their 6-bit components widened to 8 bits
// (pc::widenComponent).
using PixelTable = std::array<std::uint32_t, 256>;
PixelTable pixelTable(const Palette& palette, const PixelFormat& format);

// Each 8-bit channel of a and b as (a * (256 - w) + b * w + 128) >> 8.
inline std::uint32_t blendPixels(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t v = 256 - w;
  const std::uint32_t low = ((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8;
  const std::uint32_t high =
      ((a >> 8 & 0x00FF00FFu) * v + (b >> 8 & 0x00FF00FFu) * w + 0x00800080u) & 0xFF00FF00u;
  return (low & 0x00FF00FFu) | high;
}

// The tables of one layout (frame_layout.h): for every output column and row of
// the picture the two source pixels of its linear step and the weight of the
// second.
class FrameScaler {
 public:
  explicit FrameScaler(const FrameLayout& layout);
  const FrameLayout& layout() const { return layout_; }

  // The output pixels (in output coordinates, inside the picture) whose value
  // depends on the frame's pixels in the source rectangle.
  Rect outputOf(const Rect& source) const;

  // Scales the picture's pixels in the output rectangle (output coordinates,
  // inside the picture) from the frame into the output, whose rows are pitch
  // bytes apart, starting with the output's top-left pixel.
  void scale(const std::uint8_t* frame, const PixelTable& pixels, const Rect& output,
             std::uint8_t* out, int pitch);
  // The same from a frame of pixels already looked up (FRAME_BYTES of them).
  void scale(const std::uint32_t* frame, const Rect& output, std::uint8_t* out, int pitch);

 private:
  struct Tap {
    std::uint16_t first, second;  // source column or row
    std::uint16_t weight;         // of the second, 0 ... 255
  };
  static std::vector<Tap> taps(int outputSize, int sourceSize, int factor);
  // Scales with pixelAt(sourceRow, sourceColumn) giving each source pixel.
  template <class PixelAt>
  void scaleFrom(const PixelAt& pixelAt, const Rect& output, std::uint8_t* out, int pitch);

  FrameLayout layout_;
  std::vector<Tap> columns_, rows_;
  bool columnsNearest_ = false;  // every output column reads one source column
  // The first and last output column (row) that reads each source column (row).
  std::vector<int> firstColumn_, lastColumn_, firstRow_, lastRow_;
  // Two source rows scaled across, and which rows they are.
  std::vector<std::uint32_t> across_[2];
  int held_[2] = {-1, -1};
};

// Fills the output's pixels outside the picture (the letterbox bars) with black.
void clearBars(const FrameLayout& layout, int outputWidth, int outputHeight, std::uint32_t black,
               std::uint8_t* out, int pitch);

}  // namespace platform

// The VGA's 256-colour mode: its size, the default palette on the DAC's 0 ... 63
// scale, and those 6-bit components widened to 8 bits. Header only and
// constexpr, so that the build tools draw the picture that the program shows.
#pragma once

#include <cstdint>

namespace pc {

// The picture of the 256-colour mode, one byte (a palette entry) a pixel.
inline constexpr int VGA_WIDTH_PIXELS = 320;
inline constexpr int VGA_HEIGHT_PIXELS = 200;

// The picture filled a 4:3 screen, so a pixel was 1.2 times as high as it is
// wide: a block of 5 x 6 shows one in its shape with whole pixels.
inline constexpr int VGA_PIXEL_BLOCK_ACROSS = 5, VGA_PIXEL_BLOCK_DOWN = 6;
static_assert(VGA_WIDTH_PIXELS * VGA_PIXEL_BLOCK_ACROSS * 3 ==
              VGA_HEIGHT_PIXELS * VGA_PIXEL_BLOCK_DOWN * 4);

// 256 colours of red, green and blue, each 0 ... 63, as the DAC holds them.
struct PaletteTable {
  std::uint8_t colours[256][3];
};

// The entry of a hue (0 ... 23, the wheel from blue through red and green back)
// in one of the default palette's nine blocks (0 ... 8), which follow its 16
// text colours and 16 greys.
constexpr std::uint8_t vgaHueEntry(int block, int hue) {
  return static_cast<std::uint8_t>(32 + 24 * block + hue);
}

// The palette that the 256-colour mode starts with: the 16 text colours, 16
// greys, then nine blocks of 24 hues (high, medium and low brightness, each at
// high, medium and low saturation); the last 8 entries are black.
inline constexpr PaletteTable VGA_DEFAULT_PALETTE = [] {
  constexpr std::uint8_t TEXT_COLOURS[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  constexpr std::uint8_t GREYS[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  // Five levels a0 < ... < a4 per block of 24 hues.
  constexpr std::uint8_t LEVELS[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
  // The hue wheel of a block as level numbers of red, green and blue.
  constexpr std::uint8_t HUES[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
  PaletteTable palette{};
  for (int i = 0; i < 16; ++i) {
    for (int c = 0; c < 3; ++c) {
      palette.colours[i][c] = TEXT_COLOURS[i][c];
      palette.colours[16 + i][c] = GREYS[i];
    }
  }
  for (int block = 0; block < 9; ++block) {
    for (int hue = 0; hue < 24; ++hue) {
      for (int c = 0; c < 3; ++c) {
        palette.colours[vgaHueEntry(block, hue)][c] = LEVELS[block][HUES[hue][c]];
      }
    }
  }
  return palette;
}();

// The 8-bit value of a 6-bit component: 0 ... 63 spread over 0 ... 255, rounded.
constexpr std::uint8_t widenComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

}  // namespace pc

#include "platform/pause_cue.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

constexpr int LETTER_WIDTH = 5, LETTER_HEIGHT = 7, LETTER_GAP = 1;
// "Paused", a row of 5 bits (the top bit leftmost) for each of the 7 rows.
constexpr std::array<std::array<std::uint8_t, LETTER_HEIGHT>, 6> WORD = {{
    {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000},  // P
    {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111},  // a
    {0b00000, 0b00000, 0b10001, 0b10001, 0b10001, 0b10011, 0b01101},  // u
    {0b00000, 0b00000, 0b01111, 0b10000, 0b01110, 0b00001, 0b11110},  // s
    {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110},  // e
    {0b00001, 0b00001, 0b01101, 0b10011, 0b10001, 0b10001, 0b01111},  // d
}};
constexpr int WORD_WIDTH = static_cast<int>(WORD.size()) * (LETTER_WIDTH + LETTER_GAP) - LETTER_GAP;

std::uint32_t* pixelRow(std::uint8_t* out, int pitch, int y) {
  return reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitch);
}

}  // namespace

int pauseCueScale(const FrameLayout& layout) {
  return std::max(1, layout.width / 160);
}

void drawPauseCue(const FrameLayout& layout, const PixelFormat& format, std::uint8_t* out,
                  int pitch) {
  // Each 8-bit channel to a quarter plus an eighth; the fourth byte stays 0xFF.
  const std::uint32_t opaque = format.black();
  for (int y = layout.y; y < layout.y + layout.height; ++y) {
    std::uint32_t* line = pixelRow(out, pitch, y);
    for (int x = layout.x; x < layout.x + layout.width; ++x) {
      const std::uint32_t p = line[x];
      line[x] = ((p >> 2 & 0x3F3F3F3Fu) + (p >> 3 & 0x1F1F1F1Fu)) | opaque;
    }
  }
  const int scale = pauseCueScale(layout);
  const int left = layout.x + (layout.width - WORD_WIDTH * scale) / 2;
  const int top = layout.y + (layout.height - LETTER_HEIGHT * scale) / 2;
  // A black box two letter pixels round the word keeps it clear of the text
  // under it.
  const int margin = 2 * scale;
  for (int y = std::max(layout.y, top - margin);
       y < std::min(layout.y + layout.height, top + (LETTER_HEIGHT * scale) + margin); ++y) {
    std::uint32_t* line = pixelRow(out, pitch, y);
    std::fill(line + std::max(layout.x, left - margin),
              line + std::min(layout.x + layout.width, left + WORD_WIDTH * scale + margin), opaque);
  }
  const std::uint32_t white = 0xFFFFFFFFu;
  for (std::size_t letter = 0; letter < WORD.size(); ++letter) {
    for (int r = 0; r < LETTER_HEIGHT; ++r) {
      for (int c = 0; c < LETTER_WIDTH; ++c) {
        if ((WORD[letter][static_cast<std::size_t>(r)] >> (LETTER_WIDTH - 1 - c) & 1u) == 0) {
          continue;
        }
        const int x0 = left + (static_cast<int>(letter) * (LETTER_WIDTH + LETTER_GAP) + c) * scale;
        for (int y = top + r * scale; y < top + (r + 1) * scale; ++y) {
          // A picture narrower than the word keeps it inside.
          if (y < layout.y || y >= layout.y + layout.height) continue;
          std::uint32_t* line = pixelRow(out, pitch, y);
          for (int x = std::max(x0, layout.x); x < std::min(x0 + scale, layout.x + layout.width);
               ++x) {
            line[x] = white;
          }
        }
      }
    }
  }
}

}  // namespace platform

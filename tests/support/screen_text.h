// Reading back what the screen shows, from the screen itself or from a dump of
// it written by the program: its pixels, and the text printed in its cells.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/screen.h"

// The pixels of a whole screen, row by row: the screen, or the bytes of a dump.
class ScreenPixels {
 public:
  ScreenPixels(const std::array<std::uint8_t, SCREEN_BYTES>& screen) : pixels_(screen) {}
  ScreenPixels(const std::string& dump)
      : pixels_(reinterpret_cast<const std::uint8_t*>(dump.data()), dump.size()) {}

  // A dump of another size holds no screen.
  bool whole() const { return pixels_.size() == SCREEN_BYTES; }
  std::uint8_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(SCREEN_WIDTH * y + x)];
  }

 private:
  std::span<const std::uint8_t> pixels_;
};

inline std::uint8_t pixel(int x, int y, ScreenPixels screen = Screen) {
  return screen.at(x, y);
}

// Whether text cell (row and column from 1) shows the glyph of code as the
// screen prints it: its set pixels in TEXT_COLOUR, the others TEXT_BACKGROUND.
// -1 when it does; else the first pixel that differs, as 8 * y + x.
inline int glyphMismatch(int row, int column, std::uint8_t code, ScreenPixels screen = Screen) {
  if (!screen.whole()) return 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = (FONT_8X8[code][y] >> (7 - x)) & 1;
      if (screen.at(8 * (column - 1) + x, 8 * (row - 1) + y) !=
          (set ? TEXT_COLOUR : TEXT_BACKGROUND)) {
        return 8 * y + x;
      }
    }
  }
  return -1;
}

// Whether the cells from (row, column) on show exactly these bytes.
inline bool showsText(int row, int column, std::string_view text, ScreenPixels screen = Screen) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (glyphMismatch(row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]),
                      screen) >= 0) {
      return false;
    }
  }
  return true;
}

// The printable character shown in a text cell; '?' for a cell that shows
// anything else.
inline char characterAt(int row, int column, ScreenPixels screen = Screen) {
  for (int code = 32; code < 127; ++code) {
    if (glyphMismatch(row, column, static_cast<std::uint8_t>(code), screen) < 0) {
      return static_cast<char>(code);
    }
  }
  return '?';
}

// The characters shown in `count` cells of a row from `column` on.
inline std::string textAt(int row, int column, int count, ScreenPixels screen = Screen) {
  std::string text;
  for (int i = 0; i < count; ++i) text += characterAt(row, column + i, screen);
  return text;
}

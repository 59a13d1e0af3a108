// The 8x8 glyphs of code page 437 that the screen's text is printed in, made
// at build time from a console font (tools/mkfont.cpp): the game's own text and
// the host's messages over the picture are in the one font.
#pragma once

#include <cstdint>

namespace platform {

// Each glyph's 8 rows from the top, the leftmost pixel in the top bit.
extern const std::uint8_t FONT_8X8[256][8];

}  // namespace platform

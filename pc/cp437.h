// Code page 437, the PC's characters: the Unicode character that each code
// shows. Header only, so that the font tool picks each code's glyph by the same
// table that turns typed characters into codes.
#pragma once

#include <array>
#include <iterator>

namespace pc {

// The character that each of the 256 codes shows: the PC's symbols for the
// control codes 1 ... 31, ASCII, the house for 127 and the upper half; code 0
// shows nothing (U+0000) and 255 is the no-break space.
inline constexpr std::array<char32_t, 256> CP437_CHARACTERS = [] {
  constexpr char32_t LOW_CODES[] = U"\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  constexpr char32_t HIGH_CODES[] =
      U"⌂"
      U"ÇüéâäàåçêëèïîìÄÅ"
      U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
      U"áíóúñÑªº¿⌐¬½¼¡«»"
      U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
      U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
      U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
      U"αßΓπΣσµτΦΘΩδ∞φε∩"
      U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
  static_assert(std::size(LOW_CODES) - 1 == 32);
  static_assert(std::size(HIGH_CODES) - 1 == 129);
  std::array<char32_t, 256> characters{};
  for (int code = 0; code < 256; ++code) {
    characters[static_cast<std::size_t>(code)] = code < 32    ? LOW_CODES[code]
                                                 : code < 127 ? static_cast<char32_t>(code)
                                                              : HIGH_CODES[code - 127];
  }
  return characters;
}();

}  // namespace pc

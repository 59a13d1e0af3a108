/*
 * Translates between typed characters, code page 437 codes and US scan codes by searching small
 * tables. One function takes Unicode to a code, the other takes a code to the key that types it,
 * and characterKey in the header joins a code with its scan code.
 */
#include "platform/keymap.h"

#include <array>
#include <string_view>

#include "pc/cp437.h"
#include "platform/scancodes.h"

namespace platform {

namespace {

// Look-alikes that keyboards type for glyphs of the code page.
struct Alias {
  char32_t codePoint;
  std::uint8_t code;
};
constexpr std::array<Alias, 3> ALIASES = {{{0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}}};

// Rows of the US keyboard: the characters of each key, unshifted and shifted,
// from the first scan code of the row on.
struct KeyRow {
  std::uint8_t firstScanCode;
  std::string_view plain;
  std::string_view shifted;
};
// A key's scan code is the row's first plus its place in the string, so both strings of a row must
// keep the same order.
constexpr std::array<KeyRow, 4> ROWS = {{{2, "1234567890-=", "!@#$%^&*()_+"},
                                         {16, "qwertyuiop[]", "QWERTYUIOP{}"},
                                         {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                                         {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"}}};

}  // namespace

std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  for (std::size_t code = 0x80; code < pc::CP437_CHARACTERS.size(); ++code) {
    if (pc::CP437_CHARACTERS[code] == codePoint) return static_cast<std::uint8_t>(code);
  }
  // Tried only after the code page itself, so an exact glyph wins over a look-alike.
  for (const Alias& alias : ALIASES) {
    if (alias.codePoint == codePoint) return alias.code;
  }
  return std::nullopt;
}

std::uint8_t usScanCode(std::uint8_t character) {
  switch (character) {
    case 8:
    case 127:
      return scan::BACKSPACE;
    case 9:
      return scan::TAB;
    case 13:
      return scan::ENTER;
    case 27:
      return scan::ESCAPE;
    case 28:
      return 43;  // Ctrl-backslash
    case 29:
      return 27;  // Ctrl-]
    case 30:
      return 7;  // Ctrl-6
    case 31:
      return 12;  // Ctrl-minus
    case ' ':
      return scan::SPACE;
    default:
      break;
  }
  // Code 3 becomes 'c', found at place 3 of the row that starts at 43, which gives 46.
  if (character >= 1 && character <= 26)
    return usScanCode(static_cast<std::uint8_t>('a' + character - 1));
  for (const KeyRow& row : ROWS) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      const std::size_t at = keys.find(static_cast<char>(character));
      if (character < 128 && at != std::string_view::npos) {
        return static_cast<std::uint8_t>(row.firstScanCode + at);
      }
    }
  }
  return 0;
}

}  // namespace platform

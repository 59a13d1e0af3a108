#include "platform/keymap.h"

#include <array>

#include "platform/scancodes.h"

namespace platform {

namespace {

// Code page 437, codes 128 ... 255.
constexpr std::array<char32_t, 128> UPPER_HALF = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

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
constexpr std::array<KeyRow, 4> ROWS = {{{2, "1234567890-=", "!@#$%^&*()_+"},
                                         {16, "qwertyuiop[]", "QWERTYUIOP{}"},
                                         {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
                                         {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"}}};

}  // namespace

std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  for (std::size_t i = 0; i < UPPER_HALF.size(); ++i) {
    if (UPPER_HALF[i] == codePoint) return static_cast<std::uint8_t>(0x80 + i);
  }
  for (const Alias& alias : ALIASES) {
    if (alias.codePoint == codePoint) return alias.code;
  }
  return std::nullopt;
}

std::optional<std::vector<char32_t>> decodeUtf8(std::string_view bytes) {
  std::vector<char32_t> result;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      value = lead & 0x07u;
    } else {
      return std::nullopt;
    }
    if (i + static_cast<std::size_t>(length) > bytes.size()) return std::nullopt;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      value = (value << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
      return std::nullopt;
    }
    result.push_back(value);
    i += static_cast<std::size_t>(length);
  }
  return result;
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

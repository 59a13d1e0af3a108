// UTF-8, the way Linux spells characters, decoded strictly: overlong forms,
// surrogates and values past U+10FFFF are refused; and encoded. Header only, so that the
// font tool reads a font's Unicode table as the program reads typed text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The character that starts at bytes[at] (at < bytes.size()), moving at past it;
// nullopt (at left where it was) when the bytes there are not one well-formed
// character.
inline std::optional<char32_t> decodeUtf8Character(std::string_view bytes, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  std::size_t length = 0;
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
  if (at + length > bytes.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    value = (value << 6) | (next & 0x3Fu);
  }
  constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < SMALLEST[length] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
    return std::nullopt;
  }
  at += length;
  return value;
}

// The code points of a UTF-8 text; nullopt when the bytes are not valid UTF-8.
inline std::optional<std::vector<char32_t>> decodeUtf8(std::string_view bytes) {
  std::vector<char32_t> result;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto character = decodeUtf8Character(bytes, at);
    if (!character) return std::nullopt;
    result.push_back(*character);
  }
  return result;
}

// Appends the UTF-8 bytes of `character` (a Unicode scalar value) to `out`.
inline void appendUtf8(std::string& out, char32_t character) {
  const auto byte = [&](char32_t bits) { out += static_cast<char>(bits); };
  if (character < 0x80) {
    byte(character);
  } else if (character < 0x800) {
    byte(0xC0 | (character >> 6));
    byte(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    byte(0xE0 | (character >> 12));
    byte(0x80 | ((character >> 6) & 0x3F));
    byte(0x80 | (character & 0x3F));
  } else {
    byte(0xF0 | (character >> 18));
    byte(0x80 | ((character >> 12) & 0x3F));
    byte(0x80 | ((character >> 6) & 0x3F));
    byte(0x80 | (character & 0x3F));
  }
}

}  // namespace pc

// Characters as the PC keyboard delivers them: code page 437 codes and the
// scan codes of a US keyboard.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keybuffer.h"

namespace platform {

// The code page 437 code of a Unicode character, if the code page has it.
// Control characters have none (their glyphs are not typed).
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint);

// The scan code of the US-keyboard key that types this character code (control
// codes as Ctrl+letter), or 0 where no single key does.
std::uint8_t usScanCode(std::uint8_t character);

// The keystroke of a typed character code.
inline Keystroke characterKey(std::uint8_t character) {
  return {character, usScanCode(character)};
}

}  // namespace platform

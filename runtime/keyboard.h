// What the keyboard services keep to themselves.
#pragma once

#include <cstdint>

// The keyboard services use these character codes as markers (the keyboard
// counts as an enhanced one); no reader of keys ever gets them.
constexpr bool isMarkerCharacter(std::uint8_t character) {
  return character == 253 || character == 224 || character == 240;
}

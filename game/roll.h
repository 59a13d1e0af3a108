// The game's random integers, and the colours that new blocks may take.
#pragma once

#include <algorithm>
#include <cstdint>

#include "record/board.h"
#include "runtime/services.h"

// The integer part of randomUnit() * n, as the game forms every random integer.
inline std::int16_t roll(std::int16_t n) {
  return static_cast<std::int16_t>(randomUnit() * static_cast<float>(n));
}

// The colours in play, but no more than there are colour tiles (1 ... 15): past
// that, codes 16 and 17 are the bomb's and the stone's, so once the level passes
// the last tile, new pieces and attract boards keep to the colours there are.
inline std::int16_t colourChoices() {
  constexpr std::int16_t LAST_COLOUR = 15;
  return std::min(GameState.colourCount, LAST_COLOUR);
}

// The rule engine: bombs, the game-over test, gravity and the chain rule.
#pragma once

#include <cstdint>

inline constexpr std::int16_t NO_TARGET = 253;
// The colours of a game's first level, and the blocks to clear for each
// colour in play before the next level.
inline constexpr std::int16_t FIRST_COLOUR_COUNT = 2;
inline constexpr std::int16_t BLOCKS_PER_COLOUR = 50;

void resolveBoard();

// The rule engine: bombs, the game-over test, gravity and the chain rule.
#pragma once

#include <cstdint>

inline constexpr std::int16_t NO_TARGET = 253;

void resolveBoard();

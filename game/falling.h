// One game: the falling piece under the player's control.
#pragma once

#include <cstdint>

// The least time between two automatic fall steps, in seconds: the
// single-precision 0.2, widened.
inline constexpr double FALL_INTERVAL = static_cast<double>(0.2f);
inline constexpr std::int16_t SPAWN_COLUMN = 4;

void runGame();

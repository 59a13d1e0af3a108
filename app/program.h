// The program proper: start-up and the attract cycle. Ends only by endProgram
// or a run-time error.
#pragma once

#include <array>

#include "scores/highscores.h"

// The picture behind the game, a screen image in the directory the game plays
// in (named by the build, which ships it).
inline constexpr const char* PICTURE_FILE = KELMORAN_PICTURE_FILE;
// The files the game reads there; of these it writes only the table.
inline constexpr std::array<const char*, 2> DATA_FILES = {PICTURE_FILE, HIGH_SCORE_FILE};

[[noreturn]] void runProgram();

// Every program-long record of the game's folders back to its values at
// program start, each through the reset of its own module: a program run
// again in the same process (the page's play again) starts as one loaded
// afresh, and each test case as if it were the first.
void resetGameSideRecords();

// The ten best results and their file.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/text.h"

// The table's file, in the directory the game plays in (named by the build,
// which ships it).
inline constexpr const char* HIGH_SCORE_FILE = KELMORAN_TABLE_FILE;
inline constexpr std::int16_t TABLE_ENTRIES = 10;

inline constexpr int NAME_WIDTH = 20;
inline constexpr int SCORE_WIDTH = 5;

struct HighScoreEntry {
  Text name;
  Text level;
  Text score;
};
extern std::array<HighScoreEntry, TABLE_ENTRIES> HighScoreTable;

// Back to the values of program start (for tests).
void resetHighScores();

void loadHighScores();
void enterHighScore();

// The ten best results and their file "hi.dat".
#pragma once

#include <array>

#include "runtime/text.h"

inline constexpr int NAME_WIDTH = 20;
inline constexpr int SCORE_WIDTH = 5;

struct HighScoreEntry {
  Text name;
  Text level;
  Text score;
};
extern std::array<HighScoreEntry, 10> HighScoreTable;

// Back to the values of program start (for tests).
void resetHighScores();

void loadHighScores();
void enterHighScore();

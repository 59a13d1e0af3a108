// Every program-long record of the game's folders back to its values at
// program start, each through the reset of its own module, for a test case
// that must not see what an earlier one left.
#pragma once

#include "game/shapes.h"
#include "record/board.h"
#include "scores/highscores.h"
#include "view/status.h"
#include "view/tiles.h"

inline void resetGameSideRecords() {
  resetGameRecords();
  resetPieceShapes();
  resetTileSet();
  resetTicker();
  resetHighScores();
}

/*
 * Defines the one shared game record and resets it whole.
 */
#include "record/board.h"

Grid Board;
Grid GroupLabels;
Grid ReachMarks;
GameStateRecord GameState;

void resetGameRecords() {
  Board.clear();
  GroupLabels.clear();
  ReachMarks.clear();
  GameState = GameStateRecord{};
}

#include "game/resolve.h"

#include "record/board.h"
#include "runtime/music.h"
#include "sound/tunes.h"
#include "view/status.h"
#include "view/tiles.h"

namespace {

// Visits every cell column by column, top to bottom inside each column.
template <typename Visit>
void forEachColumnMajor(Visit visit) {
  for (std::int16_t c = 0; c <= LAST_COLUMN; ++c) {
    for (std::int16_t r = 0; r <= LAST_ROW; ++r) visit(r, c);
  }
}

// Visits every cell row by row, left to right inside each row.
template <typename Visit>
void forEachRowMajor(Visit visit) {
  for (std::int16_t r = 0; r <= LAST_ROW; ++r) {
    for (std::int16_t c = 0; c <= LAST_COLUMN; ++c) visit(r, c);
  }
}

void detonateBomb() {
  std::int16_t bombTarget = 0;
  forEachColumnMajor([&](std::int16_t r, std::int16_t c) {
    if (Board(r, c) != BOMB) return;
    Board(r, c) = EMPTY;
    eraseCell(r, c);
    bombTarget = r == LAST_ROW ? NO_TARGET : Board(r + 1, c);
  });
  // The target cells are blanked first, so the odd blink passes show their
  // tiles and the even ones take them away again.
  forEachColumnMajor([&](std::int16_t r, std::int16_t c) {
    if (Board(r, c) != bombTarget) return;
    blankCell(r, c);
    GameState.score = wrapAdd(GameState.score, GameState.colourCount);
  });
  for (int blink = 0; blink < 6; ++blink) {
    forEachColumnMajor([&](std::int16_t r, std::int16_t c) {
      if (Board(r, c) == bombTarget) blinkCell(r, c, bombTarget);
    });
    playBombTune();
  }
  forEachColumnMajor([&](std::int16_t r, std::int16_t c) {
    if (Board(r, c) == bombTarget) Board(r, c) = EMPTY;
  });
}

bool topRowOccupied() {
  for (std::int16_t c = 0; c <= LAST_COLUMN; ++c) {
    if (Board(0, c) != EMPTY) return true;
  }
  return false;
}

// Lets every block above an empty cell fall, one row per sweep, until nothing
// moves. Returns whether anything fell.
bool applyGravity() {
  bool changed = false;
  bool moved = true;
  while (moved) {
    moved = false;
    for (std::int16_t c = 0; c <= LAST_COLUMN; ++c) {
      for (std::int16_t r = LAST_ROW - 1; r >= 0; --r) {
        const auto below = static_cast<std::int16_t>(r + 1);
        const CellCode code = Board(r, c);
        if (code == EMPTY || Board(below, c) != EMPTY) continue;
        Board(below, c) = code;
        Board(r, c) = EMPTY;
        moved = true;
        changed = true;
        eraseCell(r, c);
        drawCell(below, c, code);
      }
    }
  }
  return changed;
}

// Looks at one neighbour of a reached cell: a same-coloured one is reached and
// bridged, anything else gets a closed edge. Returns whether it was the colour.
bool joinNeighbour(std::int16_t r, std::int16_t c, std::int16_t nr, std::int16_t nc, Side side) {
  const std::int16_t colour = GameState.pieceColour;
  if (Board(nr, nc) != colour) {
    drawClosedEdge(r, c, side);
    return false;
  }
  ReachMarks(nr, nc) = 1;
  drawBridge(r, c, side, colour);
  return true;
}

// Floods the group of the seed in column 0 of row s, labelling it s + 1.
void floodFromSeed(std::int16_t s) {
  const auto label = static_cast<std::int16_t>(s + 1);
  markSeedEdge(s, GameState.pieceColour);
  ReachMarks(s, 0) = 1;
  bool grew = true;
  while (grew) {
    grew = false;
    forEachRowMajor([&](std::int16_t r, std::int16_t c) {
      if (ReachMarks(r, c) != 1 || GroupLabels(r, c) != 0) return;
      const auto left = static_cast<std::int16_t>(c - 1);
      const auto right = static_cast<std::int16_t>(c + 1);
      const auto up = static_cast<std::int16_t>(r - 1);
      const auto down = static_cast<std::int16_t>(r + 1);
      if (c > 0 && joinNeighbour(r, c, r, left, SIDE_LEFT)) grew = true;
      if (c < LAST_COLUMN && joinNeighbour(r, c, r, right, SIDE_RIGHT)) grew = true;
      if (r > 0 && joinNeighbour(r, c, up, c, SIDE_UP)) grew = true;
      if (r < LAST_ROW && joinNeighbour(r, c, down, c, SIDE_DOWN)) grew = true;
      GroupLabels(r, c) = label;
    });
  }
}

void searchChains() {
  for (std::int16_t s = 0; s <= LAST_ROW; ++s) {
    ReachMarks.clear();
    // The piece's colour doubles as the colour searched for. The bomb test of
    // resolveBoard reads the same field, so outside a game it sees what the last
    // piece or search left there: after a game that ended with a bomb in flight,
    // the first attract board plays the bomb tune for a bomb that is not there,
    // until its search overwrites the field (a kept quirk, in FIDELITY.md).
    GameState.pieceColour = Board(s, 0);
    const CellCode seed = GameState.pieceColour;
    if (seed == EMPTY || seed == STONE || seed == BOMB) continue;
    floodFromSeed(s);
  }
}

void scoreClearedBlock(std::int16_t chainCount) {
  const int multiplier = (chainCount + 1) * GameState.colourCount;
  GameState.score = wrapAdd(GameState.score, multiplier);
  GameState.blocksLeft = wrapAdd(GameState.blocksLeft, -1);
  if (GameState.blocksLeft != 0) return;
  GameState.colourCount = wrapAdd(GameState.colourCount, 1);
  GameState.blocksLeft = static_cast<std::int16_t>(BLOCKS_PER_COLOUR * GameState.colourCount);
}

// Clears every labelled group that reaches the right wall, topmost first.
// Returns whether a group was cleared.
bool clearSpanningGroups(std::int16_t& chainCount) {
  bool changed = false;
  for (std::int16_t r = 0; r <= LAST_ROW; ++r) {
    // A group touching the right wall in several rows is gone after its first.
    if (GroupLabels(r, LAST_COLUMN) == 0 || Board(r, LAST_COLUMN) == EMPTY) continue;
    changed = true;
    const std::int16_t label = GroupLabels(r, LAST_COLUMN);
    for (int play = 0; play < 3; ++play) {
      startChainTune(chainCount);
      flashGroup(r);
      // The tune plays on behind the flash; the next play waits for its last note.
      while (queuedNotes(0) != 0) {
      }
    }
    fadeGroup(r);
    chainCount = wrapAdd(chainCount, 1);
    forEachRowMajor([&](std::int16_t gr, std::int16_t gc) {
      if (GroupLabels(gr, gc) != label) return;
      Board(gr, gc) = EMPTY;
      if (GameState.playing == 1) scoreClearedBlock(chainCount);
    });
  }
  return changed;
}

}  // namespace

void resolveBoard() {
  std::int16_t chainCount = 0;
  if (GameState.pieceColour == BOMB) detonateBomb();
  if (GameState.playing == 1 && topRowOccupied()) {
    GameState.gameOver = 1;
  } else {
    bool changed = true;
    while (changed) {
      updateTicker();
      changed = applyGravity();
      searchChains();
      if (clearSpanningGroups(chainCount)) changed = true;
      GroupLabels.clear();
      ReachMarks.clear();
    }
  }
  drawStatusLines();
}

// The game record: the well, its two companion grids for the chain search, and
// the game-wide state. A leaf on the floor below the game's folders, so that
// view/ and scores/ read it without the game's logic.
#pragma once

#include <array>
#include <cstdint>

inline constexpr std::int16_t WELL_COLUMNS = 11;
inline constexpr std::int16_t WELL_ROWS = 21;
inline constexpr std::int16_t LAST_COLUMN = WELL_COLUMNS - 1;
inline constexpr std::int16_t LAST_ROW = WELL_ROWS - 1;

using CellCode = std::int16_t;
inline constexpr CellCode EMPTY = 0;
inline constexpr CellCode BOMB = 16;
inline constexpr CellCode STONE = 17;

// 21 x 11 signed 16-bit cells stored row by row (index row * 11 + column).
struct Grid {
  std::array<std::int16_t, WELL_ROWS * WELL_COLUMNS> cells{};
  std::int16_t& operator()(int row, int column) {
    return cells[static_cast<std::size_t>(row * WELL_COLUMNS + column)];
  }
  std::int16_t operator()(int row, int column) const {
    return cells[static_cast<std::size_t>(row * WELL_COLUMNS + column)];
  }
  void clear() { cells.fill(0); }
};

struct GameStateRecord {
  std::int16_t colourCount = 2;
  std::int16_t score = 0;
  std::int16_t blocksLeft = 0;
  std::int16_t playing = 0;
  std::int16_t gameOver = 0;
  std::int16_t pieceColour = 0;
};

extern Grid Board;
extern Grid GroupLabels;
extern Grid ReachMarks;
extern GameStateRecord GameState;

// Back to the values of program start (for tests).
void resetGameRecords();

// a + b on the game's 16-bit integers, wrapping as two's complement.
constexpr std::int16_t wrapAdd(std::int16_t a, int b) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<unsigned>(a) + static_cast<unsigned>(b)));
}

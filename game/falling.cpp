/*
 * Plays one game with a single falling piece, from an emptied well until GameState.gameOver is 1.
 * Each pass of the loop notes where the piece stands, lets it fall a row if it is dropping or its
 * interval is over, acts on a key and redraws the cells if they changed. A move is made on the
 * piece first and taken back if it does not fit. A piece that cannot fall further is written into
 * Board, which is resolved before the next piece starts. The piece's colour is kept in GameState,
 * its place and shape in FallingPiece.
 */
#include "game/falling.h"

#include <algorithm>
#include <array>

#include "game/resolve.h"
#include "game/roll.h"
#include "game/shapes.h"
#include "record/board.h"
#include "runtime/services.h"
#include "view/status.h"
#include "view/tiles.h"

namespace {

struct CellPlace {
  std::int16_t row = 0;
  std::int16_t column = 0;
  friend bool operator==(const CellPlace&, const CellPlace&) = default;
};

struct FallingPiece {
  std::int16_t pieceType = 0;
  std::int16_t rotation = 0;
  std::int16_t column = 0;
  std::int16_t row = 0;
  bool dropping = false;
  double lastFallTime = 0;  // the clockSeconds reading of the last fall step
  // The places at the start of the pass, which redraw erases; landPiece resets them.
  std::array<CellPlace, 4> drawnCells{};
};

// The shape's offsets are added to the piece's own place: at row 5, column 4, an offset of 1 down
// and -1 across gives row 6, column 3.
CellPlace cellPlace(const FallingPiece& piece, int i) {
  const PieceShapeTableRecord& shapes = PieceShapeTable;
  return {wrapAdd(piece.row, shapes.shapeY[piece.pieceType][piece.rotation][i]),
          wrapAdd(piece.column, shapes.shapeX[piece.pieceType][piece.rotation][i])};
}

std::array<CellPlace, 4> cellPlaces(const FallingPiece& piece) {
  std::array<CellPlace, 4> places;
  for (int i = 0; i < 4; ++i) places[static_cast<std::size_t>(i)] = cellPlace(piece, i);
  return places;
}

bool outsideWalls(const FallingPiece& piece) {
  const auto places = cellPlaces(piece);
  return std::any_of(places.begin(), places.end(),
                     [](const CellPlace& p) { return p.column < 0 || p.column > LAST_COLUMN; });
}

// Whether a cell lies on a block; only cells inside the well are looked up.
bool overlapsBlocks(const FallingPiece& piece) {
  // A cell under the floor counts as free here, so fallStep and turn also ask belowFloor.
  const auto places = cellPlaces(piece);
  return std::any_of(places.begin(), places.end(), [](const CellPlace& p) {
    return p.column >= 0 && p.column <= LAST_COLUMN && p.row <= LAST_ROW &&
           Board(p.row, p.column) != EMPTY;
  });
}

bool belowFloor(const FallingPiece& piece) {
  const auto places = cellPlaces(piece);
  return std::any_of(places.begin(), places.end(),
                     [](const CellPlace& p) { return p.row > LAST_ROW; });
}

bool rareRoll() {
  // The argument shrinks as colours are added: 75 - 3 * 5 = 60 with five, 45 with ten.
  const auto n = static_cast<std::int16_t>(75 - 3 * GameState.colourCount);
  return roll(n) == 5;
}

std::int16_t rollColour() {
  return wrapAdd(roll(colourChoices()), 1);
}

// A new piece at the top of the well; its rotation is the last piece's.
void startPiece(FallingPiece& piece) {
  piece.pieceType = roll(7);
  piece.row = 0;
  piece.column = SPAWN_COLUMN;
  GameState.pieceColour = rollColour();
}

// The first piece of a game is always a coloured one; the later ones may turn
// into a stone or a bomb.
void spawnNextPiece(FallingPiece& piece) {
  startPiece(piece);
  if (rareRoll()) GameState.pieceColour = STONE;
  // Rolled whatever the roll for a stone gave; when both succeed, the bomb replaces the stone.
  if (rareRoll()) {
    piece.pieceType = BOMB_SHAPE;
    GameState.pieceColour = BOMB;
  }
}

void landPiece(FallingPiece& piece) {
  // Takes back the step that fallStep has just made into a block or the floor.
  piece.row = wrapAdd(piece.row, -1);
  for (int i = 0; i < 4; ++i) {
    // Forgets the old places, so that redraw does not take the landed piece for one that moved
    // away.
    piece.drawnCells[static_cast<std::size_t>(i)] = CellPlace{};
    const CellPlace p = cellPlace(piece, i);
    Board(p.row, p.column) = GameState.pieceColour;
  }
  resolveBoard();
  spawnNextPiece(piece);
  piece.dropping = false;
}

void fallStep(FallingPiece& piece) {
  // Counted before the landing test, so the landing step scores too: with three free rows below
  // and five colours, a drop gives 4 * 5 = 20.
  if (piece.dropping) GameState.score = wrapAdd(GameState.score, GameState.colourCount);
  piece.row = wrapAdd(piece.row, 1);
  if (overlapsBlocks(piece) || belowFloor(piece)) landPiece(piece);
  // Read after landPiece, so that the time spent resolving the board is not taken from the new
  // piece's first interval.
  piece.lastFallTime = clockSeconds();
}

// Across midnight too, so that the piece keeps falling then.
bool fallDue(const FallingPiece& piece) {
  return secondsBetween(piece.lastFallTime, clockSeconds()) >= FALL_INTERVAL;
}

void moveSideways(FallingPiece& piece, int step) {
  const std::int16_t before = piece.column;
  piece.column = wrapAdd(piece.column, step);
  // The floor needs no test, since a sideways move leaves the rows as they are.
  if (outsideWalls(piece) || overlapsBlocks(piece)) piece.column = before;
}

void turn(FallingPiece& piece) {
  const std::int16_t before = piece.rotation;
  piece.rotation = static_cast<std::int16_t>((piece.rotation + 1) % 4);
  if (outsideWalls(piece) || overlapsBlocks(piece) || belowFloor(piece)) piece.rotation = before;
}

void actOnKey(FallingPiece& piece, const Text& key) {
  if (sameText(key, " ")) {
    // Stays set until the piece lands; meanwhile it falls a row in every pass and can still be
    // moved and turned.
    piece.dropping = true;
  } else if (sameText(key, "4")) {
    moveSideways(piece, -1);
  } else if (sameText(key, "6")) {
    moveSideways(piece, 1);
  } else if (sameText(key, "5")) {
    turn(piece);
  } else if (sameText(key, charText(27))) {
    GameState.gameOver = 1;
  }
}

void redraw(const FallingPiece& piece) {
  const auto places = cellPlaces(piece);
  if (places == piece.drawnCells) return;
  // All erasures first, so a cell that the old and new places share stays drawn.
  for (const CellPlace& p : piece.drawnCells) eraseCell(p.row, p.column);
  for (const CellPlace& p : places) drawCell(p.row, p.column, GameState.pieceColour);
}

void startGame(FallingPiece& piece) {
  clearWell();
  drawWellBorder();
  GameState.gameOver = 0;
  // Set before blocksLeft, which is computed from it.
  GameState.colourCount = FIRST_COLOUR_COUNT;
  GroupLabels.clear();
  ReachMarks.clear();
  Board.clear();
  GameState.blocksLeft = static_cast<std::int16_t>(BLOCKS_PER_COLOUR * GameState.colourCount);
  piece.rotation = 0;
  piece.dropping = false;
  piece.lastFallTime = clockSeconds();
  startPiece(piece);
  drawStatusLines();
}

}  // namespace

void runGame() {
  FallingPiece piece;
  startGame(piece);
  do {
    updateTicker();
    piece.drawnCells = cellPlaces(piece);
    // The clock is read in every pass, dropping or not.
    const bool due = fallDue(piece);
    if (piece.dropping || due) fallStep(piece);
    actOnKey(piece, pollKey());
    redraw(piece);
  } while (GameState.gameOver != 1);
  clearWell();
}

#include "app/program.h"

#include <algorithm>
#include <cstdint>

#include "game/board.h"
#include "game/falling.h"
#include "game/resolve.h"
#include "game/shapes.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "scores/highscores.h"
#include "view/tiles.h"

namespace {

constexpr std::int16_t ESCAPE_CHARACTER = 27;
// There are tiles for fifteen colours only.
constexpr std::int16_t MOST_COLOURS = 15;

// Integer part of randomUnit() * n, plus offset, as the game forms every random integer.
std::int16_t randomInteger(std::int16_t n, std::int16_t offset) {
  return static_cast<std::int16_t>(static_cast<std::int16_t>(randomUnit() * n) + offset);
}

void startUp() {
  setGraphicsMode();
  GameState.colourCount = 2;
  buildTileSet();
  loadScreenImage("klmoran.bin");
  fillBox(0, 0, 88, 168, 0);
  seedRandom(clockSeconds());
  loadHighScores();
  buildPieceShapes();
}

// A full board of random blocks, drawn and then read back from the screen.
void layOutAttractBoard() {
  const std::int16_t colours = std::min(GameState.colourCount, MOST_COLOURS);
  const std::int16_t attractColours = randomInteger(wrapAdd(colours, -1), 2);
  for (std::int16_t r = 0; r < WELL_ROWS; ++r) {
    for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
      drawCell(r, c, randomInteger(attractColours, 1));
    }
  }
  for (std::int16_t r = 0; r < WELL_ROWS; ++r) {
    for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
      Board(r, c) =
          readPixel(static_cast<std::int16_t>(8 * c + 2), static_cast<std::int16_t>(8 * r + 2));
    }
  }
}

}  // namespace

void runProgram() {
  startUp();
  for (;;) {
    GameState.playing = 0;
    layOutAttractBoard();
    resolveBoard();
    const Text key = pollKey();
    if (sameText(key, " ")) {
      GameState.playing = 1;
      GameState.score = 0;
      runGame();
      enterHighScore();
      GameState.gameOver = 0;
    } else if (sameText(key, charText(ESCAPE_CHARACTER))) {
      endProgram();
    }
  }
}

/*
 * Sets up the screen, tiles, scores and piece shapes once, then loops: a random board is laid out
 * and resolved, and one key is polled. Space plays a game through to its high score entry, Escape
 * ends the program, and anything else brings the next board.
 */
#include "app/program.h"

#include <cstdint>

#include "game/falling.h"
#include "game/resolve.h"
#include "game/roll.h"
#include "game/shapes.h"
#include "platform/keybuffer.h"
#include "record/board.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "scores/highscores.h"
#include "view/status.h"
#include "view/tiles.h"

namespace {

constexpr std::int16_t ESCAPE_CHARACTER = platform::ESCAPE_KEY.character;

void startUp() {
  setGraphicsMode();
  GameState.colourCount = FIRST_COLOUR_COUNT;
  buildTileSet();
  loadScreenImage(PICTURE_FILE);
  clearWellAndBorder();
  seedRandom(clockSeconds());
  loadHighScores();
  buildPieceShapes();
}

// A full board of random blocks, drawn and then read back from the screen.
void layOutAttractBoard() {
  const std::int16_t attractColours = wrapAdd(roll(wrapAdd(colourChoices(), -1)), 2);
  for (std::int16_t r = 0; r < WELL_ROWS; ++r) {
    for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
      drawCell(r, c, wrapAdd(roll(attractColours), 1));
    }
  }
  // Needs the whole drawing pass done first, as Board takes its colours from the screen.
  for (std::int16_t r = 0; r < WELL_ROWS; ++r) {
    for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
      Board(r, c) = cellColour(r, c);
    }
  }
}

}  // namespace

void resetGameSideRecords() {
  resetGameRecords();
  resetPieceShapes();
  resetTileSet();
  resetTicker();
  resetHighScores();
}

void runProgram() {
  startUp();
  for (;;) {
    // Set on every pass, since the one before may have played a game and set it to 1.
    GameState.playing = 0;
    layOutAttractBoard();
    resolveBoard();
    const Text key = pollKey();
    if (sameText(key, " ")) {
      GameState.playing = 1;
      GameState.score = 0;
      runGame();
      tellGameOver();
      enterHighScore();
      // Cleared last, so that the next attract board starts without the finished game's flag.
      GameState.gameOver = 0;
    } else if (sameText(key, charText(ESCAPE_CHARACTER))) {
      endProgram();
    }
  }
}

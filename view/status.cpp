/*
 * Prints the score, remaining blocks and level at fixed text positions, and steps through the
 * high-score table, with Ticker carrying position and time between calls.
 */
#include "view/status.h"

#include <cstdint>

#include "record/board.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "scores/highscores.h"

TickerRecord Ticker;

void drawStatusLines() {
  setTextCursor(23, 1);
  // The trailing blanks wipe digits left by a longer earlier number.
  printItems({Text("SCORE :"), GameState.score, Text("        ")}, true);
  setTextCursor(23, 20);
  printItems({Text("BLOCKS :"), GameState.blocksLeft, Text("   ")}, true);
  setTextCursor(22, 20);
  printItems({Text("LEVEL  :"), wrapAdd(GameState.colourCount, -1)}, true);
}

void resetTicker() {
  Ticker = TickerRecord{};
}

void updateTicker() {
  if (secondsBetween(Ticker.timeSeconds, clockSeconds()) < TICKER_INTERVAL) return;
  Ticker.timeSeconds = clockSeconds();
  // Serves as both the rank shown and the next index: index 0 prints 1, and after the last entry
  // the modulo below returns to 0.
  const std::int16_t n = wrapAdd(Ticker.index, 1);
  const HighScoreEntry& entry = HighScoreTable[static_cast<std::size_t>(Ticker.index)];
  setTextCursor(16, 13);
  printItems({n, Text(") "), entry.name, Text(" ")}, true);
  setTextCursor(17, 14);
  printItems({Text("Level : "), entry.level}, true);
  setTextCursor(18, 14);
  printItems({Text("Score : "), entry.score}, true);
  Ticker.index = static_cast<std::int16_t>(n % TABLE_ENTRIES);
}

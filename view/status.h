// The status lines below the well and the high-score ticker beside it.
#pragma once

#include <cstdint>

// The least time between two entries of the ticker, in seconds.
inline constexpr double TICKER_INTERVAL = 1.5;

// Which entry of the table the ticker shows next, and when it last showed one.
struct TickerRecord {
  std::int16_t index = 0;
  double timeSeconds = 0;  // the clockSeconds reading at which it showed one
};
extern TickerRecord Ticker;

// Back to the values of program start (for tests).
void resetTicker();

void drawStatusLines();
void updateTicker();

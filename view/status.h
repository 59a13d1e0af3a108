// The status lines below the well and the high-score ticker beside it.
#pragma once

inline constexpr double TICKER_INTERVAL = 1.5;

void drawStatusLines();
void updateTicker();

// Speed of the screen operations that run in the game's tight loops.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/screen.h"

namespace {

// One region over the whole screen, a few runs per row.
void paintWholeScreen(benchmark::State& state) {
  setGraphicsMode();
  std::int16_t paint = 1;
  for (auto _ : state) {
    paintRegion(160, 100, paint, 255);
    paint = static_cast<std::int16_t>(3 - paint);
    benchmark::DoNotOptimize(Screen.data());
  }
  state.SetItemsProcessed(state.iterations() * SCREEN_BYTES);
}
BENCHMARK(paintWholeScreen);

// The worst case for the list of pending runs: border on every other column,
// the open columns joined along the top row, so every row holds 160 runs.
void paintComb(benchmark::State& state) {
  setGraphicsMode();
  for (std::int16_t x = 1; x < SCREEN_WIDTH; x += 2) drawLine(x, 1, x, SCREEN_HEIGHT - 1, 4);
  std::int16_t paint = 1;
  for (auto _ : state) {
    paintRegion(0, 199, paint, 4);
    paint = static_cast<std::int16_t>(3 - paint);
    benchmark::DoNotOptimize(Screen.data());
  }
  state.SetItemsProcessed(state.iterations() * (SCREEN_BYTES / 2 + SCREEN_WIDTH / 2));
}
BENCHMARK(paintComb);

// A full text window of rows as the status lines print them: text, then numbers.
void printRows(benchmark::State& state) {
  setGraphicsMode();
  const Text label = "LEVEL :";
  for (auto _ : state) {
    for (std::int16_t row = 1; row <= 23; ++row) {
      setTextCursor(row, 1);
      printItems({label, row, Text("BLOCKS LEFT :"), std::int16_t{-1234}}, false);
    }
    benchmark::DoNotOptimize(Screen.data());
  }
}
BENCHMARK(printRows);

// Printing past row 24, so that every line scrolls the text window.
void printScrolling(benchmark::State& state) {
  setGraphicsMode();
  setTextCursor(24, 1);
  const Text line(40, 'X');
  for (auto _ : state) {
    printItems({line}, true);
    benchmark::DoNotOptimize(Screen.data());
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(printScrolling);

}  // namespace

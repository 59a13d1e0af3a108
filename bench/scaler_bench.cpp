// Speed of the window's own scaler, against a copy of the output's bytes as
// the floor: the whole picture at the default 960x720, and the changed cells
// of a typical paint of the attract display (one group of the well flashing).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/changed_regions.h"
#include "platform/colours.h"
#include "platform/picture.h"
#include "runtime/screen.h"

namespace {

constexpr int WIDTH = 960, HEIGHT = 720;

struct Scene {
  Scene() : output(static_cast<std::size_t>(WIDTH) * HEIGHT * 4) {
    std::mt19937 random(7);
    for (auto& pixel : shown) pixel = static_cast<std::uint8_t>(random() % 32);
    frame = shown;
    // A group of 14 cells across rows 10 ... 12 of the well repainted.
    for (int y = 80; y < 104; ++y) {
      for (int x = 8; x < 8 + (y < 88 ? 80 : 24); ++x)
        frame[static_cast<std::size_t>(y * 320 + x)] ^= 9;
    }
  }
  std::vector<std::uint8_t> shown = std::vector<std::uint8_t>(platform::FRAME_BYTES);
  std::vector<std::uint8_t> frame;
  std::vector<std::uint8_t> output;
  platform::PixelTable pixels = platform::pixelTable(DEFAULT_PALETTE, {});
  platform::FrameScaler scaler{platform::layoutFrame(WIDTH, HEIGHT, 0)};
};

void scaleWholePicture(benchmark::State& state) {
  Scene scene;
  const platform::FrameLayout& layout = scene.scaler.layout();
  for (auto _ : state) {
    scene.scaler.scale(scene.frame.data(), scene.pixels,
                       {layout.x, layout.y, layout.width, layout.height}, scene.output.data(),
                       WIDTH * 4);
    benchmark::DoNotOptimize(scene.output.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(scene.output.size()));
}
BENCHMARK(scaleWholePicture);

// What a presentation does for it: find the changed cells, scale what they reach.
void scaleChangedCells(benchmark::State& state) {
  Scene scene;
  std::vector<platform::Rect> regions;
  for (auto _ : state) {
    platform::findChangedRegions(scene.frame.data(), scene.shown.data(), regions);
    for (const platform::Rect& region : regions) {
      scene.scaler.scale(scene.frame.data(), scene.pixels, scene.scaler.outputOf(region),
                         scene.output.data(), WIDTH * 4);
    }
    benchmark::DoNotOptimize(scene.output.data());
  }
  state.counters["regions"] = static_cast<double>(regions.size());
}
BENCHMARK(scaleChangedCells);

// The search alone: every cell of the frame against the one shown.
void findChangedCells(benchmark::State& state) {
  Scene scene;
  std::vector<platform::Rect> regions;
  for (auto _ : state) {
    platform::findChangedRegions(scene.frame.data(), scene.shown.data(), regions);
    benchmark::DoNotOptimize(regions.data());
  }
  state.counters["regions"] = static_cast<double>(regions.size());
}
BENCHMARK(findChangedCells);

// The same through a colour setting (a palette with marks, calm flashes): the
// regions grown to whole cells, their pixels looked up and their cells read,
// the marks drawn over them.
void scaleChangedCellsInColours(benchmark::State& state) {
  Scene scene;
  platform::BlockCells cells;
  cells.columns = 11;
  cells.rows = 21;
  platform::ColourView colours({*platform::colourSettingNamed("deutan+patterns"), cells, true});
  colours.setPalette(DEFAULT_PALETTE, {});
  colours.readFrame(scene.shown.data());
  std::vector<platform::Rect> regions;
  for (auto _ : state) {
    platform::findChangedRegions(scene.frame.data(), scene.shown.data(), regions);
    colours.growToCells(regions);
    colours.readChanged(scene.frame.data(), regions);
    for (const platform::Rect& region : regions) {
      colours.scale(scene.scaler, scene.frame.data(), scene.scaler.outputOf(region),
                    scene.output.data(), WIDTH * 4);
    }
    benchmark::DoNotOptimize(scene.output.data());
  }
  state.counters["regions"] = static_cast<double>(regions.size());
}
BENCHMARK(scaleChangedCellsInColours);

// The floor: copying the whole output once.
void copyOutputBytes(benchmark::State& state) {
  Scene scene;
  std::vector<std::uint8_t> copy(scene.output.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), scene.output.data(), copy.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(copy.size()));
}
BENCHMARK(copyOutputBytes);

}  // namespace

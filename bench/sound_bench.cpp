// Speed of the speaker's samples as the window's audio thread renders them:
// a second of the attract display's tune (a note every nine music ticks,
// falling by three semitones) in buffers of 512 samples, and a second of the
// music timer running with the speaker silent.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/pc_clock.h"
#include "platform/sound/speaker_cone.h"
#include "platform/ticked_stream.h"

namespace {

platform::TickedStream* playing = nullptr;
int tickCount = 0;
bool sounding = true;

// The divisors of fifteen notes from about 1.3 kHz down, each held nine ticks.
const std::array<std::uint16_t, 15> NOTES = [] {
  std::array<std::uint16_t, 15> divisors{};
  for (int i = 0; i < 15; ++i) {
    const double hz = 1318.5 * std::pow(2.0, -3.0 * i / 12.0);
    divisors[static_cast<std::size_t>(i)] =
        static_cast<std::uint16_t>(platform::TIMER_INPUT_HZ / hz);
  }
  return divisors;
}();

void tuneTick() {
  if (tickCount++ % 9 != 0) return;
  playing->setSpeaker(sounding, NOTES[static_cast<std::size_t>(tickCount / 9 % 15)]);
}

void renderSecond(benchmark::State& state, bool withSound) {
  platform::TickedStream stream;
  playing = &stream;
  sounding = withSound;
  tickCount = 0;
  stream.startMusicTimer(&tuneTick);
  std::vector<float> buffer(512);
  for (auto _ : state) {
    for (int i = 0; i < 94; ++i) stream.render(buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
  }
  playing = nullptr;
}

void renderTuneSecond(benchmark::State& state) {
  renderSecond(state, true);
}
void renderTimerSilentSecond(benchmark::State& state) {
  renderSecond(state, false);
}

}  // namespace

BENCHMARK(renderTuneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(renderTimerSilentSecond)->Unit(benchmark::kMicrosecond);

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "e2e/sound_pitch.h"
#include "platform/sound/speaker_stream.h"
#include "platform/sound/timer_channel.h"
#include "runtime/music.h"
#include "runtime/music_parser.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "sound/tunes.h"
#include "support/host_fixture.h"
#include "support/speaker_log_host.h"

namespace {

using platform::sound::SAMPLE_RATE;
using platform::sound::SpeakerStream;
using platform::sound::STEP_DELAY;
using platform::sound::TimerChannel;

TEST(TimerChannel, SquareWaveOfModeThree) {
  struct Case {
    std::uint16_t divisor;
    std::int64_t high, low;
  };
  for (const Case c :
       {Case{603, 302, 301}, Case{18, 9, 9}, Case{150, 75, 75}, Case{0, 32768, 32768}}) {
    TimerChannel channel;
    channel.start(1000, c.divisor);
    EXPECT_EQ(channel.nextEdge(), 1000);
    EXPECT_TRUE(channel.takeEdge());
    EXPECT_EQ(channel.nextEdge(), 1000 + c.high) << c.divisor;
    EXPECT_FALSE(channel.takeEdge());
    EXPECT_EQ(channel.nextEdge(), 1000 + c.high + c.low) << c.divisor;
  }
}

TEST(TimerChannel, NewCountTakesEffectAtTheEndOfTheHalfPeriod) {
  TimerChannel channel;
  channel.start(0, 100);
  channel.takeEdge();  // high until 50
  channel.setDivisor(10);
  EXPECT_EQ(channel.nextEdge(), 50);
  channel.takeEdge();
  EXPECT_EQ(channel.nextEdge(), 55);
  channel.halt();
  EXPECT_FALSE(channel.running());
}

// What the speaker played: the player's speaker changes replayed at their ticks
// into the sample stream.
std::vector<float> render(const std::vector<SpeakerEvent>& events, std::int64_t extraTicks = 60) {
  const std::int64_t firstTick = events.front().tick;
  const std::int64_t lastTick = events.back().tick - firstTick;
  const auto samples = static_cast<std::size_t>(static_cast<double>(lastTick + extraTicks) *
                                                platform::MUSIC_TICK_SECONDS * SAMPLE_RATE);
  std::vector<float> out(samples);
  SpeakerStream stream;
  std::size_t next = 0;
  stream.render(out.data(), out.size(), [&] {
    // Changes made after tick n (or by it) happen at tick n + 1 or n.
    while (next < events.size() && events[next].tick - firstTick <= stream.ticks()) {
      stream.setSpeaker(events[next].on, events[next].divisor);
      ++next;
    }
  });
  return out;
}

// Where music tick n falls in the output.
double sampleOfTick(std::int64_t tick) {
  return static_cast<double>(tick) * platform::MUSIC_TICK_SECONDS * SAMPLE_RATE + STEP_DELAY;
}

// Energy at a frequency, Hann-windowed over a span.
double energyAt(const std::vector<float>& s, std::size_t from, std::size_t count, double hz) {
  std::complex<double> sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / count);
    sum += window * s[from + i] *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / SAMPLE_RATE);
  }
  return std::norm(sum);
}

class SpeakerOutput : public HostFixtureOn<SpeakerLogHost> {
 protected:
  void SetUp() override {
    HostFixtureOn::SetUp();
    host.events.clear();
  }
  std::vector<float> play(const std::string& tune) {
    playMusic(tune);
    host.runTicks(100000);
    return render(host.events);
  }
};

TEST_F(SpeakerOutput, BombTuneNotesHaveTheirPitches) {
  const std::vector<float> out = play(BOMB_TUNE);
  const double hz[16] = {1976, 1760, 1568, 1397, 1245, 1109, 988, 880,
                         784,  699,  622,  554,  494,  440,  392, 349};
  for (int i = 0; i < 16; ++i) {
    // Each note: ticks 1 + 6i to 7 + 6i, measured away from its ends.
    const auto start = static_cast<std::size_t>(sampleOfTick(1 + 6 * i) + 40);
    const auto end = static_cast<std::size_t>(sampleOfTick(7 + 6 * i) - 10);
    EXPECT_NEAR(pitch(out, start, end, SAMPLE_RATE), hz[i], hz[i] * 0.005) << "note " << i;
  }
  // No gap: the level never rests near zero for long inside the tune.
  int quiet = 0, longestQuiet = 0;
  for (auto i = static_cast<std::size_t>(sampleOfTick(1) + 96);
       i < static_cast<std::size_t>(sampleOfTick(97)); ++i) {
    quiet = std::fabs(out[i]) < 0.01 ? quiet + 1 : 0;
    longestQuiet = std::max(longestQuiet, quiet);
  }
  EXPECT_LT(longestQuiet, 10);
}

TEST_F(SpeakerOutput, HighNotesDoNotAlias) {
  // The chain tune's top note and the player's top note, held: whatever comes
  // out below 5 kHz would be folded-back harmonics.
  for (const char* tune : {"ml t120 l2 o6 a", "ml t120 l2 n84"}) {
    host.events.clear();
    const std::vector<float> out = play(tune);
    const std::size_t from = 4800, count = 16384;
    const double note = 1193182.0 / host.events[1].divisor;
    const double fundamental = energyAt(out, from, count, note);
    double below = 0;
    for (double hz = 100; hz < 5000; hz += 25)
      below = std::max(below, energyAt(out, from, count, hz));
    EXPECT_LT(below, fundamental * 1e-6) << tune;  // 60 dB down
  }
}

TEST_F(SpeakerOutput, RestsAndGapsAreSilent) {
  // The gate stays open through a long rest at divisor 18.
  const std::vector<float> out = play("mb ml t120 l4 p1 c");
  double rest = 0, note = 0;
  for (auto i = static_cast<std::size_t>(sampleOfTick(50)); i < sampleOfTick(1100); ++i) {
    rest = std::max(rest, static_cast<double>(std::fabs(out[i])));
  }
  for (auto i = static_cast<std::size_t>(sampleOfTick(1250)); i < sampleOfTick(1450); ++i) {
    note = std::max(note, static_cast<double>(std::fabs(out[i])));
  }
  EXPECT_LT(rest, 0.001);
  EXPECT_GT(note, 0.15);
  EXPECT_LT(note, 0.5);  // a moderate volume
}

TEST_F(SpeakerOutput, NoClickWhereTheTuneStartsAndEnds) {
  const std::vector<float> out = play(BOMB_TUNE);
  const auto start = static_cast<std::size_t>(sampleOfTick(1));
  const auto end = static_cast<std::size_t>(sampleOfTick(97));
  for (std::size_t i = 0; i < start; ++i) ASSERT_LT(std::fabs(out[i]), 1e-4) << i;
  // The sound swells over the first samples and dies away after the last.
  for (std::size_t i = start; i < start + 10; ++i) EXPECT_LT(std::fabs(out[i]), 0.05) << i;
  for (std::size_t i = end + 480; i < out.size(); ++i) ASSERT_LT(std::fabs(out[i]), 0.005) << i;
  // Once the 2 ms fade is over, only a smooth tail of the cone is left: no step.
  double tailStep = 0, tail = 0;
  for (std::size_t i = end + 96; i < end + 480; ++i) {
    tailStep = std::max(tailStep, static_cast<double>(std::fabs(out[i] - out[i - 1])));
    tail = std::max(tail, static_cast<double>(std::fabs(out[i])));
  }
  EXPECT_LT(tailStep, 0.005);
  EXPECT_LT(tail, 0.05);
}

}  // namespace

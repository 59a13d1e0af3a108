#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "platform/sound/speaker_cone.h"
#include "platform/sound/speaker_stream.h"
#include "platform/sound/timer_channel.h"
#include "platform/ticked_stream.h"
#include "runtime/music.h"
#include "runtime/music_parser.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "sound/tunes.h"
#include "support/host_fixture.h"
#include "support/sound_samples.h"
#include "support/speaker_log_host.h"

namespace {

using platform::sound::SAMPLE_RATE_HZ;
using platform::sound::SpeakerStream;
using platform::sound::STEP_DELAY_SAMPLES;
using platform::sound::TimerChannel;
using platform::sound::volumeGain;

// The amplitude of the cone's full swing at the default volume.
const double LEVEL = volumeGain(platform::sound::DEFAULT_VOLUME);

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

// A stretch of the output during which the stream was paused.
struct Pause {
  std::size_t from = 0, samples = 0;
};

// What the speaker played: the player's speaker changes replayed at their ticks
// into the sample stream, at the default volume, with a pause if one is given.
std::vector<float> render(const std::vector<SpeakerEvent>& events, std::int64_t extraTicks = 60,
                          Pause pause = {}) {
  const std::int64_t firstTick = events.front().tick;
  const std::int64_t lastTick = events.back().tick - firstTick;
  const auto samples = static_cast<std::size_t>(static_cast<double>(lastTick + extraTicks) *
                                                platform::MUSIC_TICK_SECONDS * SAMPLE_RATE_HZ) +
                       pause.samples;
  std::vector<float> out(samples);
  SpeakerStream stream;
  std::size_t next = 0;
  const auto onTick = [&] {
    // Changes made after tick n (or by it) happen at tick n + 1 or n.
    while (next < events.size() && events[next].tick - firstTick <= stream.ticks()) {
      stream.setSpeaker(events[next].on, events[next].divisor);
      ++next;
    }
  };
  const std::size_t pauseEnd = pause.from + pause.samples;
  stream.render(out.data(), pause.from, onTick);
  stream.setPaused(true);
  const std::int64_t ticksAtPause = stream.ticks();
  stream.render(out.data() + pause.from, pause.samples, onTick);
  EXPECT_EQ(stream.ticks(), ticksAtPause) << "no tick runs while paused";
  stream.setPaused(false);
  stream.render(out.data() + pauseEnd, out.size() - pauseEnd, onTick);
  return out;
}

// Where music tick n falls in the output.
double sampleOfTick(std::int64_t tick) {
  return static_cast<double>(tick) * platform::MUSIC_TICK_SECONDS * SAMPLE_RATE_HZ +
         STEP_DELAY_SAMPLES;
}

// Energy at a frequency, Hann-windowed over a span.
double energyAt(const std::vector<float>& s, std::size_t from, std::size_t count, double hz) {
  std::complex<double> sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / count);
    sum += window * s[from + i] *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / SAMPLE_RATE_HZ);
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
    EXPECT_NEAR(pitch(out, start, end, SAMPLE_RATE_HZ), hz[i], hz[i] * 0.005) << "note " << i;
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

struct HighNoteCase {
  const char* name;
  const char* tune;
};

class HighNoteTest : public SpeakerOutput, public ::testing::WithParamInterface<HighNoteCase> {};

// Held, whatever of the note comes out below 5 kHz would be folded-back harmonics.
TEST_P(HighNoteTest, HighNotesDoNotAlias) {
  const std::vector<float> out = play(GetParam().tune);
  const std::size_t from = 4800, count = 16384;
  const double note = 1193182.0 / host.events[1].divisor;
  const double fundamental = energyAt(out, from, count, note);
  double below = 0;
  for (double hz = 100; hz < 5000; hz += 25)
    below = std::max(below, energyAt(out, from, count, hz));
  EXPECT_LT(below, fundamental * 1e-6);  // 60 dB down
}

INSTANTIATE_TEST_SUITE_P(Notes, HighNoteTest,
                         ::testing::Values(HighNoteCase{"TheChainTunesTopNote", "ml t120 l2 o6 a"},
                                           HighNoteCase{"ThePlayersTopNote", "ml t120 l2 n84"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  EXPECT_LT(rest, 0.004 * LEVEL);
  EXPECT_GT(note, 0.6 * LEVEL);
  EXPECT_LT(note, 1.5 * LEVEL);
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

TEST_F(SpeakerOutput, APauseSilencesTheSpeakerAndHoldsTheTuneWhereItWas) {
  playMusic(BOMB_TUNE);
  host.runTicks(100000);
  // Paused for half a second in the middle of the fifth note.
  const auto from = static_cast<std::size_t>(sampleOfTick(1 + 6 * 4 + 3));
  const Pause pause{from, 24000};
  const std::vector<float> plain = render(host.events);
  const std::vector<float> paused = render(host.events, 60, pause);
  ASSERT_EQ(paused.size(), plain.size() + pause.samples);
  // Up to the pause the same sound; then a fade of 5 ms and silence.
  for (std::size_t i = 0; i < from; ++i) ASSERT_EQ(paused[i], plain[i]) << i;
  for (std::size_t i = from + 240; i < from + pause.samples; ++i) ASSERT_EQ(paused[i], 0.0F) << i;
  // Afterwards the tune goes on from its place: the notes left keep their
  // pitches, half a second later.
  const double hz[11] = {1109, 988, 880, 784, 699, 622, 554, 494, 440, 392, 349};
  for (int n = 0; n < 11; ++n) {
    const auto start = static_cast<std::size_t>(sampleOfTick(1 + 6 * (n + 5)) + 40) + pause.samples;
    const auto end = static_cast<std::size_t>(sampleOfTick(7 + 6 * (n + 5)) - 10) + pause.samples;
    EXPECT_NEAR(pitch(paused, start, end, SAMPLE_RATE_HZ), hz[n], hz[n] * 0.005)
        << "note " << n + 5;
  }
}

// A held note, with the level changed at a sample.
std::vector<float> heldNote(std::size_t at, double gain, bool muted) {
  SpeakerStream stream;
  stream.setSpeaker(true, 1193182 / 440);
  std::vector<float> out(9600);
  stream.render(out.data(), at, [] {});
  stream.setLevel(gain, muted);
  stream.render(out.data() + at, out.size() - at, [] {});
  return out;
}

TEST(SpeakerLevel, ChangesGlideAndAMuteFadesOutInFiveMilliseconds) {
  struct Case {
    const char* what;
    double gain;
    bool muted;
  };
  const Case cases[] = {
      {"mute", LEVEL, true},
      {"volume 0", volumeGain(0), false},
      {"volume 100", volumeGain(100), false},
      {"volume 40", volumeGain(40), false},
  };
  constexpr std::size_t AT = 4800;
  const std::vector<float> reference = heldNote(AT, LEVEL, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<float> out = heldNote(AT, c.gain, c.muted);
    const double target = c.muted ? 0.0 : c.gain;
    // The gain, read as the ratio to the unchanged note, moves at most one
    // step a sample (no click) and arrives within 5 ms.
    double previous = LEVEL;
    std::size_t previousAt = AT - 1;
    for (std::size_t i = AT; i < out.size(); ++i) {
      if (std::fabs(reference[i]) < 0.1 * LEVEL) continue;
      const double gain = LEVEL * out[i] / reference[i];
      const double mostChange =
          static_cast<double>(i - previousAt) * platform::sound::SmoothGain::STEP_PER_SAMPLE + 1e-4;
      ASSERT_LE(std::fabs(gain - previous), mostChange) << i;
      if (i >= AT + 240) {
        ASSERT_NEAR(gain, target, 1e-4) << i;
      }
      previous = gain;
      previousAt = i;
    }
  }
  EXPECT_EQ(volumeGain(0), 0.0);
  EXPECT_EQ(volumeGain(100), 0.5);
  EXPECT_LT(volumeGain(50), volumeGain(60));
}

int restTicks = 0;
void countRestTick() {
  ++restTicks;
}

// Silence is rendered at once once the sound has died away, and the samples,
// the pause and the music ticks come out as the cone renders them sample by
// sample: a note, four seconds of rest with a pause in them, the music timer
// alone, a note and its rest.
TEST(SpeakerRest, RendersTheSamplesAndTicksOfTheConeSampleBySample) {
  platform::TickedStream stream;
  platform::sound::SpeakerCone cone;
  platform::sound::SmoothGain gain(LEVEL);
  std::vector<float> out, expected;
  std::int64_t pausedSamples = 0;
  bool paused = false;
  // Renders seconds in buffers of 512, as the device asks, beside the cone.
  const auto run = [&](double seconds) {
    const auto count = static_cast<std::size_t>(seconds * SAMPLE_RATE_HZ);
    for (std::size_t done = 0; done < count; done += 512) {
      float buffer[512];
      const std::size_t n = std::min<std::size_t>(512, count - done);
      stream.render(buffer, n);
      out.insert(out.end(), buffer, buffer + n);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (paused) ++pausedSamples;
      expected.push_back(static_cast<float>(cone.render() * gain.next()));
    }
  };
  // The cone is set at its next sample, as the stream is between renders.
  const auto speaker = [&](bool on, std::uint16_t divisor) {
    stream.setSpeaker(on, divisor);
    cone.set(cone.samples() * platform::TIMER_INPUT_HZ / SAMPLE_RATE_HZ, on, divisor);
  };
  const auto pause = [&](bool on) {
    paused = on;
    stream.setPaused(on);
    gain.setTarget(on ? 0.0 : LEVEL);
  };
  speaker(true, 2711);
  run(0.2);
  speaker(false, 2711);
  run(2.0);
  pause(true);
  run(1.0);
  pause(false);
  run(1.0);
  const std::int64_t timerFrom = cone.samples();
  stream.startMusicTimer(&countRestTick);
  run(1.0);
  stream.stopMusicTimer();
  const std::int64_t timerTo = cone.samples();
  speaker(true, 1355);
  run(0.2);
  speaker(false, 1355);
  run(2.0);
  ASSERT_EQ(out.size(), expected.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Bit for bit, the sign of a zero too.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(expected[i])) << i;
  }
  // Tick k runs before the first sample whose time, less the pause, is past
  // k * 2048 timer periods: those of the timer's second, none caught up.
  const auto ticksBefore = [&](std::int64_t sample) {
    return (sample - pausedSamples) * platform::TIMER_INPUT_HZ /
           (platform::MUSIC_TICK_PERIODS * SAMPLE_RATE_HZ);
  };
  const std::int64_t exact = ticksBefore(timerTo - 1) - ticksBefore(timerFrom - 1);
  EXPECT_NEAR(restTicks, exact, 1);
  // 1193182 / 2048 ticks a second.
  EXPECT_NEAR(restTicks, 583, 1);
}

platform::TickedStream* actingStream = nullptr;
int actingTicks = 0;
int actAtTick = 0;
enum class Act { SPEAKER, STOP, NOTHING };
Act act = Act::NOTHING;
// Counts the ticks and, at tick actAtTick, does what act says, as the player
// takes a note (sets the speaker) or ends playback (stops the timer).
void actOnce() {
  if (++actingTicks != actAtTick) return;
  if (act == Act::SPEAKER) actingStream->setSpeaker(true, 2711);
  if (act == Act::STOP) actingStream->stopMusicTimer();
}

// Only the render that ran a tick at which the handler set the speaker or
// stopped the timer says so; the program's own calls between renders, and
// ticks that do neither, do not.
TEST(TickedStream, SaysWhichRenderRanATickThatActed) {
  struct Case {
    const char* name;
    Act act;
    int buffersActed;  // among 20 of 64 samples
  };
  for (const Case c : {Case{"a note taken", Act::SPEAKER, 1}, Case{"the timer stopped", Act::STOP, 1},
                       Case{"ticks that only count", Act::NOTHING, 0}}) {
    SCOPED_TRACE(c.name);
    platform::TickedStream stream;
    actingStream = &stream;
    actingTicks = 0;
    actAtTick = 10;
    act = c.act;
    // Set by the program between renders: no tick of the handler.
    stream.setSpeaker(true, 1355);
    stream.startMusicTimer(&actOnce);
    // Tick 10 falls at 10 * 2048 / 1193182 s = sample 823.88, so it runs
    // before sample 824, in the buffer of samples 768 to 831.
    std::vector<int> acted;
    float buffer[64];
    for (int b = 0; b < 20; ++b) {
      stream.render(buffer, 64);
      if (stream.handlerActed()) acted.push_back(b);
    }
    EXPECT_EQ(acted.size(), static_cast<std::size_t>(c.buffersActed));
    if (c.buffersActed == 1) {
      EXPECT_EQ(acted.front(), 12);
    }
    stream.setSpeaker(false, 1355);
    stream.render(buffer, 64);
    EXPECT_FALSE(stream.handlerActed());
  }
  actingStream = nullptr;
}

}  // namespace

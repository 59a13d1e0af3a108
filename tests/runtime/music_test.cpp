#include "runtime/music.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "runtime/music_state.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/host_fixture.h"
#include "support/runtime_error.h"
#include "support/speaker_log_host.h"

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// A tune of notes of 6 ticks each: tempo 255, length 64.
std::string fastNotes(const char* mode, int count) {
  return std::string(mode) + " t255 l64" + repeat(" n60", count);
}

class MusicPlayer : public HostFixtureOn<SpeakerLogHost> {
 protected:
  void SetUp() override {
    HostFixtureOn::SetUp();
    host.events.clear();
  }

  std::string errorOfPlaying(const std::string& text) {
    return errorOf([&] { playMusic(text); });
  }
};

TEST_F(MusicPlayer, BackgroundNotesCountDownAsTheyStart) {
  playMusic(fastNotes("mb", 15));
  EXPECT_EQ(host.handledTicks(), 0);
  EXPECT_TRUE(soundActive());
  EXPECT_EQ(noteQueue.pendingNotes, 15);
  for (int note = 1; note <= 15; ++note) {
    host.runTicks(1);
    EXPECT_EQ(noteQueue.pendingNotes, 15 - note) << "as note " << note << " starts";
    if (note < 15) {
      host.runTicks(5);
      EXPECT_EQ(noteQueue.pendingNotes, 15 - note) << "while note " << note << " sounds";
    }
  }
  // The last note has started, and sounds its 6 ticks before the speaker goes off.
  EXPECT_EQ(queuedNotes(0), 0);
  host.runTicks(6);
  EXPECT_FALSE(soundActive());
  EXPECT_FALSE(host.speakerOn());
  EXPECT_FALSE(host.musicTimerRunning());
  EXPECT_EQ(host.handledTicks(), 91);
}

TEST_F(MusicPlayer, EntriesFollowEachOtherWithoutABreak) {
  playMusic("mb t255 l64 n60 n61 ml t120 l4 c mn d");
  host.runTicks(1000);
  const std::vector<SpeakerEvent> expected = {
      {0, true, 18},                                         // the gate opens when playback starts
      {1, true, 603},    {7, true, 570},  {13, true, 1139},  // a legato quarter: 300 ticks
      {313, true, 1015}, {575, true, 18},                    // tone 262 ticks, gap 37
      {612, false, 18},
  };
  EXPECT_EQ(host.events, expected);
}

TEST_F(MusicPlayer, ForegroundReturnsWhenTheLastNoteIsStillToCome) {
  playMusic(fastNotes("mf", 16));
  // The 15th note started at tick 85 and has one tick left; the 16th waits.
  EXPECT_EQ(host.handledTicks(), 90);
  EXPECT_EQ(noteQueue.pendingNotes, 1);
  EXPECT_EQ(noteQueue.remainingTicks, 1);
  host.runTicks(100);
  EXPECT_EQ(host.handledTicks(), 97);
  EXPECT_FALSE(soundActive());
}

TEST_F(MusicPlayer, ForegroundEdgeCases) {
  // One note alone: nothing is busy while it waits, so the call does not wait.
  playMusic("n60");
  EXPECT_EQ(host.handledTicks(), 0);
  EXPECT_EQ(noteQueue.pendingNotes, 1);
  host.runTicks(1000);
  // An empty foreground string waits for what was queued before, until the
  // fourth of five notes has one tick left.
  playMusic(fastNotes("mb", 5));
  const std::int64_t before = host.handledTicks();
  playMusic("mf");
  EXPECT_EQ(host.handledTicks() - before, 24);
  EXPECT_EQ(noteQueue.pendingNotes, 1);
  EXPECT_EQ(noteQueue.remainingTicks, 1);
}

TEST_F(MusicPlayer, FullQueueWaitsForRoom) {
  // 40 entries; the ring takes 38, so the call waits for two to start.
  playMusic(fastNotes("mb", 40));
  EXPECT_EQ(host.handledTicks(), 7);
  EXPECT_EQ(noteQueue.pendingNotes, 38);
  EXPECT_EQ(noteQueue.byteCount, 190);
  host.runTicks(1000);
  EXPECT_EQ(host.handledTicks(), 40 * 6 + 1);
  std::size_t tones = 0;
  for (const SpeakerEvent& e : host.events) tones += e.on && e.divisor == 603;
  EXPECT_EQ(tones, 40U);
}

TEST_F(MusicPlayer, FullQueueBetweenToneAndGapQueuesOnlyTheGap) {
  // One entry and 18 notes with gaps are 37 entries; the 19th note's tone
  // takes the ring's last place and its gap has to wait.
  playMusic("mb t255 l64 n60 l16" + repeat(" n61", 19));
  EXPECT_EQ(host.handledTicks(), 1);
  EXPECT_EQ(noteQueue.pendingNotes, 19);
  host.runTicks(2000);
  // Every tone is followed by exactly one gap: nothing was queued twice.
  int tones = 0, gaps = 0;
  for (const SpeakerEvent& e : host.events) {
    if (!e.on) continue;
    tones += e.divisor == 570;
    gaps += e.divisor == 18;
  }
  EXPECT_EQ(tones, 19);
  EXPECT_EQ(gaps, 20);  // 19 gaps and the silent start
  EXPECT_FALSE(noteQueue.toneQueued);
}

TEST_F(MusicPlayer, SettingsCarryOverAndErrorsKeepEarlierCommands) {
  playMusic("t255 l64 mb");
  playMusic("n60");
  EXPECT_EQ(host.handledTicks(), 0) << "still in background mode";
  EXPECT_EQ(errorOfPlaying("n61 n62 n85 n63"), "Illegal function call");
  EXPECT_EQ(noteQueue.pendingNotes, 3);
  EXPECT_EQ(errorOfPlaying("x"), "Illegal function call");
  EXPECT_EQ(errorOfPlaying("n=abc"), "Illegal function call");
  EXPECT_EQ(errorOfPlaying("o3 mx"), "Illegal function call");
  EXPECT_EQ(musicSettings.octave, 3);
}

TEST_F(MusicPlayer, EndMusicSilencesAndDiscards) {
  playMusic(fastNotes("mb", 30));
  host.runTicks(10);
  endMusic();
  EXPECT_FALSE(soundActive());
  EXPECT_FALSE(host.speakerOn());
  EXPECT_FALSE(host.musicTimerRunning());
  EXPECT_EQ(queuedNotes(0), 0);
  EXPECT_EQ(noteQueue.byteCount, 0);
}

TEST_F(MusicPlayer, BellWaitsForTheTuneThenBeeps) {
  playMusic(fastNotes("mb", 10));
  soundBell();
  // The tune played out (61 ticks), then the bell of about 0.15 s.
  const SpeakerEvent tuneEnd{61, false, 18};
  ASSERT_GE(host.events.size(), 3U);
  const auto bell = host.events.end() - 2;
  EXPECT_EQ(*(bell - 1), tuneEnd);
  EXPECT_TRUE(bell->on);
  EXPECT_NEAR(1193182.0 / bell->divisor, 800.0, 10.0);
  EXPECT_FALSE((bell + 1)->on);
  EXPECT_NEAR((bell + 1)->tick - bell->tick, 0.15 / platform::MUSIC_TICK_SECONDS, 5.0);
  EXPECT_FALSE(host.musicTimerRunning());
  // The queue is untouched: a tune plays as usual afterwards.
  const std::size_t bellEnd = host.events.size();
  playMusic(fastNotes("mf", 3));
  host.runTicks(100);
  std::size_t tones = 0;
  for (std::size_t i = bellEnd; i < host.events.size(); ++i) tones += host.events[i].divisor == 603;
  EXPECT_EQ(tones, 3U);
}

TEST_F(MusicPlayer, MalformedStringsEndCleanly) {
  std::mt19937 random(20240611);
  const std::string alphabet = "ABCDEFGNOPTLMXabcdefgnoptlmx0123456789+-#.;<>= \t,=!\x80";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    // Short notes only, so that foreground strings keep the run short.
    text = "t255 l64 mb " + text;
    const std::string message = errorOfPlaying(text);
    EXPECT_TRUE(message.empty() || message == "Illegal function call") << text;
    EXPECT_LE(noteQueue.byteCount, 190) << text;
    startMusic();
  }
  // Long strings: a run of dots, a long number, many notes in the foreground.
  EXPECT_EQ(errorOfPlaying("c" + std::string(30000, '.')), "");
  EXPECT_EQ(errorOfPlaying("n" + std::string(30000, '9')), "Illegal function call");
  EXPECT_EQ(errorOfPlaying(fastNotes("mf", 300)), "");
  EXPECT_EQ(errorOfPlaying(std::string(32767, ' ')), "");
}

}  // namespace

/*
 * Checks the text of the chain tune, then plays both tunes on a host that logs each change of the
 * speaker with its tick. The bomb tune holds its caller until the last note is about to start,
 * while the chain tune returns at once and leaves its notes in a queue that the test watches run
 * empty.
 */
#include "sound/tunes.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/music.h"
#include "runtime/music_state.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/host_fixture.h"
#include "support/speaker_log_host.h"

namespace {

class Tunes : public HostFixtureOn<SpeakerLogHost> {
 protected:
  void SetUp() override {
    HostFixtureOn::SetUp();
    // Drops whatever was logged during set-up, so the log starts with the tune.
    host.events.clear();
  }
};

// Each chain count raises all 15 notes by 3: the first note is 61 for 0 and 61 + 7 * 3 = 82 for 7.
TEST(ChainTuneText, IsBuiltFromTheChainCount) {
  const std::string first = chainTuneText(0);
  EXPECT_EQ(first, "mb t255 l64n 61n 58n 55n 52n 49n 46n 43n 40n 37n 34n 31n 28n 25n 22n 19");
  EXPECT_EQ(first.size(), 71U);
  EXPECT_EQ(chainTuneText(7),
            "mb t255 l64n 82n 79n 76n 73n 70n 67n 64n 61n 58n 55n 52n 49n 46n 43n 40");
  // From the ninth group on the tune would leave the player's range: it stays
  // at the eighth group's.
  for (std::int16_t k : {8, 9, 20, 32767}) EXPECT_EQ(chainTuneText(k), chainTuneText(7)) << k;
}

TEST_F(Tunes, BombTuneIsSixteenNotesOfSixTicksFallingByWholeTones) {
  playBombTune();
  host.runTicks(200);
  const std::uint32_t hz[16] = {1976, 1760, 1568, 1397, 1245, 1109, 988, 880,
                                784,  699,  622,  554,  494,  440,  392, 349};
  std::vector<SpeakerEvent> expected = {{0, true, 18}};
  for (int i = 0; i < 16; ++i) {
    // Note i starts at tick 1 + 6 * i, so the sixteenth starts at 91 and the speaker goes quiet at
    // 97.
    expected.push_back({1 + 6 * i, true, static_cast<std::uint16_t>(TIMER_CLOCK / hz[i])});
  }
  expected.push_back({97, false, 18});
  EXPECT_EQ(host.events, expected);
}

TEST_F(Tunes, BombTuneReturnsWithItsLastNoteToCome) {
  playBombTune();
  // One tick before the last note starts at 91.
  EXPECT_EQ(host.handledTicks(), 90);
  EXPECT_EQ(musicSettings.playMode, PlayMode::FOREGROUND);
}

TEST_F(Tunes, ChainTuneReturnsAtOnceAndItsWaitEndsAsTheFifteenthNoteStarts) {
  for (std::int16_t k = 0; k <= 9; ++k) {
    startChainTune(k);
    EXPECT_EQ(queuedNotes(0), 15);
    while (queuedNotes(0) != 0) {
    }
    // The 15th note has just started: it is still sounding.
    EXPECT_TRUE(soundActive());
    EXPECT_GT(noteQueue.remainingTicks, 4);
    host.runTicks(10);
    EXPECT_FALSE(soundActive());
  }
  // The highest tune runs from note 82 (7040 Hz) down to note 40 (622 Hz).
  const auto first = host.events.end() - 16;
  // The last 16 events are 15 note starts and the final silence, so offset 14 is the last note.
  EXPECT_EQ(first->divisor, TIMER_CLOCK / 7040);
  EXPECT_EQ((first + 14)->divisor, TIMER_CLOCK / 622);
}

}  // namespace

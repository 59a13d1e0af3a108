#include "platform/idle_policy.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using platform::decideIdle;
using platform::IdleDecision;
using platform::IdleInputs;
using platform::PASS_POLLS;

// 10 ms into a system tick (ticks fall at 0, 54925.4, 109850.8 ... us).
constexpr std::int64_t IN_TICK = 65000;
constexpr std::int64_t TO_TICK = 109851 - IN_TICK;

// The last of the quiet polls before a sleep, on a clock that did not move.
IdleInputs quiet() {
  IdleInputs in;
  in.quietPolls = PASS_POLLS - 1;
  in.clockMicroseconds = IN_TICK;
  in.lastClockMicroseconds = IN_TICK - 300;
  return in;
}

TEST(IdlePolicyTest, SleepsOnlyAfterQuietPollsAndUntilTheNextThingDue) {
  struct Case {
    const char* what;
    IdleInputs in;
    IdleDecision decision;
  };
  const auto with = [](auto change) {
    IdleInputs in = quiet();
    change(in);
    return in;
  };
  const Case cases[] = {
      {"nothing new: until the next clock tick", quiet(), {PASS_POLLS, TO_TICK, false}},
      {"the program drew", with([](IdleInputs& in) { in.frameChanged = true; }), {0, 0, false}},
      {"a key came or was read",
       with([](IdleInputs& in) { in.keysChanged = true; }),
       {0, 0, false}},
      {"the clock moved to a new tick",
       with([](IdleInputs& in) { in.lastClockMicroseconds = 54000; }),
       {0, 0, false}},
      {"a poll too early in the pass",
       with([](IdleInputs& in) { in.quietPolls = 5; }),
       {6, 0, false}},
      {"long quiet stays quiet",
       with([](IdleInputs& in) { in.quietPolls = PASS_POLLS; }),
       {PASS_POLLS, TO_TICK, false}},
      {"a drawn change waits for its display frame",
       with([](IdleInputs& in) { in.microsecondsToFrame = 5000; }),
       {PASS_POLLS, 5000, false}},
      {"the display frame is already due",
       with([](IdleInputs& in) { in.microsecondsToFrame = 0; }),
       {PASS_POLLS, 0, false}},
      {"a frame due after the tick",
       with([](IdleInputs& in) { in.microsecondsToFrame = 60000; }),
       {PASS_POLLS, TO_TICK, false}},
      {"a held key repeats soon",
       with([](IdleInputs& in) { in.microsecondsToRepeat = 3000; }),
       {PASS_POLLS, 3000, false}},
      {"a script's key comes soon",
       with([](IdleInputs& in) { in.microsecondsToInput = 2000; }),
       {PASS_POLLS, 2000, false}},
      {"the music timer runs: also until its next tick",
       with([](IdleInputs& in) { in.musicTimerRunning = true; }),
       {PASS_POLLS, TO_TICK, true}},
      {"the music timer runs, a frame is due now",
       with([](IdleInputs& in) {
         in.musicTimerRunning = true;
         in.microsecondsToFrame = 0;
       }),
       {PASS_POLLS, 0, false}},
      {"the earliest of several",
       with([](IdleInputs& in) {
         in.microsecondsToFrame = 9000;
         in.microsecondsToRepeat = 7000;
         in.microsecondsToInput = 8000;
       }),
       {PASS_POLLS, 7000, false}},
      {"midnight: the clock reading went back",
       with([](IdleInputs& in) { in.lastClockMicroseconds = 86399990000; }),
       {0, 0, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decideIdle(c.in), c.decision) << c.what;
  }
}

// A hard drop: each pass draws the piece a row lower, and the pass after it
// polls four times (ticker, fall clock, the step's clock, the key) before it
// draws again. None of those polls may sleep, or the piece would fall a row
// per sleep; once the piece has landed the polls sleep.
TEST(IdlePolicyTest, AHardDropNeverSleeps) {
  IdleInputs in = quiet();
  in.quietPolls = PASS_POLLS;
  for (int pass = 0; pass < 20; ++pass) {
    for (int poll = 0; poll < 4; ++poll) {
      in.frameChanged = poll == 0;
      const IdleDecision decision = decideIdle(in);
      ASSERT_EQ(decision.sleepMicroseconds, 0) << "pass " << pass << ", poll " << poll;
      in.quietPolls = decision.quietPolls;
    }
  }
  in.frameChanged = false;
  int polls = 0;
  for (;;) {
    const IdleDecision decision = decideIdle(in);
    ++polls;
    in.quietPolls = decision.quietPolls;
    if (decision.sleepMicroseconds > 0) break;
  }
  EXPECT_EQ(polls, PASS_POLLS - 3);
}

}  // namespace

namespace {

// The watch tells a change from a state: a key that waits unread, or a picture
// that stays as drawn, is news only at the first poll that sees it.
TEST(IdleWatchTest, AChangeIsNewsOnlyOnce) {
  platform::IdleWatch watch;
  platform::KeyBuffer keys;
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  const auto look = [&](std::int64_t clock) {
    const IdleInputs in = watch.observe(frame.data(), keys, clock);
    watch.decide(in);
    return in;
  };
  look(1000);
  keys.push({'x', 45});
  EXPECT_TRUE(look(2000).keysChanged);
  EXPECT_FALSE(look(3000).keysChanged);  // the key still waits
  frame[31999] = 4;
  EXPECT_TRUE(look(4000).frameChanged);
  const IdleInputs again = look(5000);
  EXPECT_FALSE(again.frameChanged);
  EXPECT_FALSE(again.keysChanged);
  EXPECT_EQ(again.lastClockMicroseconds, 4000);
  EXPECT_EQ(again.quietPolls, 0);  // the poll before saw the drawing
  keys.clear();
  EXPECT_TRUE(look(6000).keysChanged);
}

// With the program's count of drawings, a drawing is news when the count
// moved and the pixels differ; a frame whose count stands is not compared.
TEST(IdleWatchTest, TheCountOfDrawingsSparesTheCompare) {
  platform::IdleWatch watch;
  platform::KeyBuffer keys;
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  std::uint32_t writes = 0;
  watch.attachWrites(&writes);
  struct Case {
    const char* what;
    std::uint8_t pixel;  // frame[1234] from now on
    bool counted;
    bool news;
  };
  const Case cases[] = {
      {"a drawing", 3, true, true},
      {"the same pixel drawn again", 3, true, false},
      {"a count that stands", 3, false, false},
      {"another drawing", 9, true, true},
  };
  watch.observe(frame.data(), keys, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame[1234] = c.pixel;
    if (c.counted) ++writes;
    EXPECT_EQ(watch.observe(frame.data(), keys, 0).frameChanged, c.news);
  }
}

}  // namespace

#include "platform/pc_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(PcClockTest, TheTimeOfDayCountsWholeSystemTicks) {
  struct Case {
    std::int64_t microseconds;
    std::int32_t hundredths;
  };
  const Case cases[] = {
      {0, 0},
      {54924, 0},              // just before the first tick (54925.4 us)
      {54926, 5},              // the first tick: 5.49 hundredths
      {109851, 10},            // the second tick: 10.98
      {43200000000, 4319998},  // noon falls inside a tick
      {86399999999, 8639996},  // the last tick of the day
      {86400999999, 8639999},  // a leap second stays within the day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::hundredthsOfDay(c.microseconds), c.hundredths) << c.microseconds;
  }
}

TEST(PcClockTest, CountsOfHundredthsWrapAtMidnight) {
  struct Case {
    std::int64_t hundredths;
    std::int32_t inDay;
  };
  const Case cases[] = {
      {0, 0},        {8639999, 8639999}, {8640000, 0},        {2 * 8640000 + 7, 7},
      {-1, 8639999}, {-8640000, 0},      {-8640001, 8639999},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::hundredthsInDay(c.hundredths), c.inDay) << c.hundredths;
  }
}

TEST(PcClockTest, TheTimeBetweenTwoReadingsRunsAcrossMidnight) {
  struct Case {
    std::int32_t earlier, later, between;
  };
  const Case cases[] = {
      {100, 150, 50},     // within the day
      {5, 5, 0},          // the same reading
      {8639990, 10, 20},  // from before midnight to after it
      {0, 8639999, 8639999},
      {8639999, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::hundredthsBetween(c.earlier, c.later), c.between)
        << c.earlier << " to " << c.later;
  }
}

TEST(PcClockTest, TheNextTickIsTheFirstMicrosecondOfTheNextCount) {
  struct Case {
    std::int64_t microseconds, toNext;
  };
  const Case cases[] = {
      {0, 54926},                            // tick 1 falls at 54925.4 us
      {54925, 1},                            // still tick 0
      {54926, 54925},                        // tick 2 at 109850.8 us
      {109850, 1},    {43200000000, 36367},  // inside a tick at noon
  };
  for (const Case& c : cases) {
    const std::int64_t next = platform::microsecondsToNextTick(c.microseconds);
    EXPECT_EQ(next, c.toNext) << c.microseconds;
    EXPECT_EQ(platform::systemTicksIn(c.microseconds + next),
              platform::systemTicksIn(c.microseconds) + 1);
    EXPECT_EQ(platform::systemTicksIn(c.microseconds + next - 1),
              platform::systemTicksIn(c.microseconds));
  }
}

TEST(PcClockTest, MusicTicksFallOnTheFirstMicrosecondAtOrAfterTheirTime) {
  EXPECT_EQ(platform::microsecondsOfMusicTick(0), 0);
  EXPECT_EQ(platform::microsecondsOfMusicTick(1), 1717);  // 1716.38 us
  EXPECT_EQ(platform::microsecondsOfMusicTick(2), 3433);  // 3432.77 us
  // The last tick of a day, kept exact in integers (86399998927.76 us).
  EXPECT_EQ(platform::microsecondsOfMusicTick(50337365), 86399998928);
}

}  // namespace

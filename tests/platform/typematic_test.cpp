#include "platform/typematic.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using platform::Keystroke;
using platform::Typematic;

// A clock counting microseconds: the first repeat at 500 000, then every 91 743.
constexpr std::uint64_t SECOND = 1000000;
constexpr std::uint64_t DELAY = 500000, PERIOD = 91743;
constexpr std::uint64_t PRESSED = 7000;
constexpr int KEY_X = 27, KEY_LEFT = 80;
constexpr Keystroke X{'x', 45}, ARROW_LEFT{0, 75};

class TypematicTest : public testing::Test {
 protected:
  TypematicTest() {
    typematic.press(KEY_X, PRESSED);
    typematic.deliver(X);
  }
  Typematic typematic{SECOND};
};

TEST_F(TypematicTest, TheHeldKeyRepeatsAfterTheDelayAtTheRate) {
  struct Step {
    std::uint64_t at;  // since the press
    std::uint64_t repeats;
  };
  const Step steps[] = {
      {0, 0},
      {DELAY - 1, 0},
      {DELAY, 1},
      {DELAY, 0},  // each repeat is counted once
      {DELAY + PERIOD - 1, 0},
      {DELAY + PERIOD, 1},
      {DELAY + 4 * PERIOD + 10, 3},  // a late look counts all the repeats missed
      {DELAY + SECOND, 11 - 5},      // 10.9 a second: 11 repeats in the first second
  };
  for (const Step& step : steps) {
    EXPECT_EQ(typematic.due(PRESSED + step.at), step.repeats) << step.at;
  }
  EXPECT_EQ(typematic.stroke(), X);
  EXPECT_EQ(typematic.deadline(), PRESSED + DELAY + 11 * PERIOD);
}

TEST_F(TypematicTest, TheDeadlineIsTheNextRepeat) {
  EXPECT_EQ(typematic.deadline(), PRESSED + DELAY);
  typematic.due(PRESSED + DELAY + 5);
  EXPECT_EQ(typematic.deadline(), PRESSED + DELAY + PERIOD);
}

TEST_F(TypematicTest, ReleasingTheHeldKeyStopsTheRepeat) {
  typematic.due(PRESSED + DELAY);
  typematic.release(KEY_LEFT);  // not the held key
  EXPECT_EQ(typematic.due(PRESSED + DELAY + PERIOD), 1u);
  typematic.release(KEY_X);
  EXPECT_EQ(typematic.deadline(), std::nullopt);
  EXPECT_EQ(typematic.due(PRESSED + 10 * SECOND), 0u);
}

TEST_F(TypematicTest, ANewPressReplacesTheHeldKeyAndRestartsTheDelay) {
  const std::uint64_t second = PRESSED + DELAY + 2 * PERIOD;
  EXPECT_EQ(typematic.due(second), 3u);
  typematic.press(KEY_LEFT, second);
  typematic.deliver(ARROW_LEFT);
  typematic.release(KEY_X);  // the old key's release leaves the new one held
  EXPECT_EQ(typematic.due(second + DELAY - 1), 0u);
  EXPECT_EQ(typematic.due(second + DELAY), 1u);
  EXPECT_EQ(typematic.stroke(), ARROW_LEFT);
}

TEST_F(TypematicTest, AKeyThatDeliversNothingRepeatsNothingButStopsTheHeldOne) {
  // A modifier, or Alt+Enter: pressed, but no keystroke delivered.
  typematic.press(KEY_LEFT, PRESSED + 100);
  EXPECT_EQ(typematic.deadline(), std::nullopt);
  EXPECT_EQ(typematic.due(PRESSED + 10 * SECOND), 0u);
}

TEST_F(TypematicTest, OnlyTheFirstKeystrokeOfAPressRepeats) {
  typematic.deliver(ARROW_LEFT);  // a second character typed by the same press
  EXPECT_EQ(typematic.due(PRESSED + DELAY), 1u);
  EXPECT_EQ(typematic.stroke(), X);
}

TEST(TypematicReleasedTest, NothingIsDeliveredAfterTheRelease) {
  Typematic typematic{SECOND};
  typematic.press(KEY_X, 0);
  typematic.release(KEY_X);
  typematic.deliver(X);  // text that arrives after the key went up
  EXPECT_EQ(typematic.due(10 * SECOND), 0u);
}

}  // namespace

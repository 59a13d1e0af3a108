#include "platform/sdl/presentation.h"

#include <gtest/gtest.h>

namespace {

using platform::FrameLayout;
using platform::layoutFrame;

TEST(PresentationTest, ThePictureIsLetterboxedAtFourToThree) {
  struct Case {
    int width, height, maxTexture;
    FrameLayout layout;
  };
  const Case cases[] = {
      {960, 720, 0, {0, 0, 960, 720, 3, 4}},           // the default window
      {320, 240, 0, {0, 0, 320, 240, 1, 2}},           // the smallest
      {1920, 1080, 0, {240, 0, 1440, 1080, 5, 6}},     // wide: bars left and right
      {800, 1000, 0, {0, 200, 800, 600, 3, 3}},        // tall: bars above and below
      {1280, 1000, 0, {0, 20, 1280, 960, 4, 5}},       // exact width factor
      {7680, 5760, 4096, {0, 0, 7680, 5760, 12, 20}},  // the upscale kept in the texture limit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layoutFrame(c.width, c.height, c.maxTexture), c.layout) << c.width << "x" << c.height;
  }
}

TEST(PresentationTest, TheUpscaleCoversThePictureSoTheSmoothStepOnlyShrinks) {
  for (int width = 320; width <= 2000; width += 37) {
    for (int height = 240; height <= 1500; height += 41) {
      const FrameLayout layout = layoutFrame(width, height, 0);
      ASSERT_GE(layout.scaleX * 320, layout.width);
      ASSERT_LT((layout.scaleX - 1) * 320, layout.width);
      ASSERT_GE(layout.scaleY * 200, layout.height);
      ASSERT_LT((layout.scaleY - 1) * 200, layout.height);
      ASSERT_LE(layout.x + layout.width, width);
      ASSERT_LE(layout.y + layout.height, height);
    }
  }
}

TEST(PresentationTest, TheClockCountsWholeSystemTicks) {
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
  EXPECT_EQ(platform::microsecondsToNextTick(0), 54926);
  EXPECT_EQ(platform::microsecondsToNextTick(54926), 54925);
}

TEST(PresentationTest, IdlePollsSleepOnlyAfterPassesThatDrewNothing) {
  platform::IdleGate gate;
  EXPECT_TRUE(gate.maySleep());  // the game waits on an unchanged picture
  // A hard drop: each pass draws the piece a row lower, and the pass after it
  // polls four times (ticker, fall clock, the step's clock, the key) before it
  // draws again. None of those polls may sleep.
  for (int pass = 0; pass < 20; ++pass) {
    for (int poll = 0; poll < 4; ++poll) {
      gate.polled(poll == 0);
      ASSERT_FALSE(gate.maySleep()) << "pass " << pass << ", poll " << poll;
    }
  }
  // The piece lands, drawn a last time, and then nothing moves.
  gate.polled(true);
  int polls = 0;
  while (!gate.maySleep()) {
    gate.polled(false);
    ++polls;
  }
  EXPECT_EQ(polls, platform::IdleGate::PASS_POLLS);
}

}  // namespace

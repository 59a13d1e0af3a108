#include "platform/frame_layout.h"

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
      {1001, 757, 0, {0, 3, 1001, 750, 4, 4}},         // odd: both steps blend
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

}  // namespace

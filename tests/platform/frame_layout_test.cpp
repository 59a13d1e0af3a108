/*
 * Checks where layoutFrame puts a 320 x 200 picture in a window and which upscale factors it
 * picks. Fixed cases pin exact results at 4:3, and a sweep of window sizes then checks how the
 * factors and the picture's size must relate. The last cases ask for square pixels, whole factors
 * or both.
 */
#include "platform/frame_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::FrameLayout;
using platform::layoutFrame;

TEST(PresentationTest, ThePictureIsLetterboxedAtFourToThree) {
  struct Case {
    int width, height, maxTexture;
    // In order x, y, width, height, scaleX, scaleY. For 1001 x 757, three quarters of the width is
    // 750.75, cut to 750 rows; the 7 spare rows put y at 3, and 1001 / 320 and 750 / 200 both
    // round up to 4.
    FrameLayout layout;
  };
  // A maxTexture of 0 sets no limit. In the last case 4096 has room for 12 x 320 and 20 x 200,
  // while covering 7680 x 5760 would take 24 and 29.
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
      // The limit must be 0 here, since a texture limit can hold the factors below the picture's
      // size. Each pair of bounds below admits just one factor, the size divided by 320 or 200 and
      // rounded up.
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

TEST(PresentationTest, SquarePixelsAndWholeFactorsHaveTheirOwnLayouts) {
  using platform::FrameShape;
  // The first flag asks for square pixels, the second for whole factors.
  const FrameShape square{true, false}, whole{false, true}, wholeSquare{true, true};
  struct Case {
    const char* what;
    int width, height;
    FrameShape shape;
    FrameLayout layout;
  };
  const Case cases[] = {
      {"square: 16:10 in the default window", 960, 720, square, {0, 60, 960, 600, 3, 3}},
      {"square: wide", 1920, 1080, square, {96, 0, 1728, 1080, 6, 6}},
      {"square: odd", 1001, 757, square, {0, 66, 1001, 625, 4, 4}},
      {"square: the smallest", 320, 200, square, {0, 0, 320, 200, 1, 1}},
      {"whole: 3 x 3 is the nearest at 720 rows", 960, 720, whole, {0, 60, 960, 600, 3, 3}},
      {"whole: exactly 4:3 at 5 x 6", 1600, 1200, whole, {0, 0, 1600, 1200, 5, 6}},
      {"whole: full HD", 1920, 1080, whole, {320, 40, 1280, 1000, 4, 5}},
      {"whole: 1440p", 2560, 1440, whole, {320, 20, 1920, 1400, 6, 7}},
      {"whole: 4K", 3840, 2160, whole, {640, 80, 2560, 2000, 8, 10}},
      {"whole: one pixel short of 5 x 6", 1599, 1199, whole, {159, 99, 1280, 1000, 4, 5}},
      {"whole: a narrow window", 320, 1000, whole, {0, 400, 320, 200, 1, 1}},
      {"whole: the smallest", 320, 240, whole, {0, 20, 320, 200, 1, 1}},
      {"whole square: full HD", 1920, 1080, wholeSquare, {160, 40, 1600, 1000, 5, 5}},
      {"whole square: tall", 700, 1000, wholeSquare, {30, 300, 640, 400, 2, 2}},
      {"whole, too small for one: smooth", 300, 190, whole, {23, 0, 253, 190, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FrameLayout layout = layoutFrame(c.width, c.height, 0, c.shape);
    EXPECT_EQ(layout, c.layout);
    // No letterbox bar is a pixel wider on one side than the other can make up.
    EXPECT_LE(std::abs(2 * layout.x + layout.width - c.width), 1);
    // An odd remainder cannot be halved: 1199 rows less 1000 leave 199, y is 99, and 2 * 99 + 1000
    // falls one short of 1199.
    EXPECT_LE(std::abs(2 * layout.y + layout.height - c.height), 1);
  }
}

}  // namespace

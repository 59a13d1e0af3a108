/*
 * Draws the pause cue over an output filled with one grey and sorts each pixel by its colour.
 * Pixels outside the picture must keep the grey, and those inside must be dimmed grey, white
 * letter or black box. From the white and black counts and the bounds of the white ones, the test
 * then proves the size of the word and its box and that the word is centred.
 */
#include "platform/pause_cue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::FrameLayout;

TEST(PauseCueTest, DimsThePictureAndWritesTheWordInItsMiddle) {
  struct Case {
    const char* what;
    int width, height;
    FrameLayout layout;
    int scale;
  };
  // The scale follows the picture and not the output. In these cases it is the picture's width
  // divided by 160, but at least 1: 1440 / 160 = 9 for the wide one, and 30 / 160 gives 0, raised
  // to 1.
  const Case cases[] = {
      {"the default window", 960, 720, {0, 0, 960, 720, 3, 4}, 6},
      {"wide, with bars", 1920, 1080, {240, 0, 1440, 1080, 5, 6}, 9},
      {"the smallest", 320, 240, {0, 0, 320, 240, 1, 2}, 2},
      {"a picture narrower than the word", 40, 30, {5, 3, 30, 24, 1, 1}, 1},
  };
  // "Paused" has 84 lit pixels in its 5 x 7 letters.
  constexpr int LIT = 84;
  const platform::PixelFormat format;
  // The dimmed level is three eighths of the grey, 128 * 3 / 8 = 48 = 0x30, and alpha stays full.
  // All four colours differ, so a pixel's value tells what was drawn there.
  const std::uint32_t grey = 0xFF808080u, dimmed = 0xFF303030u, white = 0xFFFFFFFFu,
                      black = 0xFF000000u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::pauseCueScale(c.layout), c.scale);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(c.width * c.height), grey);
    platform::drawPauseCue(c.layout, format, reinterpret_cast<std::uint8_t*>(out.data()),
                           c.width * 4);
    int lit = 0, box = 0, left = c.width, right = -1, top = c.height, bottom = -1;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint32_t p = out[static_cast<std::size_t>(y * c.width + x)];
        const bool inside = x >= c.layout.x && x < c.layout.x + c.layout.width && y >= c.layout.y &&
                            y < c.layout.y + c.layout.height;
        if (!inside) {
          ASSERT_EQ(p, grey) << "the bars stay as they were, at " << x << "," << y;
          continue;
        }
        ASSERT_TRUE(p == dimmed || p == white || p == black)
            << std::hex << p << " at " << x << "," << y;
        if (p == black) ++box;
        if (p != white) continue;
        ++lit;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // The word is 35 letter pixels wide, so a picture of 30 at scale 1 must cut it and its exact
    // counts no longer hold. At scale 6 the whole word gives 84 * 36 = 3024 white pixels and 429 *
    // 36 - 3024 = 12420 black ones.
    if (c.layout.width >= 35 * c.scale) {
      EXPECT_EQ(lit, LIT * c.scale * c.scale);
      // The box: the word's 35 x 7 and two letter pixels round it, less the word.
      EXPECT_EQ(box, 39 * 11 * c.scale * c.scale - lit);
      // The word's box: 35 x 7 letter pixels, from P's stem to d's stem, centred.
      EXPECT_EQ(right - left + 1, 35 * c.scale);
      EXPECT_EQ(bottom - top + 1, 7 * c.scale);
      // An odd remainder cannot be split evenly: 1440 - 35 * 9 = 1125 leaves 562 on one side and
      // 563 on the other.
      EXPECT_LE(std::abs((left - c.layout.x) - (c.layout.x + c.layout.width - 1 - right)), 1);
      EXPECT_LE(std::abs((top - c.layout.y) - (c.layout.y + c.layout.height - 1 - bottom)), 1);
    } else {
      EXPECT_GT(lit, 0);
    }
  }
}

}  // namespace

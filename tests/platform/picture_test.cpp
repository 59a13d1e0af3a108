/*
 * Checks the path from a frame of palette indices to 32-bit output pixels: the palette is widened
 * into a pixel table, the layout places the picture, and the scaler repeats and blends the pixels
 * into it. The first tests take the blend and the table alone, with worked values. The later ones
 * scale frames through the helpers below and compare single rows, regions or whole outputs.
 * Together they hold the rule that redrawing just the output of a changed region gives the same
 * pixels as redrawing everything.
 */
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/screen.h"

namespace {

using platform::FrameLayout;
using platform::FrameScaler;
using platform::layoutFrame;
using platform::Rect;

TEST(PictureScalerTest, BlendsEachChannelWithWeightsOf256ths) {
  struct Case {
    std::uint32_t a, b, weight, blended;
  };
  // Each channel is (a * (256 - weight) + b * weight + 128) >> 8, where the 128 rounds to nearest.
  // The last case has top bytes 1 and 254 at weight 1: (255 + 254 + 128) >> 8 = 2. A weight of 255
  // still leaves a trace of the first pixel, so the second is not reached in full.
  const Case cases[] = {
      {0x00000000, 0xFFFFFFFF, 0, 0x00000000},    // all of the first
      {0x00000000, 0xFFFFFFFF, 128, 0x80808080},  // (0 * 128 + 255 * 128 + 128) >> 8 = 128
      {0x00000000, 0xFFFFFFFF, 255, 0xFEFEFEFE},  // (255 * 255 + 128) >> 8 = 254
      {0xFF102030, 0xFF405060, 64, 0xFF1C2C3C},   // each channel alone, no carries
      {0x01FF00FF, 0xFE00FF00, 1, 0x02FE01FE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::blendPixels(c.a, c.b, c.weight), c.blended)
        << std::hex << c.a << " " << c.b << " " << c.weight;
  }
}

TEST(PictureScalerTest, PaletteEntriesWidenToEightBitsInTheOutputsByteOrder) {
  platform::Palette palette{};
  palette[1][0] = 63;
  palette[1][1] = 32;
  palette[1][2] = 1;
  // The three numbers are the bit positions of red, green and blue; the byte left over is filled
  // with 0xFF.
  const auto rgb = platform::pixelTable(palette, {16, 8, 0});
  EXPECT_EQ(rgb[0], 0xFF000000u);
  EXPECT_EQ(rgb[1], 0xFFFF8204u);  // 63 -> 255, 32 -> 130, 1 -> 4
  const auto bgr = platform::pixelTable(palette, {0, 8, 16});
  EXPECT_EQ(bgr[1], 0xFF0482FFu);
  // With the colours in the upper three bytes, the filled byte is the lowest, so black depends on
  // the format and cannot be one fixed constant.
  EXPECT_EQ(platform::PixelFormat({24, 16, 8}).black(), 0x000000FFu);
}

// An output buffer the scaler writes as bytes and the tests read back as whole pixels. It starts
// as zeros, which differ from opaque black, 0xFF000000, so a pixel that was never written shows
// up. The pitch is in bytes, four to a pixel, and at() does not check its range.
class ScaledFrame {
 public:
  explicit ScaledFrame(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}
  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels_.data()); }
  int pitch() const { return width_ * 4; }
  std::uint32_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

// The same seed gives the same frame on each run, so a failure can be repeated. The indices stay
// between 0 and 63.
std::vector<std::uint8_t> randomFrame(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> frame(platform::FRAME_BYTES);
  for (auto& pixel : frame) pixel = static_cast<std::uint8_t>(random() % 64);
  return frame;
}

// Scales the whole picture and its bars into a fresh output.
ScaledFrame scaleAll(const std::vector<std::uint8_t>& frame, int width, int height) {
  ScaledFrame out(width, height);
  const FrameLayout layout = layoutFrame(width, height, 0);
  const platform::PixelFormat format;
  // The scaler below is given just the picture's rectangle, so the bars have to be filled
  // separately or they would stay zero.
  platform::clearBars(layout, width, height, format.black(), out.bytes(), out.pitch());
  FrameScaler scaler(layout);
  scaler.scale(frame.data(), platform::pixelTable(DEFAULT_PALETTE, format),
               {layout.x, layout.y, layout.width, layout.height}, out.bytes(), out.pitch());
  return out;
}

// 960x720 is 3 x 4 upscaled, then 800 rows down to 720 linearly: output row y
// samples texel row (y + 1/2) * 800 / 720 - 1/2.
TEST(PictureScalerTest, TheDefaultWindowBlendsRowsAsTheTexelCentresFall) {
  std::vector<std::uint8_t> frame(platform::FRAME_BYTES, 0);
  for (int x = 0; x < 320; ++x) frame[static_cast<std::size_t>(1 * 320 + x)] = 15;  // white row 1
  const ScaledFrame out = scaleAll(frame, 960, 720);
  // White and black have equal channels, so the low byte stands for the whole pixel.
  const auto level = [&](int y) { return static_cast<int>(out.at(500, y) & 0xFF); };
  // Texel rows 4 ... 7 are source row 1. Output row 3 samples 3.389 (between
  // rows 3 and 4, weight round(0.389 * 256) = 100); row 7 samples 7.833 (7 and 8,
  // weight 213 of black).
  EXPECT_EQ(level(2), 0);
  EXPECT_EQ(level(3), (255 * 100 + 128) >> 8);
  // Rows 4 to 6 sample 4.5 to 6.722, between two white texel rows, so the blend stays at 255. Row
  // 8 samples 8.944, already past the last white one.
  EXPECT_EQ(level(4), 255);
  EXPECT_EQ(level(6), 255);
  EXPECT_EQ(level(7), (255 * (256 - 213) + 128) >> 8);
  EXPECT_EQ(level(8), 0);
}

// The channels blend each on its own, in regions of any width: brown (6-bit
// 42, 21, 0, widened to 170, 85, 0) in source row 1, black around it, at the
// output rows 3 (weight 100 of brown) and 7 (weight 213 of black).
TEST(PictureScalerTest, EachChannelBlendsApartInRegionsOfAnyWidth) {
  std::vector<std::uint8_t> frame(platform::FRAME_BYTES, 0);
  for (int x = 0; x < 320; ++x) frame[static_cast<std::size_t>(1 * 320 + x)] = 6;
  const auto table = platform::pixelTable(DEFAULT_PALETTE, {});
  struct Case {
    int y;
    std::uint32_t pixel;
  };
  // Brown comes out as 66, 33, 0 in row 3 and 29, 14, 0 in row 7. Alpha stays 0xFF because both
  // blended pixels have it.
  const Case rows[] = {
      {3, 0xFF000000u | ((170 * 100 + 128) >> 8) << 16 | ((85 * 100 + 128) >> 8) << 8},
      {7, 0xFF000000u | ((170 * 43 + 128) >> 8) << 16 | ((85 * 43 + 128) >> 8) << 8},
  };
  // The regions vary in start and width, down to one pixel and up to the right edge, and each
  // covers rows 3 and 7. A scaler that handles pixels in groups must still get the odd ones right.
  const Rect regions[] = {
      {0, 0, 960, 720}, {0, 0, 1, 8}, {1, 0, 3, 8}, {4, 2, 5, 6}, {955, 0, 5, 8}};
  for (const Rect& region : regions) {
    // A fresh output for each region keeps an earlier region's pixels from hiding a missed write.
    ScaledFrame out(960, 720);
    FrameScaler scaler(layoutFrame(960, 720, 0));
    scaler.scale(frame.data(), table, region, out.bytes(), out.pitch());
    for (const Case& row : rows) {
      for (int x = region.x; x < region.x + region.width; ++x) {
        EXPECT_EQ(out.at(x, row.y), row.pixel) << "region at " << region.x << " width "
                                               << region.width << ", pixel " << x << "," << row.y;
      }
    }
  }
}

TEST(PictureScalerTest, ARegionScaledAloneMatchesTheWholePicture) {
  const auto before = randomFrame(2);
  auto after = before;
  const Rect changed{88, 40, 24, 16};
  for (int y = changed.y; y < changed.y + changed.height; ++y) {
    for (int x = changed.x; x < changed.x + changed.width; ++x) {
      // Flipping the low three bits changes each pixel of the region and keeps its index below 64.
      after[static_cast<std::size_t>(y * 320 + x)] ^= 7;
    }
  }
  const auto table = platform::pixelTable(DEFAULT_PALETTE, {});
  for (const auto& [width, height] :
       {std::pair{960, 720}, std::pair{1001, 757}, std::pair{1280, 720}, std::pair{641, 1000}}) {
    ScaledFrame partial = scaleAll(before, width, height);
    FrameScaler scaler(layoutFrame(width, height, 0));
    // This rectangle must take in each output pixel that blends in a changed source pixel. If it
    // were a row short, an old pixel would remain in the partial output and the comparison below
    // would find it.
    const Rect output = scaler.outputOf(changed);
    scaler.scale(after.data(), table, output, partial.bytes(), partial.pitch());
    const ScaledFrame whole = scaleAll(after, width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(partial.at(x, y), whole.at(x, y))
            << width << "x" << height << " at " << x << "," << y;
      }
    }
  }
}

TEST(PictureScalerTest, TheOutputOfARegionIsWhatItsPixelsReach) {
  struct Case {
    int width, height;
    Rect source, output;
  };
  // Eight source rows are texel rows 0 to 31. Output row 28 samples 31.167 and still uses row 31,
  // while row 29 samples 32.278 and does not, hence 29 rows. At the bottom the extra row lies
  // above: row 691 samples 767.833 and touches texel row 768, the first of source row 192. An
  // empty source gives an empty rectangle.
  const Case cases[] = {
      // 3 x 4 then rows 800 -> 720: columns exact, rows reach one further.
      {960, 720, {0, 0, 8, 8}, {0, 0, 24, 29}},
      {960, 720, {312, 192, 8, 8}, {936, 691, 24, 29}},
      // Bars left and right: the picture starts at x = 240.
      {1920, 1080, {0, 0, 320, 200}, {240, 0, 1440, 1080}},
      {960, 720, {0, 0, 0, 8}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameScaler(layoutFrame(c.width, c.height, 0)).outputOf(c.source), c.output)
        << c.width << "x" << c.height << " " << c.source.x << "," << c.source.y;
  }
}

}  // namespace

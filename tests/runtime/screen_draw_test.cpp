// Drawing on the screen: palette, mode set, lines, boxes, fills, images, pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "runtime/screen.h"
#include "runtime/services.h"

namespace {

using Pixel = std::pair<int, int>;
using Pixels = std::set<Pixel>;

// Every pixel of the given colour.
Pixels pixelsOf(std::uint8_t colour) {
  // A set drops the drawing order, so lines drawn from either end compare equal. Index 323 becomes
  // (3, 1) on the 320-pixel-wide screen.
  Pixels found;
  for (int i = 0; i < SCREEN_BYTES; ++i)
    if (Screen[static_cast<std::size_t>(i)] == colour)
      found.insert({i % SCREEN_WIDTH, i / SCREEN_WIDTH});
  return found;
}

// Writes straight into the screen array without clipping, so x and y must lie on the screen.
void setPixel(int x, int y, std::uint8_t colour) {
  Screen[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = colour;
}

class ScreenDrawTest : public ::testing::Test {
 protected:
  // The mode set leaves every pixel at colour 0, so a test finds only what it drew itself,
  // provided it draws in another colour.
  void SetUp() override { setGraphicsMode(); }
};

TEST(DefaultPalette, FollowsTheBuildingRule) {
  struct Case {
    int index;
    std::uint8_t r, g, b;
  };
  // Entries from every block of the rule, and the ones the well's drawing uses.
  const Case cases[] = {
      {0, 0, 0, 0},     {1, 0, 0, 42},    {6, 42, 21, 0},    {15, 63, 63, 63},  {16, 0, 0, 0},
      {23, 24, 24, 24}, {27, 40, 40, 40}, {31, 63, 63, 63},  {32, 0, 0, 63},    {40, 63, 0, 0},
      {41, 63, 16, 0},  {42, 63, 31, 0},  {43, 63, 47, 0},   {44, 63, 63, 0},   {55, 0, 16, 63},
      {56, 31, 31, 63}, {80, 45, 45, 63}, {112, 28, 0, 0},   {141, 24, 28, 14}, {172, 20, 28, 28},
      {183, 16, 0, 4},  {221, 8, 14, 16}, {247, 11, 12, 16}, {248, 0, 0, 0},    {255, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Adds the palette index to a failure message, since the three component checks look alike for
    // every entry.
    SCOPED_TRACE(c.index);
    EXPECT_EQ(DEFAULT_PALETTE[c.index][0], c.r);
    EXPECT_EQ(DEFAULT_PALETTE[c.index][1], c.g);
    EXPECT_EQ(DEFAULT_PALETTE[c.index][2], c.b);
  }
}

// Holds the reset as a function pointer, so one test body can run against both ways of blanking
// the screen.
struct ResetCase {
  const char* name;
  void (*reset)();
};

class ScreenResetTest : public ScreenDrawTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ScreenResetTest, ModeSetAndClearBlankTheScreenAndHomeTheCursor) {
  // SetUp has already blanked the screen and homed the cursor. Both are spoiled first, or a reset
  // that did nothing would pass.
  Screen.fill(77);
  textCursor = TextCursor{12, 30};
  GetParam().reset();
  EXPECT_EQ(pixelsOf(0).size(), static_cast<std::size_t>(SCREEN_BYTES));
  EXPECT_EQ(textCursor.row, 1);
  EXPECT_EQ(textCursor.column, 1);
}

// The last argument names each case after its struct field. GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Resets, ScreenResetTest,
                         ::testing::Values(ResetCase{"SetGraphicsMode", setGraphicsMode},
                                           ResetCase{"ClearScreen", clearScreen}),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  std::int16_t x1, y1, x2, y2;
  Pixels expected;
};

class LineTest : public ScreenDrawTest, public ::testing::WithParamInterface<LineCase> {};

// Comparing whole sets catches stray pixels as well as missing ones, and an empty expected set
// means that nothing may be drawn.
TEST_P(LineTest, LinesSetExactlyTheirPixels) {
  const LineCase& c = GetParam();
  drawLine(c.x1, c.y1, c.x2, c.y2, 9);
  EXPECT_EQ(pixelsOf(9), c.expected);
}

// Both endpoints belong to a line, and clipping drops only the pixels off the screen. The line
// from (316, 10) to (325, 1) keeps x = 316 to 319 and loses the six pixels from x = 320 on.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTest,
    ::testing::Values(
        LineCase{"FallingDiagonal", 0, 1, 5, 6, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
        LineCase{
            "RisingDiagonal", 6, 0, 0, 6, {{6, 0}, {5, 1}, {4, 2}, {3, 3}, {2, 4}, {1, 5}, {0, 6}}},
        LineCase{"HorizontalRightToLeft", 5, 3, 1, 3, {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        LineCase{"VerticalBottomToTop", 2, 9, 2, 6, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}},
        LineCase{"OnePoint", 7, 7, 7, 7, {{7, 7}}},
        LineCase{"DiagonalClippedAtTheTopLeft", -5, -5, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        LineCase{"DiagonalClippedAtTheRight",
                 316,
                 10,
                 325,
                 1,
                 {{316, 10}, {317, 9}, {318, 8}, {319, 7}}},
        LineCase{"DiagonalClippedAtTheBottom", 3, 197, 10, 204, {{3, 197}, {4, 198}, {5, 199}}},
        LineCase{"WhollyOutside", -9, -1, -1, -9, {}},
        LineCase{"HorizontalAboveTheScreen", 0, -1, 100, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The vertical line must be drawn second: it takes over the crossing point, which leaves 320 - 1 =
// 319 pixels of the horizontal one.
TEST_F(ScreenDrawTest, LongLinesAreClippedToTheScreen) {
  drawLine(-1000, 50, 1000, 50, 4);
  drawLine(100, -30000, 100, 30000, 5);
  EXPECT_EQ(pixelsOf(4).size(), 319u);  // (100, 50) went to the vertical line
  EXPECT_EQ(pixelsOf(5).size(), 200u);
}

// A line partly off the screen shows the same pixels as the whole line would:
// clipping does not bend it. Moving a line moves its pixels.
struct ClipCase {
  // The offset dx, dy must bring the whole line onto the screen, because the expected pixels are
  // read from the moved copy. ShallowOffTheLeft runs from x = -100 to 200, and an offset of 110
  // makes that 10 to 310.
  const char* name;
  std::int16_t x1, y1, x2, y2, dx, dy;
};

class ClipTest : public ScreenDrawTest, public ::testing::WithParamInterface<ClipCase> {};

// The moved line is drawn first, its pixels are shifted back, and those that fall off the screen
// are dropped. What remains is what the line at its real place has to show.
TEST_P(ClipTest, ClippingKeepsThePixelsOfTheWholeLine) {
  const ClipCase& c = GetParam();
  drawLine(static_cast<std::int16_t>(c.x1 + c.dx), static_cast<std::int16_t>(c.y1 + c.dy),
           static_cast<std::int16_t>(c.x2 + c.dx), static_cast<std::int16_t>(c.y2 + c.dy), 1);
  Pixels expected;
  for (auto [x, y] : pixelsOf(1)) {
    const int px = x - c.dx, py = y - c.dy;
    if (px >= 0 && px < SCREEN_WIDTH && py >= 0 && py < SCREEN_HEIGHT) expected.insert({px, py});
  }
  // Clears the moved copy, whose pixels have the same colour and would otherwise be counted with
  // the clipped line.
  setGraphicsMode();
  drawLine(c.x1, c.y1, c.x2, c.y2, 1);
  // Without this check, a case that shows nothing in either drawing would pass without testing
  // anything.
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(pixelsOf(1), expected);
}

// The cases ending in DrawnBack swap the endpoints, so clipping is tested at the start of a line
// as well as at its end.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClipTest,
    ::testing::Values(ClipCase{"ShallowOffTheLeft", -100, 20, 200, 90, 110, 0},
                      ClipCase{"ShallowOffTheLeftDrawnBack", 200, 90, -100, 20, 110, 0},
                      ClipCase{"SteepOffTheTop", 20, -60, 90, 120, 0, 70},
                      ClipCase{"SteepOffTheTopDrawnBack", 90, 120, 20, -60, 0, 70},
                      ClipCase{"ShallowOffTheRight", 250, 30, 390, 77, -71, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 0x10F is 271, and its low byte 0x0F gives colour 15. In the same way -1 has a low byte of 0xFF,
// which reads back as 255.
TEST_F(ScreenDrawTest, ColoursUseTheirLowEightBits) {
  drawLine(0, 0, 3, 0, 0x10F);
  EXPECT_EQ(readPixel(3, 0), 15);
  fillBox(0, 1, 0, 1, -1);
  EXPECT_EQ(readPixel(0, 1), 255);
}

// A box 7 pixels on a side has 4 * 6 = 24 perimeter pixels, with each corner counted once. The
// inner 5 by 5 pixels must keep colour 0.
TEST_F(ScreenDrawTest, BoxIsExactlyItsPerimeter) {
  drawBox(0, 0, 6, 6, 3);
  const Pixels box = pixelsOf(3);
  EXPECT_EQ(box.size(), 24u);
  for (int y = 1; y <= 5; ++y)
    for (int x = 1; x <= 5; ++x)
      EXPECT_EQ(readPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)), 0);
  setGraphicsMode();
  drawBox(6, 6, 0, 0, 3);
  EXPECT_EQ(pixelsOf(3), box);
}

// The left and top edges at -3 vanish. The right edge shows four pixels and the bottom edge adds
// three, as they share the corner (3, 3).
TEST_F(ScreenDrawTest, BoxPartlyOutsideDrawsItsVisibleEdges) {
  drawBox(-3, -3, 3, 3, 3);
  EXPECT_EQ(pixelsOf(3), (Pixels{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {0, 3}, {1, 3}, {2, 3}}));
}

TEST_F(ScreenDrawTest, FillBoxTakesCornersInEitherOrderAndClips) {
  fillBox(0, 0, 6, 6, 2);
  const Pixels forward = pixelsOf(2);
  EXPECT_EQ(forward.size(), 49u);
  // These are the other three ways to name the same square by opposite corners, and each must fill
  // the same 49 pixels.
  for (auto corners : {std::array<std::int16_t, 4>{6, 6, 0, 0}, {6, 0, 0, 6}, {0, 6, 6, 0}}) {
    setGraphicsMode();
    fillBox(corners[0], corners[1], corners[2], corners[3], 2);
    EXPECT_EQ(pixelsOf(2), forward);
  }
  setGraphicsMode();
  // Only x = 310 to 319 and y = 190 to 199 are on the screen, which makes 10 * 10 pixels. The next
  // box ends at x = -1, so none of it shows.
  fillBox(310, 190, 400, 400, 2);
  EXPECT_EQ(pixelsOf(2).size(), 100u);
  fillBox(-20, -20, -1, 500, 7);
  EXPECT_TRUE(pixelsOf(7).empty());
}

class ScreenImageTest : public ScreenDrawTest {
 protected:
  // An 8x8 pattern with colour 0 on its diagonal, at the top left.
  void drawPattern() {
    // Off the diagonal each pixel has its own value, from 101 at (1, 0) to 162 at (6, 7), so a
    // shifted or transposed copy is noticed.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        setPixel(x, y, x == y ? 0 : static_cast<std::uint8_t>(8 * y + x + 100));
  }
  // Repeats the formula of drawPattern, so the two must be changed together.
  bool showsPatternAt(int left, int top) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (readPixel(static_cast<std::int16_t>(left + x), static_cast<std::int16_t>(top + y)) !=
            (x == y ? 0 : 8 * y + x + 100))
          return false;
    return true;
  }
};

TEST_F(ScreenImageTest, CaptureKeepsSizeAndPixelsRowByRow) {
  drawPattern();
  // The corners are given bottom right first, yet the pixels still start at the top left. Index 8
  // is the first pixel of the second row, 8 * 1 + 0 + 100 = 108.
  const Image image = captureImage(7, 7, 0, 0);
  EXPECT_EQ(image.widthBits, 64);
  EXPECT_EQ(image.height, 8);
  ASSERT_EQ(image.pixels.size(), 64u);
  EXPECT_EQ(image.pixels[1], 101);
  EXPECT_EQ(image.pixels[8], 108);
  EXPECT_EQ(image.pixels[63], 0);
  EXPECT_TRUE(showsPatternAt(0, 0));  // the screen is not changed

  // The width is held in bits at 8 per pixel, so three pixels give 24. The first value is 8 * 5 +
  // 2 + 100 = 142.
  const Image strip = captureImage(2, 5, 4, 5);
  EXPECT_EQ(strip.widthBits, 24);
  EXPECT_EQ(strip.height, 1);
  EXPECT_EQ(strip.pixels, (std::vector<std::uint8_t>{142, 143, 144}));
}

TEST_F(ScreenImageTest, CopyReproducesEveryPixelIncludingColourZero) {
  drawPattern();
  const Image image = captureImage(0, 0, 7, 7);
  // The ground is neither 0 nor a pattern value. A copy that skipped colour 0 would leave 9 on the
  // diagonal, and one that drew too wide would change the neighbours checked below.
  fillBox(100, 50, 120, 70, 9);
  putImage(104, 54, image, PUT_COPY);
  EXPECT_TRUE(showsPatternAt(104, 54));
  EXPECT_EQ(readPixel(103, 54), 9);
  EXPECT_EQ(readPixel(112, 61), 9);
}

TEST_F(ScreenImageTest, XorTwiceRestoresTheScreen) {
  drawPattern();
  const Image image = captureImage(0, 0, 7, 7);
  putImage(50, 50, image, PUT_XOR);
  EXPECT_TRUE(showsPatternAt(50, 50));  // on colour 0 the image shows as it is

  // A ground other than 0 makes the first XOR really mix values: 0x5A with 101 gives 63. The odd
  // pixel at (203, 104) shows that the ground need not be uniform.
  fillBox(200, 100, 207, 107, 0x5A);
  setPixel(203, 104, 0xFF);
  const auto before = Screen;
  putImage(200, 100, image, PUT_XOR);
  EXPECT_EQ(readPixel(201, 100), 0x5A ^ 101);
  putImage(200, 100, image, PUT_XOR);
  EXPECT_EQ(Screen, before);
}

TEST_F(ScreenImageTest, PutOutsideTheScreenIsRefusedAndDrawsNothing) {
  Image image;
  // An image built by hand must keep its fields in step: 64 bits are 8 pixels, and 8 rows of them
  // need 64 bytes.
  image.widthBits = 64;
  image.height = 8;
  image.pixels.assign(64, 12);
  // Images are refused whole, not clipped as lines and boxes are. At x = 313 an 8-pixel image
  // would end at 320, one past the last column.
  const std::pair<std::int16_t, std::int16_t> refused[] = {{313, 0}, {0, 193},   {-1, 0},
                                                           {0, -1},  {319, 199}, {-32768, -32768}};
  for (auto [x, y] : refused) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    try {
      putImage(x, y, image, PUT_COPY);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.message, "Illegal function call");
    }
    EXPECT_TRUE(pixelsOf(12).empty());
  }
  // The last position that fits: 312 + 7 = 319 and 192 + 7 = 199.
  putImage(312, 192, image, PUT_COPY);
  EXPECT_EQ(pixelsOf(12).size(), 64u);
  EXPECT_EQ(readPixel(319, 199), 12);
}

TEST_F(ScreenDrawTest, ReadPixelAnswersMinusOneOutsideTheScreen) {
  // With every pixel at 200, a read that wrapped into a neighbouring row would return 200 instead
  // of -1. Colours run from 0 to 255, so -1 cannot be mistaken for one.
  fillBox(0, 0, 319, 199, 200);
  for (auto [x, y] : {std::pair<std::int16_t, std::int16_t>{-1, 0}, {320, 0}, {0, 200}, {0, -1}})
    EXPECT_EQ(readPixel(x, y), -1) << x << "," << y;
  EXPECT_EQ(readPixel(0, 0), 200);
  EXPECT_EQ(readPixel(319, 199), 200);
}

}  // namespace

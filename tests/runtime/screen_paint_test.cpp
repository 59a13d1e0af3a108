// Region fill: what bounds a region, and that every fill ends.
#include <gtest/gtest.h>

#include <deque>
#include <random>

#include "runtime/screen.h"

namespace {

std::uint8_t& at(int x, int y) {
  return Screen[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

class PaintRegionTest : public ::testing::Test {
 protected:
  void SetUp() override { setGraphicsMode(); }
};

TEST_F(PaintRegionTest, SeedOnTheBorderOrOffTheScreenPaintsNothing) {
  drawBox(10, 10, 20, 20, 4);
  const auto before = Screen;
  paintRegion(10, 15, 9, 4);
  paintRegion(20, 20, 4);
  paintRegion(-1, 15, 9, 4);
  paintRegion(15, 200, 9, 4);
  EXPECT_EQ(Screen, before);
}

TEST_F(PaintRegionTest, FillsInsideTheOutlineOverEveryOtherColour) {
  fillBox(0, 0, 319, 199, 6);  // outside the outline, not part of the region
  fillBox(40, 40, 80, 70, 0);
  drawBox(40, 40, 80, 70, 4);
  fillBox(50, 50, 52, 52, 9);  // patches of the paint colour
  at(79, 69) = 9;
  fillBox(60, 45, 75, 47, 13);  // and of other colours
  at(41, 41) = 200;
  paintRegion(45, 60, 9, 4);
  for (int y = 41; y <= 69; ++y)
    for (int x = 41; x <= 79; ++x) ASSERT_EQ(at(x, y), 9) << x << "," << y;
  for (int i = 40; i <= 80; ++i) {
    EXPECT_EQ(at(i, 40), 4);
    EXPECT_EQ(at(i, 70), 4);
  }
  EXPECT_EQ(at(39, 55), 6);
  EXPECT_EQ(at(81, 55), 6);
}

TEST_F(PaintRegionTest, ScreenEdgesBoundARegionWithoutBorderPixels) {
  fillBox(0, 0, 319, 199, 3);
  paintRegion(319, 199, 8, 1);
  for (std::uint8_t pixel : Screen) ASSERT_EQ(pixel, 8);
}

TEST_F(PaintRegionTest, RegionsTouchingAtACornerStaySeparate) {
  // Two open squares meeting diagonally at (20,20)-(21,21), border 4 everywhere else.
  fillBox(0, 0, 319, 199, 4);
  fillBox(10, 10, 20, 20, 0);
  fillBox(21, 21, 30, 30, 0);
  paintRegion(15, 15, 2, 4);
  EXPECT_EQ(at(20, 20), 2);
  EXPECT_EQ(at(21, 21), 0);
  EXPECT_EQ(at(30, 30), 0);
}

TEST_F(PaintRegionTest, OmittedBorderTurnsAShapeOfManyColoursToZero) {
  fillBox(100, 100, 140, 120, 5);
  fillBox(110, 105, 130, 115, 14);
  at(100, 100) = 255;
  drawLine(141, 110, 160, 110, 7);  // joined to the shape edge to edge
  at(161, 111) = 7;                 // only diagonally: a separate shape
  paintRegion(120, 110, 0);
  int left = 0;
  for (std::uint8_t pixel : Screen) left += pixel != 0;
  EXPECT_EQ(left, 1);
  EXPECT_EQ(at(161, 111), 7);
}

TEST_F(PaintRegionTest, RegionAlreadyOfThePaintColourEndsUnchanged) {
  fillBox(0, 0, 319, 199, 5);
  drawBox(30, 30, 90, 60, 1);
  const auto before = Screen;
  paintRegion(50, 50, 5, 1);
  EXPECT_EQ(Screen, before);
  paintRegion(10, 10, 5);  // border = paint: every pixel is border, nothing to do
  EXPECT_EQ(Screen, before);
}

// A comb of hooked teeth: from a seed at the tip of one hook the fill has to go
// down, up to the bar, along it and down and up every other tooth.
TEST_F(PaintRegionTest, FollowsCorridorsThatTurnBackUpAndDown) {
  fillBox(0, 0, 319, 199, 4);
  fillBox(10, 10, 300, 11, 0);
  for (int x = 10; x <= 290; x += 20) {
    fillBox(x, 12, x + 1, 150, 0);
    fillBox(x, 150, x + 9, 151, 0);
    fillBox(x + 8, 100, x + 9, 151, 0);
  }
  int open = 0;
  for (std::uint8_t pixel : Screen) open += pixel == 0;
  paintRegion(158, 100, 11, 4);
  int painted = 0;
  for (std::uint8_t pixel : Screen) painted += pixel == 11;
  EXPECT_EQ(painted, open);
}

// On random pictures the fill matches a plain pixel-by-pixel search.
TEST_F(PaintRegionTest, MatchesAPixelSearchOnRandomPictures) {
  std::mt19937 random(20240601);
  for (int round = 0; round < 20; ++round) {
    for (std::uint8_t& pixel : Screen)
      pixel = static_cast<std::uint8_t>(random() % 100 < 35 ? 4 : random() % 3);
    const int seedX = static_cast<int>(random() % SCREEN_WIDTH);
    const int seedY = static_cast<int>(random() % SCREEN_HEIGHT);
    const std::uint8_t paint = round % 2 == 0 ? 2 : 4;  // odd rounds: border omitted
    const std::uint8_t border = 4;

    auto expected = Screen;
    if (expected[static_cast<std::size_t>(seedY * SCREEN_WIDTH + seedX)] != border) {
      std::vector<bool> seen(SCREEN_BYTES);
      std::deque<std::pair<int, int>> search{{seedX, seedY}};
      seen[static_cast<std::size_t>(seedY * SCREEN_WIDTH + seedX)] = true;
      while (!search.empty()) {
        auto [x, y] = search.front();
        search.pop_front();
        expected[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = paint;
        for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
          if (nx < 0 || nx >= SCREEN_WIDTH || ny < 0 || ny >= SCREEN_HEIGHT) continue;
          const auto i = static_cast<std::size_t>(ny * SCREEN_WIDTH + nx);
          if (seen[i] || Screen[i] == border) continue;
          seen[i] = true;
          search.push_back({nx, ny});
        }
      }
    }
    if (paint == border)
      paintRegion(static_cast<std::int16_t>(seedX), static_cast<std::int16_t>(seedY), paint);
    else
      paintRegion(static_cast<std::int16_t>(seedX), static_cast<std::int16_t>(seedY), paint,
                  border);
    ASSERT_EQ(Screen, expected) << "round " << round;
  }
}

}  // namespace

#include "platform/changed_regions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Rect;

struct Pixel {
  int x, y;
};

TEST(ChangedRegionsTest, DifferingCellsMergeIntoRectangles) {
  struct Case {
    const char* what;
    std::vector<Pixel> changed;
    std::vector<Rect> regions;
  };
  const Case cases[] = {
      {"nothing changed", {}, {}},
      {"one pixel: its cell", {{13, 21}}, {{8, 16, 8, 8}}},
      {"the last pixel of the frame", {{319, 199}}, {{312, 192, 8, 8}}},
      {"the last pixel of a cell row and the first of the next",
       {{319, 7}, {0, 8}},
       {{312, 0, 8, 8}, {0, 8, 8, 8}}},
      {"two cells side by side: one run", {{7, 0}, {8, 0}}, {{0, 0, 16, 8}}},
      {"a gap of a cell: two runs", {{0, 0}, {16, 0}}, {{0, 0, 8, 8}, {16, 0, 8, 8}}},
      {"the same columns in rows below: one rectangle",
       {{10, 2}, {18, 2}, {9, 9}, {17, 9}, {10, 17}, {23, 23}},
       {{8, 0, 16, 24}}},
      {"a different run below starts its own",
       {{10, 2}, {18, 2}, {10, 12}},
       {{8, 0, 16, 8}, {8, 8, 8, 8}}},
      {"an unchanged row between ends the rectangle",
       {{0, 0}, {0, 16}},
       {{0, 0, 8, 8}, {0, 16, 8, 8}}},
      {"two columns down side by side",
       {{0, 0}, {0, 8}, {100, 0}, {100, 8}},
       {{0, 0, 8, 16}, {96, 0, 8, 16}}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> shown(platform::FRAME_BYTES, 3);
    std::vector<std::uint8_t> frame = shown;
    for (const Pixel& p : c.changed) frame[static_cast<std::size_t>(p.y * 320 + p.x)] = 9;
    std::vector<Rect> regions;
    platform::findChangedRegions(frame.data(), shown.data(), regions);
    EXPECT_EQ(regions, c.regions) << c.what;
  }
}

// A checkerboard of changed cells would give hundreds of rectangles: past the
// limit they become one.
TEST(ChangedRegionsTest, ManyRectanglesBecomeTheirBoundingBox) {
  std::vector<std::uint8_t> shown(platform::FRAME_BYTES, 0);
  std::vector<std::uint8_t> frame = shown;
  for (int row = 2; row < 20; ++row) {
    for (int column = row % 2; column < 36; column += 2) {
      frame[static_cast<std::size_t>(row * 8 * 320 + column * 8)] = 1;
    }
  }
  std::vector<Rect> regions;
  platform::findChangedRegions(frame.data(), shown.data(), regions);
  EXPECT_EQ(regions, (std::vector<Rect>{{0, 16, 288, 144}}));
}

}  // namespace

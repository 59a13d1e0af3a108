#include "platform/colours.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/vga.h"
#include "platform/presented_picture.h"

namespace {

using platform::BlockPalette;
using platform::ColourSetting;
using platform::Rect;

TEST(ColourSettingTest, NamesAndTheirSettings) {
  struct Case {
    const char* name;
    ColourSetting setting;
  };
  const Case cases[] = {
      {"normal", {BlockPalette::NORMAL, false}},
      {"protan", {BlockPalette::PROTAN, false}},
      {"deutan", {BlockPalette::DEUTAN, false}},
      {"tritan", {BlockPalette::TRITAN, false}},
      {"all", {BlockPalette::ALL, false}},
      {"patterns", {BlockPalette::NORMAL, true}},
      {"tritan+patterns", {BlockPalette::TRITAN, true}},
      {"all+patterns", {BlockPalette::ALL, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::colourSettingNamed(c.name), c.setting) << c.name;
    EXPECT_EQ(platform::colourSettingName(c.setting), c.name);
  }
  // normal+patterns is the same as patterns, and is named so.
  EXPECT_EQ(platform::colourSettingNamed("normal+patterns"), (ColourSetting{{}, true}));
  for (const char* bad : {"", "Normal", "deutan ", "patterns+deutan", "+patterns", "deutan+",
                          "protan+patterns+patterns", "red"}) {
    EXPECT_FALSE(platform::colourSettingNamed(bad)) << '"' << bad << '"';
  }
}

// Every mark keeps the block's colour over most of the cell, and no two are
// alike: they differ in 4 pixels or more.
TEST(ColourSettingTest, MarksAreSparseAndDistinct) {
  const auto inked = [](int colour, int row, int column) {
    return platform::blockMark(
               colour)[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == '#';
  };
  for (int a = 1; a <= platform::BLOCK_COLOURS; ++a) {
    int ink = 0;
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 5; ++c) ink += inked(a, r, c);
    }
    EXPECT_GE(ink, 1) << a;
    EXPECT_LE(ink, 9) << a;
    for (int b = a + 1; b <= platform::BLOCK_COLOURS; ++b) {
      int differ = 0;
      for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) differ += inked(a, r, c) != inked(b, r, c);
      }
      EXPECT_GE(differ, 4) << a << " and " << b;
    }
  }
}

constexpr int GREY = 24;  // the tiles' frame
constexpr int FLASH = 44;

// A frame with cells drawn as the game draws them, and the picture presented.
class PresentedCells : public ::testing::Test {
 protected:
  PresentedCells() {
    cells.columns = 11;
    cells.rows = 21;
  }
  // A block tile of this colour in cell (row, column): a grey frame around a
  // 5 x 5 inside, then a black gap.
  void tile(int row, int column, int colour) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        const bool edge = x == 0 || y == 0 || x == 6 || y == 6;
        set(column * 8 + x, row * 8 + y, edge ? GREY : colour);
      }
    }
  }
  void set(int x, int y, int entry) {
    frame[static_cast<std::size_t>(y * platform::FRAME_WIDTH + x)] =
        static_cast<std::uint8_t>(entry);
  }
  // Presents the frame with each frame pixel a block of scale x scale.
  void present(const std::string& setting, int scale, bool calmFlashes = false) {
    scale_ = scale;
    picture = platform::presentedPicture(
        frame.data(), pc::VGA_DEFAULT_PALETTE.colours, platform::FRAME_WIDTH * scale,
        platform::FRAME_HEIGHT * scale, {true, true},
        {*platform::colourSettingNamed(setting), cells, calmFlashes});
  }
  // The output pixel at (dx, dy) of the block of frame pixel (x, y).
  platform::Rgb at(int x, int y, int dx = 0, int dy = 0) const {
    const std::size_t i =
        (static_cast<std::size_t>(y * scale_ + dy) * static_cast<std::size_t>(picture.width) +
         static_cast<std::size_t>(x * scale_ + dx)) *
        3;
    return {picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
  }
  // The whole block of frame pixel (x, y) shows this colour.
  void expectBlock(int x, int y, platform::Rgb colour, const std::string& what) const {
    for (int dy = 0; dy < scale_; ++dy) {
      for (int dx = 0; dx < scale_; ++dx) {
        const platform::Rgb got = at(x, y, dx, dy);
        ASSERT_EQ(got, colour) << what << ": (" << x << "," << y << ") + (" << dx << "," << dy
                               << ") is " << int(got.red) << "," << int(got.green) << ","
                               << int(got.blue);
      }
    }
  }

  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  platform::BlockCells cells;
  platform::RgbImage picture;
  int scale_ = 1;
};

constexpr platform::Rgb BLACK{0, 0, 0}, WHITE{255, 255, 255}, FRAME_GREY{113, 113, 113};

// Cell (0, 0) of one colour: its inside in the setting's colour, the mark's
// pixels in black or white, at every whole scale; the frame around stays grey.
TEST_F(PresentedCells, BlockCellsShowTheSettingsColourAndMark) {
  struct Case {
    const char* setting;
    int colour;
    platform::Rgb inside;  // where no mark is
    int plainX, plainY;    // a pixel of the inside (0 ... 4) outside the mark
    int markX, markY;      // and one of the mark
    platform::Rgb ink;
  };
  const Case cases[] = {
      // The game's own blue, with a white dot in the middle.
      {"patterns", 1, {0, 0, 170}, 0, 0, 2, 2, WHITE},
      // Yellow, with the black bottom-right corner.
      {"patterns", 14, {255, 255, 85}, 0, 0, 4, 4, BLACK},
      // White, with a black bar at the bottom.
      {"patterns", 15, {255, 255, 255}, 0, 0, 0, 4, BLACK},
      // Light grey with a black cross, dark grey with a white ring.
      {"patterns", 7, {170, 170, 170}, 1, 0, 0, 0, BLACK},
      {"patterns", 8, {85, 85, 85}, 2, 2, 1, 1, WHITE},
      // The deutan palette's dark red with a white plus.
      {"deutan+patterns", 4, {116, 0, 0}, 0, 0, 2, 0, WHITE},
      // The protan palette's green with a black bar across.
      {"protan+patterns", 2, {8, 171, 4}, 0, 0, 0, 2, BLACK},
      // The tritan palette's olive green, the bar across in black.
      {"tritan+patterns", 2, {139, 162, 51}, 0, 1, 4, 2, BLACK},
  };
  for (const Case& c : cases) {
    for (int scale = 1; scale <= 5; ++scale) {
      const std::string what = std::string(c.setting) + " colour " + std::to_string(c.colour) +
                               " at scale " + std::to_string(scale);
      tile(0, 0, c.colour);
      present(c.setting, scale);
      expectBlock(1 + c.plainX, 1 + c.plainY, c.inside, what);
      expectBlock(1 + c.markX, 1 + c.markY, c.ink, what + " mark");
      expectBlock(0, 0, FRAME_GREY, what + " frame");
      expectBlock(7, 3, BLACK, what + " gap");
    }
  }
}

// A palette alone: every pixel of the inside in the palette's colour.
TEST_F(PresentedCells, PalettesRecolourTheWholeInsideWithoutMarks) {
  struct Case {
    const char* setting;
    int colour;
    platform::Rgb inside;
  };
  const Case cases[] = {
      {"normal", 4, {170, 0, 0}},    {"protan", 4, {135, 0, 15}}, {"deutan", 6, {174, 87, 1}},
      {"tritan", 2, {139, 162, 51}}, {"all", 2, {160, 204, 32}},  {"all", 9, {85, 75, 183}},
  };
  for (const Case& c : cases) {
    tile(3, 5, c.colour);
    for (int scale : {1, 3}) {
      present(c.setting, scale);
      for (int y = 1; y <= 5; ++y) {
        for (int x = 1; x <= 5; ++x) expectBlock(40 + x, 24 + y, c.inside, c.setting);
      }
    }
  }
}

// Only the cells of blocks change: the same palette entries elsewhere on the
// screen (text, the logo), a bomb's red edge, a group in its flash and the
// pixels outside the well keep the game's colours.
TEST_F(PresentedCells, OnlyBlockCellsChange) {
  // Status text in red below the well, and a red pixel right of it.
  set(100, 180, 4);
  set(95, 20, 4);
  // A bomb in cell (2, 2): its core at the probe, a red edge beside it.
  set(16 + 2, 16 + 2, 40);
  set(16 + 2, 16 + 1, 4);
  // A red cell in its flash: the inside painted, the mark gone with the colour.
  tile(4, 0, FLASH);
  // A red cell with a bridge to its red right-hand neighbour across the gap.
  tile(6, 0, 4);
  tile(6, 1, 4);
  for (int x = 6; x <= 8; ++x) {
    for (int y = 2; y <= 4; ++y) set(x, 48 + y, 4);
  }
  present("deutan+patterns", 2);
  const platform::Rgb red{170, 0, 0}, deutanRed{116, 0, 0}, flash{255, 255, 0};
  expectBlock(100, 180, red, "text");
  expectBlock(95, 20, red, "outside the well");
  expectBlock(18, 17, red, "bomb edge");
  expectBlock(1, 33, flash, "flash");
  expectBlock(3, 35, flash, "flash where a mark would be");
  expectBlock(7, 51, deutanRed, "bridge in the gap");
  expectBlock(8, 52, deutanRed, "bridge over the neighbour's frame");
}

// Calm flashes: every paint of a flash in the well shows as the red that the
// flash holds, so the flash no longer flickers; the same entries elsewhere
// (the logo's oranges) and the fade's greys keep their colours.
TEST_F(PresentedCells, CalmFlashesShowTheFlashInItsHeldColour) {
  const platform::Rgb red{255, 0, 0}, orange{255, 125, 0}, yellow{255, 255, 0};
  for (int paint = 40; paint <= 44; ++paint) set(3 + 8 * (paint - 40), 3, paint);
  set(20, 100, 22);  // a grey of the fade
  set(200, 30, 42);  // the logo
  for (const char* setting : {"normal", "tritan+patterns"}) {
    present(setting, 2, true);
    for (int paint = 40; paint <= 44; ++paint) expectBlock(3 + 8 * (paint - 40), 3, red, setting);
    expectBlock(20, 100, {81, 81, 81}, setting);
    expectBlock(200, 30, orange, setting);
  }
  present("normal", 2);
  expectBlock(3 + 8 * 4, 3, yellow, "without calm flashes");
  expectBlock(3 + 8 * 2, 3, orange, "without calm flashes");
}

TEST(ColourViewTest, ChangedRegionsInTheWellGrowToWholeCells) {
  platform::BlockCells cells;
  cells.columns = 11;
  cells.rows = 21;
  struct Case {
    const char* what;
    Rect region, grown;
  };
  const Case cases[] = {
      {"one pixel", {10, 10, 1, 1}, {8, 8, 8, 8}},
      {"across two cells", {14, 3, 4, 2}, {8, 0, 16, 8}},
      {"already whole", {0, 0, 88, 168}, {0, 0, 88, 168}},
      {"outside the well", {96, 8, 8, 8}, {96, 8, 8, 8}},
      {"out of the well's right side", {80, 16, 16, 8}, {80, 16, 16, 8}},
      {"into it from below", {0, 164, 8, 8}, {0, 160, 8, 12}},
  };
  for (const std::string setting : {"patterns", "protan"}) {
    const platform::ColourView view({*platform::colourSettingNamed(setting), cells});
    for (const Case& c : cases) {
      std::vector<Rect> regions{c.region};
      view.growToCells(regions);
      EXPECT_EQ(regions.front(), c.grown) << setting << ": " << c.what;
    }
  }
  // The game's own colours read no cells: nothing grows.
  const platform::ColourView plain({{}, cells});
  std::vector<Rect> regions{{10, 10, 1, 1}};
  plain.growToCells(regions);
  EXPECT_EQ(regions.front(), (Rect{10, 10, 1, 1}));
}

}  // namespace

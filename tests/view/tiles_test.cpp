/*
 * Checks the tiles of the well pixel by pixel: how they are built, drawn, erased and blinked, how
 * bridges and closed edges join or part neighbouring cells, and how a found group flashes and
 * fades. The fixtures build on one another: TilesTest prepares the tile set and a clear screen,
 * BridgeTest adds a pair of cells, and GroupPaintTest a well as a finished chain search leaves it.
 * Many tests take a snapshot of the screen and compare every pixel after the call, so that a stray
 * pixel anywhere fails them. Cell (r, c) has its top left pixel at x = 8c, y = 8r.
 */
#include "view/tiles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "record/board.h"
#include "support/game_records.h"
#include "support/host_fixture.h"
#include "support/screen_text.h"

namespace {

class TilesTest : public TimedHostFixture {
 protected:
  void SetUp() override {
    TimedHostFixture::SetUp();
    host.idleSkipsTime = true;
    resetGameSideRecords();
    // The tiles are built on the screen itself, so the screen is cleared only afterwards, and each
    // test starts from black.
    buildTileSet();
    clearScreen();
  }

  // Returns a copy, which later drawing does not change.
  static std::array<std::uint8_t, SCREEN_BYTES> snapshot() { return Screen; }
};

// Tile pixels as rows of characters: '.' 0, 'g' 24 (grey), 'e' 4, 'X' 40, 'n' the colour.
std::vector<std::uint8_t> expandTile(const std::array<const char*, 8>& rows, std::uint8_t n) {
  std::vector<std::uint8_t> pixels;
  for (const char* row : rows) {
    for (int x = 0; x < 8; ++x) {
      switch (row[x]) {
        case 'g':
          pixels.push_back(24);
          break;
        case 'e':
          pixels.push_back(4);
          break;
        case 'X':
          pixels.push_back(40);
          break;
        case 'n':
          pixels.push_back(n);
          break;
        default:
          pixels.push_back(0);
      }
    }
  }
  return pixels;
}

// A tile is 8 x 8, but its last row and column are the black gap to the next cell: the frame is 7
// x 7 and the colour inside it 5 x 5.
constexpr std::array<const char*, 8> BLOCK_TILE = {"ggggggg.", "gnnnnng.", "gnnnnng.", "gnnnnng.",
                                                   "gnnnnng.", "gnnnnng.", "ggggggg.", "........"};
constexpr std::array<const char*, 8> BOMB_TILE = {"Xe...eX.", "eXe.eXe.", ".eXeXe..", "..eXe...",
                                                  ".eXeXe..", "eXe.eXe.", "Xe...eX.", "........"};
constexpr std::array<const char*, 8> STONE_TILE = {"ggggggg.", "ggggggg.", "ggggggg.", "ggggggg.",
                                                   "ggggggg.", "ggggggg.", "ggggggg.", "........"};
constexpr std::array<const char*, 8> EMPTY_TILE = {"........", "........", "........", "........",
                                                   "........", "........", "........", "........"};

TEST_F(TilesTest, EveryTileHasItsExactPixels) {
  for (int code = 0; code < 18; ++code) {
    SCOPED_TRACE(code);
    const Image& tile = TileSet[static_cast<std::size_t>(code)];
    // The width is in bits: 8 pixels of 8 bits each.
    EXPECT_EQ(tile.widthBits, 64);
    EXPECT_EQ(tile.height, 8);
    const auto& rows = code == 0       ? EMPTY_TILE
                       : code == BOMB  ? BOMB_TILE
                       : code == STONE ? STONE_TILE
                                       : BLOCK_TILE;
    EXPECT_EQ(tile.pixels, expandTile(rows, static_cast<std::uint8_t>(code)));
  }
}

TEST_F(TilesTest, TilesAreBuiltFromTheScreenCorner) {
  // Whatever was on the screen before the mode was set must not get into a tile.
  fillBox(0, 0, 319, 199, 99);
  setGraphicsMode();
  buildTileSet();
  EXPECT_EQ(TileSet[0].pixels, expandTile(EMPTY_TILE, 0));
  EXPECT_EQ(TileSet[STONE].pixels, expandTile(STONE_TILE, 0));
}

TEST_F(TilesTest, CellsAreDrawnAtTheirPlaceAndReadBackByTheirInterior) {
  for (std::int16_t code = 1; code <= 15; ++code) {
    // Spreads the codes over the well: code 1 goes to row 6, code 15 to row 20.
    const std::int16_t r = static_cast<std::int16_t>(code + 5);
    const std::int16_t c = static_cast<std::int16_t>(code % WELL_COLUMNS);
    drawCell(r, c, code);
    // Two pixels in from the corner lies inside the frame, where the colour equals the code; the
    // frame itself is the same grey for all of these codes and could not tell them apart.
    EXPECT_EQ(readPixel(static_cast<std::int16_t>(8 * c + 2), static_cast<std::int16_t>(8 * r + 2)),
              code);
    EXPECT_EQ(pixel(8 * c, 8 * r), 24);
    EXPECT_EQ(pixel(8 * c + 7, 8 * r + 3), 0);
  }
  drawCell(20, 10, STONE);
  eraseCell(20, 10);
  for (int y = 160; y < 168; ++y) {
    for (int x = 80; x < 88; ++x) EXPECT_EQ(pixel(x, y), 0) << x << "," << y;
  }
}

TEST_F(TilesTest, BlankCellClearsOnlyItsSquare) {
  for (std::int16_t c = 3; c <= 5; ++c) drawCell(4, c, 7);
  blankCell(4, 4);
  for (int y = 32; y < 40; ++y) {
    for (int x = 32; x < 40; ++x) EXPECT_EQ(pixel(x, y), 0);
  }
  // The nearest pixels on either side: x = 30 is the right frame of column 3, x = 40 the left
  // frame of column 5.
  EXPECT_EQ(pixel(8 * 3 + 6, 34), 24);
  EXPECT_EQ(pixel(8 * 5, 34), 24);
}

// A blink acts as a toggle. Only over a blank cell does the first one show the tile's true
// colours, which is why the block is blanked before it.
TEST_F(TilesTest, BlinkingShowsTheTileOnABlankCellAndTheSecondBlinkRemovesIt) {
  drawCell(9, 2, 3);
  blankCell(9, 2);
  blinkCell(9, 2, BOMB);
  EXPECT_EQ(captureImage(16, 72, 23, 79).pixels, TileSet[BOMB].pixels);
  blinkCell(9, 2, BOMB);
  EXPECT_EQ(captureImage(16, 72, 23, 79).pixels, TileSet[EMPTY].pixels);
}

TEST_F(TilesTest, SeedEdgeOpensTheLeftBorderOverFivePixels) {
  drawCell(6, 0, 9);
  markSeedEdge(6, 9);
  for (int y = 48; y < 56; ++y) {
    // The cell covers pixel rows 48 to 55: the frame's corners at 48 and 54 stay grey, the five
    // between take the block's colour, and 55 is the gap.
    const int expected = y == 48 || y == 54 ? 24 : y == 55 ? 0 : 9;
    EXPECT_EQ(pixel(0, y), expected) << y;
  }
}

// One side of a cell as a test case; dr and dc lead from the cell to its neighbour on that side.
struct Neighbours {
  Side side;
  std::int16_t dr, dc;
  // Pixels across the join, relative to the first cell: the bar's three middle
  // ones are along 'along', the join runs from 'from' to 'to' across.
  bool horizontal;
};

class BridgeTest : public TilesTest, public ::testing::WithParamInterface<Neighbours> {
 protected:
  // Cell (r, c) in colour 6 and its neighbour on the tested side as `neighbour`.
  void drawPair(std::int16_t neighbour) {
    drawCell(r, c, 6);
    drawCell(r2, c2, neighbour);
  }

  // Members are initialised in the order of their declaration, so n, r and c must stand before r2
  // and c2, which are worked out from them.
  const Neighbours n = GetParam();
  const std::int16_t r = 10, c = 5;
  const std::int16_t r2 = static_cast<std::int16_t>(r + n.dr);
  const std::int16_t c2 = static_cast<std::int16_t>(c + n.dc);
};

// The pixel at 'across' (offset from the first cell across the join) and 'along'
// (offset along the facing borders).
std::uint8_t joinPixel(const Neighbours& n, int x0, int y0, int across, int along) {
  return n.horizontal ? pixel(x0 + across, y0 + along) : pixel(x0 + along, y0 + across);
}

TEST_P(BridgeTest, JoinsSameColouredNeighboursInsideOneGreyOutline) {
  drawPair(6);
  drawBridge(r, c, n.side, 6);
  // The join from the first cell's facing border to the neighbour's facing border.
  const bool forward = n.side == SIDE_RIGHT || n.side == SIDE_DOWN;
  // A join is three pixels across: border, gap, border. To the right or down these are offsets 6,
  // 7 and 8 from the first cell; to the left or up they are -2, -1 and 0, where -2 is the
  // neighbour's border.
  const int first = forward ? 6 : -2;
  const int x0 = 8 * c, y0 = 8 * r;
  for (int across = first; across <= first + 2; ++across) {
    SCOPED_TRACE(across);
    for (int along = 2; along <= 4; ++along) EXPECT_EQ(joinPixel(n, x0, y0, across, along), 6);
    EXPECT_EQ(joinPixel(n, x0, y0, across, 1), 24);
    EXPECT_EQ(joinPixel(n, x0, y0, across, 5), 24);
    // The bar with its grey edges spans offsets 1 to 5 along the border. Offset 0 lies outside it,
    // so the two frames keep their grey corners there and the gap between them stays black.
    EXPECT_EQ(joinPixel(n, x0, y0, across, 0), across == first + 1 ? 0 : 24);
  }
}

TEST_P(BridgeTest, ClosedEdgesOnBothCellsUndoABridgeCompletely) {
  drawPair(6);
  const auto clean = snapshot();
  drawBridge(r, c, n.side, 6);
  // Indexed by the side itself, so the entries must follow the order left, right, up, down.
  static constexpr Side OPPOSITE[4] = {SIDE_RIGHT, SIDE_LEFT, SIDE_DOWN, SIDE_UP};
  drawClosedEdge(r, c, n.side);
  // The second edge is needed because the first never touches the neighbour's own border, which
  // the bridge has painted too.
  drawClosedEdge(r2, c2, OPPOSITE[n.side]);
  EXPECT_EQ(snapshot(), clean);
}

TEST_P(BridgeTest, ClosedEdgeNeverDrawsInsideTheNeighboursSquare) {
  drawPair(STONE);
  const auto clean = snapshot();
  // A bridge left over from an earlier search, then this search's closed edge.
  drawBridge(r, c, n.side, 6);
  const auto bridged = snapshot();
  drawClosedEdge(r, c, n.side);
  const auto now = snapshot();
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The neighbour's square is its 7 x 7 frame without the gap. For the right side, x = 46 and
      // the gap at 47 must be as before the bridge, while x = 48 keeps what the bridge painted.
      const bool neighbour = x >= 8 * c2 && x < 8 * c2 + 7 && y >= 8 * r2 && y < 8 * r2 + 7;
      const std::size_t i = static_cast<std::size_t>(320 * y + x);
      EXPECT_EQ(now[i], neighbour ? bridged[i] : clean[i]) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, BridgeTest,
                         ::testing::Values(Neighbours{SIDE_LEFT, 0, -1, true},
                                           Neighbours{SIDE_RIGHT, 0, 1, true},
                                           Neighbours{SIDE_UP, -1, 0, false},
                                           Neighbours{SIDE_DOWN, 1, 0, false}));

// Two groups of colour 5 on rows 3 and 5 (the upper one with a block on row 2),
// kept apart by a row of colour 9, drawn as the chain search leaves them.
class GroupPaintTest : public TilesTest {
 protected:
  void SetUp() override {
    TilesTest::SetUp();
    for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
      drawCell(3, c, 5);
      drawCell(4, c, 9);
      drawCell(5, c, 5);
    }
    drawCell(2, 4, 5);
    searchRow(3);
    searchRow(5);
    // The join between the block on row 2 and the row below is drawn from both cells, as searchRow
    // does for the joins along a row.
    drawBridge(3, 4, SIDE_UP, 5);
    drawBridge(2, 4, SIDE_DOWN, 5);
    drawClosedEdge(2, 4, SIDE_LEFT);
    drawClosedEdge(2, 4, SIDE_RIGHT);
    drawClosedEdge(2, 4, SIDE_UP);
    // Taken last, so that it holds the joined groups that the paint tests compare with.
    before = snapshot();
  }

  static void searchRow(std::int16_t r) {
    markSeedEdge(r, 5);
    for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
      if (c > 0) drawBridge(r, c, SIDE_LEFT, 5);
      if (c < WELL_COLUMNS - 1) drawBridge(r, c, SIDE_RIGHT, 5);
      // Cell (3, 4) has its neighbour of the same colour above, so its upper side is left for the
      // bridge that SetUp draws.
      if (r != 3 || c != 4) drawClosedEdge(r, c, SIDE_UP);
      drawClosedEdge(r, c, SIDE_DOWN);
    }
  }

  // The upper group lies in pixel rows 16 ... 31.
  static bool inUpperGroupRows(int y) { return y >= 16 && y < 32; }

  std::array<std::uint8_t, SCREEN_BYTES> before{};
};

TEST_F(GroupPaintTest, FlashRecoloursOnlyTheInteriorsOfTheOneGroup) {
  flashGroup(3);
  int painted = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t was = before[static_cast<std::size_t>(320 * y + x)];
      // The group on row 5 has colour 5 as well, so the colour alone does not tell them apart; the
      // pixel rows do.
      const bool interior = inUpperGroupRows(y) && was == 5;
      EXPECT_EQ(pixel(x, y), interior ? 40 : was) << x << "," << y;
      painted += interior;
    }
  }
  // Twelve 5x5 interiors, the bars between them and the opened seed edge.
  EXPECT_GT(painted, 12 * 25);
}

TEST_F(GroupPaintTest, FadeLeavesEveryPixelOfTheGroupBlack) {
  flashGroup(3);
  fadeGroup(3);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t was = before[static_cast<std::size_t>(320 * y + x)];
      // The whole width may be expected black, since beside the group these pixel rows were black
      // already.
      EXPECT_EQ(pixel(x, y), inUpperGroupRows(y) ? 0 : was) << x << "," << y;
    }
  }
}

TEST_F(GroupPaintTest, EachPaintStaysOnScreenForOneFrame) {
  std::vector<int> shown;
  // Pixel (82, 26) is inside the cell at row 3, column 10, the far end of the row from the seed
  // edge. The hook notes its colour each time virtual time moves.
  host.onTimeMoved = [&] { shown.push_back(pixel(82, 26)); };
  flashGroup(3);
  fadeGroup(3);
  // Five paints of the flash, 44 down to 40, then ten of the fade, 24 down to 16 and black. A
  // paint held for two frames would appear twice, and one that was never held would be absent.
  EXPECT_EQ(shown, (std::vector<int>{44, 43, 42, 41, 40, 24, 23, 22, 21, 20, 19, 18, 17, 16, 0}));
}

}  // namespace

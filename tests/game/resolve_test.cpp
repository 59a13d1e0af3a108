#include "game/resolve.h"

#include <string>
#include <vector>

#include "record/board.h"
#include "support/game_records.h"
#include "support/host_fixture.h"
#include "support/screen_text.h"
#include "view/status.h"
#include "view/tiles.h"

namespace {

// A board written as 21 rows of 11 characters: "." empty, "1" ... "9" colours,
// "B" bomb, "S" stone.
using Rows = std::vector<std::string>;

// Pads rows given from the bottom of the well with empty rows above them.
Rows bottom(const Rows& lowest) {
  Rows rows(static_cast<std::size_t>(WELL_ROWS - static_cast<int>(lowest.size())),
            std::string(WELL_COLUMNS, '.'));
  rows.insert(rows.end(), lowest.begin(), lowest.end());
  return rows;
}

CellCode codeOf(char c) {
  if (c == 'B') return BOMB;
  if (c == 'S') return STONE;
  if (c == '.') return EMPTY;
  return static_cast<CellCode>(c - '0');
}

char charOf(CellCode code) {
  if (code == BOMB) return 'B';
  if (code == STONE) return 'S';
  if (code == EMPTY) return '.';
  return static_cast<char>('0' + code);
}

Rows boardRows() {
  Rows rows;
  for (int r = 0; r < WELL_ROWS; ++r) {
    std::string row;
    for (int c = 0; c < WELL_COLUMNS; ++c) row += charOf(Board(r, c));
    rows.push_back(row);
  }
  return rows;
}

// The colour at pixel (2, 2) of each cell's tile.
int interiorOf(CellCode code) {
  if (code == BOMB) return 40;
  if (code == STONE) return 24;
  return code;
}

class ResolveTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    resetGameSideRecords();
    buildTileSet();
    fillBox(0, 0, 87, 167, 0);
  }

  // The board is laid on screen as well, since the paints follow the drawn tiles.
  void lay(const Rows& rows) {
    for (std::int16_t r = 0; r < WELL_ROWS; ++r) {
      for (std::int16_t c = 0; c < WELL_COLUMNS; ++c) {
        const CellCode code =
            codeOf(rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
        Board(r, c) = code;
        if (code != EMPTY) drawCell(r, c, code);
      }
    }
  }

  void play(std::int16_t colourCount, std::int16_t blocksLeft, std::int16_t score) {
    GameState.playing = 1;
    GameState.colourCount = colourCount;
    GameState.blocksLeft = blocksLeft;
    GameState.score = score;
  }

  // Every cell on screen shows what the board holds.
  void expectScreenShowsBoard() {
    for (int r = 0; r < WELL_ROWS; ++r) {
      for (int c = 0; c < WELL_COLUMNS; ++c) {
        EXPECT_EQ(pixel(8 * c + 2, 8 * r + 2), interiorOf(Board(r, c)))
            << "cell (" << r << ", " << c << ")";
      }
    }
  }
};

struct ChainCase {
  const char* name;
  Rows before;
  std::int16_t playing;
  std::int16_t blocksLeft;
  Rows after;
  std::int16_t score;
  std::int16_t blocksLeftAfter;
  std::int16_t colourCountAfter;
};

class ChainTest : public ResolveTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainTest, ChainRuleClearsGroupsThatSpanTheWell) {
  const ChainCase& c = GetParam();
  lay(bottom(c.before));
  play(2, c.blocksLeft, 0);
  GameState.playing = c.playing;
  resolveBoard();
  EXPECT_EQ(boardRows(), bottom(c.after));
  EXPECT_EQ(GameState.score, c.score);
  EXPECT_EQ(GameState.blocksLeft, c.blocksLeftAfter);
  EXPECT_EQ(GameState.colourCount, c.colourCountAfter);
  EXPECT_EQ(GameState.gameOver, 0);
  expectScreenShowsBoard();
  for (int i = 0; i < WELL_ROWS * WELL_COLUMNS; ++i) {
    EXPECT_EQ(GroupLabels.cells[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(ReachMarks.cells[static_cast<std::size_t>(i)], 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ChainTest,
    ::testing::Values(
        ChainCase{"ARowSpanningTheWell", {"11111111111"}, 1, 100, {}, 44, 89, 2},
        ChainCase{"AttractModeClearsButScoresNothing", {"11111111111"}, 0, 100, {}, 0, 100, 2},
        ChainCase{"AGroupAtTheLeftWallOnly", {"11111111112"}, 1, 100, {"11111111112"}, 0, 100, 2},
        ChainCase{"AGroupAtTheRightWallOnly", {"21111111111"}, 1, 100, {"21111111111"}, 0, 100, 2},
        ChainCase{"StonesNeverJoinAGroup", {"SSSSSSSSSSS"}, 1, 100, {"SSSSSSSSSSS"}, 0, 100, 2},
        // One group reaching the right wall in two rows is cleared and scored once.
        ChainCase{"OneGroupTouchingBothWallsInTwoRows",
                  {"11111111111", "11111111111"},
                  1,
                  100,
                  {},
                  88,
                  78,
                  2},
        // The upper group (12 blocks) goes first at 2 x 2, the lower at 3 x 2.
        ChainCase{"TwoGroupsInOnePass",
                  {"1..........", "11111111111", "22222222222"},
                  1,
                  100,
                  {},
                  12 * 4 + 11 * 6,
                  77,
                  2},
        // The 2s join across the well only after the 1s are gone and they fall.
        ChainCase{"AGroupFormedByFallingBlocksContinuesTheCount",
                  {".....2.....", "22222122222", "11111111111"},
                  1,
                  100,
                  {},
                  12 * 4 + 11 * 6,
                  77,
                  2},
        // Five blocks at 2 x 2, then the level rises and six more score 2 x 3.
        ChainCase{"ALevelUpInsideOneGroup", {"11111111111"}, 1, 5, {}, 5 * 4 + 6 * 6, 144, 3},
        ChainCase{"GravityMovesStacksStonesAndBombs",
                  {"...1...B...", "...2.......", "...S.......", "...........", "...........",
                   "..........."},
                  1,
                  100,
                  {"...1.......", "...2.......", "...S...B..."},
                  0,
                  100,
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolveTest, ClearedGroupPlaysItsTuneThreeTimesAndLeavesBlack) {
  lay(bottom({"33333333333"}));
  play(2, 100, 0);
  resolveBoard();
  // Three chain tunes, each awaited until its 15th note starts: 264 ticks.
  EXPECT_GE(host.handledTicks(), 264);
  for (int y = 0; y < 168; ++y) {
    for (int x = 0; x < 88; ++x) ASSERT_EQ(pixel(x, y), 0) << x << ", " << y;
  }
}

TEST_F(ResolveTest, GroupThatDoesNotSpanKeepsItsBridges) {
  lay(bottom({"11111111112"}));
  play(2, 100, 0);
  resolveBoard();
  const int y = 8 * 20;
  // The seed cell opens towards the left wall.
  for (int dy = 1; dy <= 5; ++dy) EXPECT_EQ(pixel(0, y + dy), 1);
  // A bar across the gap between (20, 0) and (20, 1), framed in grey.
  for (int x = 6; x <= 8; ++x) {
    EXPECT_EQ(pixel(x, y + 1), 24);
    for (int dy = 2; dy <= 4; ++dy) EXPECT_EQ(pixel(x, y + dy), 1);
    EXPECT_EQ(pixel(x, y + 5), 24);
  }
  // The edge towards the other colour in column 10 stays closed.
  for (int dy = 1; dy <= 5; ++dy) EXPECT_EQ(pixel(8 * 9 + 7, y + dy), 0);
  EXPECT_EQ(pixel(8 * 9 + 6, y + 3), 24);
}

struct BombCase {
  const char* name;
  Rows before;
  std::int16_t playing;
  Rows after;
  std::int16_t score;
};

// A full attract board where no two neighbours share a colour.
Rows checkerboard() {
  Rows rows;
  for (int r = 0; r < WELL_ROWS; ++r) rows.push_back(r % 2 ? "21212121212" : "12121212121");
  return rows;
}

// A bomb in the top row, on a stack of one colour that reaches the floor.
Rows onStack() {
  Rows rows(WELL_ROWS, "...1.......");
  rows[0] = "...B.......";
  rows[WELL_ROWS - 1] = "2..1.......";
  return rows;
}

class BombTest : public ResolveTest, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombTest, BombRemovesEveryBlockOfTheCodeBelowIt) {
  const BombCase& c = GetParam();
  lay(bottom(c.before));
  play(2, 100, 0);
  GameState.playing = c.playing;
  GameState.pieceColour = BOMB;
  const std::int64_t ticksBefore = host.handledTicks();
  resolveBoard();
  EXPECT_EQ(boardRows(), bottom(c.after));
  EXPECT_EQ(GameState.score, c.score);
  EXPECT_EQ(GameState.blocksLeft, 100);
  EXPECT_EQ(GameState.colourCount, 2);
  EXPECT_EQ(GameState.gameOver, 0);
  expectScreenShowsBoard();
  // Six bomb tunes of 96 ticks, the last awaited all but its final note.
  EXPECT_GT(host.handledTicks() - ticksBefore, 5 * 96);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BombTest,
    ::testing::Values(
        BombCase{"OnAColour", {".B.........", "12121S..2.."}, 1, {"1.1.1S....."}, 6},
        BombCase{"OnAColourInAttractMode", {".B.........", "12121S..2.."}, 0, {"1.1.1S....."}, 6},
        BombCase{"OnAStone", {"B..........", "S1S1S...S.."}, 1, {".1.1......."}, 8},
        BombCase{"OnTheBottomRow", {"1....B....2"}, 1, {"1.........2"}, 0},
        // After a game that ended with a bomb in flight: no bomb lies in the well.
        BombCase{"WithNoBombInAFullAttractBoard", checkerboard(), 0, checkerboard(), 0},
        // The bomb is gone before the top row is tested, so the game goes on.
        BombCase{"InTheTopRow", onStack(), 1, {"2.........."}, 20 * 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolveTest, BlockInTopRowEndsGameBeforeAnySettling) {
  Rows rows = bottom({"11111111111"});
  rows[0][3] = '2';
  lay(rows);
  play(2, 100, 0);
  resolveBoard();
  EXPECT_EQ(GameState.gameOver, 1);
  EXPECT_EQ(boardRows(), rows);
  EXPECT_EQ(GameState.score, 0);
  // The status lines are still drawn (text row 23, pixel rows 176 ... 183).
  bool statusDrawn = false;
  for (int y = 176; y < 184; ++y) {
    for (int x = 0; x < 64; ++x) statusDrawn = statusDrawn || pixel(x, y) != 0;
  }
  EXPECT_TRUE(statusDrawn);
}

TEST_F(ResolveTest, BlockInTopRowOfAttractBoardSettles) {
  Rows rows = bottom({"11111111111"});
  rows[0][3] = '2';
  lay(rows);
  resolveBoard();
  EXPECT_EQ(GameState.gameOver, 0);
  EXPECT_EQ(boardRows(), bottom({"...2......."}));
}

TEST_F(ResolveTest, ScoreWrapsToNegative) {
  lay(bottom({"11111111111"}));
  play(2, 100, 32760);
  resolveBoard();
  EXPECT_EQ(GameState.score, static_cast<std::int16_t>(32760 + 44 - 65536));
}

}  // namespace

#include "game/falling.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/shapes.h"
#include "record/board.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/game_records.h"
#include "support/host_start.h"
#include "support/screen_text.h"
#include "support/timed_host.h"
#include "view/status.h"
#include "view/tiles.h"

namespace {

using Cell = std::pair<int, int>;  // (row, column)
using Cells = std::set<Cell>;

constexpr platform::Keystroke ESCAPE{27, 1};

bool shown(int r, int c) {
  return pixel(8 * c + 2, 8 * r + 2) != 0;
}

Cells shownCells(int lastRow = WELL_ROWS - 1) {
  Cells cells;
  for (int r = 0; r <= lastRow; ++r) {
    for (int c = 0; c < WELL_COLUMNS; ++c) {
      if (shown(r, c)) cells.insert({r, c});
    }
  }
  return cells;
}

Cells boardCells(CellCode code) {
  Cells cells;
  for (int r = 0; r < WELL_ROWS; ++r) {
    for (int c = 0; c < WELL_COLUMNS; ++c) {
      if (Board(r, c) == code) cells.insert({r, c});
    }
  }
  return cells;
}

// The cells of the board that hold a colour: where the pieces were written.
Cells colouredCells() {
  Cells cells;
  for (int r = 0; r < WELL_ROWS; ++r) {
    for (int c = 0; c < WELL_COLUMNS; ++c) {
      if (Board(r, c) != EMPTY && Board(r, c) != STONE) cells.insert({r, c});
    }
  }
  return cells;
}

int blocksOnBoard() {
  int count = 0;
  for (auto code : Board.cells) count += code != EMPTY;
  return count;
}

// The cells of a piece whose frame has its top-left corner at (row, column).
Cells pieceCells(int type, int rotation, int row, int column) {
  Cells cells;
  for (int i = 0; i < 4; ++i) {
    cells.insert({row + PieceShapeTable.shapeY[type][rotation][i],
                  column + PieceShapeTable.shapeX[type][rotation][i]});
  }
  return cells;
}

// The same piece resting on the floor of the empty well below its spawn place.
Cells restingCells(int type, int rotation) {
  int lowest = 0;
  for (int i = 0; i < 4; ++i)
    lowest = std::max<int>(lowest, PieceShapeTable.shapeY[type][rotation][i]);
  return pieceCells(type, rotation, WELL_ROWS - 1 - lowest, SPAWN_COLUMN);
}

Cells column(int c, int fromRow, int toRow) {
  Cells cells;
  for (int r = fromRow; r <= toRow; ++r) cells.insert({r, c});
  return cells;
}

Cells row(int r, int fromColumn, int toColumn) {
  Cells cells;
  for (int c = fromColumn; c <= toColumn; ++c) cells.insert({r, c});
  return cells;
}

// A roll as the game makes one: the integer part of u times k.
int rollOf(float u, int k) {
  return static_cast<int>(u * static_cast<float>(k));
}

constexpr int RARE = 75 - 3 * 2;  // the rare roll's range at the first level

// A game on a timed host that runs a script as time passes: each step waits
// for its condition, then acts (types keys, looks at the screen, lays blocks).
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { startHost(platform::DEFAULT_START_SECONDS); }
  void TearDown() override { stopHost(); }

  void startHost(double seconds) {
    host = std::make_unique<TimedHost>(seconds);
    host->onTimeMoved = [this] {
      while (!steps.empty() && steps.front().ready()) {
        const auto act = std::move(steps.front().act);
        steps.pop_front();
        act();
      }
    };
    startServicesOn(*host);
    resetGameSideRecords();
    buildTileSet();
    clearScreen();
    buildPieceShapes();
    GameState.playing = 1;
  }
  void stopHost() {
    host->onTimeMoved = nullptr;
    stopServices();
    steps.clear();
    host.reset();
  }

  // Sets the generator so that its next draws are ones the wish accepts.
  std::vector<float> seedFor(int draws,
                             const std::function<bool(const std::vector<float>&)>& wish) {
    for (std::uint32_t seed = 0; seed < (1u << 24); ++seed) {
      randomSeed = seed;
      std::vector<float> u(static_cast<std::size_t>(draws));
      for (float& x : u) x = randomUnit();
      if (wish(u)) {
        randomSeed = seed;
        return u;
      }
    }
    ADD_FAILURE() << "no seed found";
    return {};
  }
  // The first piece of the game will be of this type.
  void firstPieceType(int type) {
    seedFor(2, [type](const std::vector<float>& u) { return rollOf(u[0], 7) == type; });
  }

  void type(const std::string& keys) {
    for (char c : keys) host->keys().push({static_cast<std::uint8_t>(c), 0});
  }
  void when(std::function<bool()> ready, std::function<void()> act) {
    steps.push_back({std::move(ready), std::move(act)});
  }
  void when(std::function<bool()> ready, const std::string& keys) {
    when(std::move(ready), [this, keys] { type(keys); });
  }
  void escapeWhen(std::function<bool()> ready) {
    when(std::move(ready), [this] { host->keys().push(ESCAPE); });
  }
  static std::function<bool()> always() {
    return [] { return true; };
  }
  std::function<bool()> after(double seconds) {
    return [this, seconds] { return host->elapsedMicroseconds() >= seconds * 1e6; };
  }
  static std::function<bool()> landed(int blocks) {
    return [blocks] { return blocksOnBoard() >= blocks; };
  }
  static std::function<bool()> isShown(int r, int c) {
    return [r, c] { return shown(r, c); };
  }
  // A piece shows at the top of the well, as the next one does once drawn.
  static std::function<bool()> nextPieceShown() {
    return [] { return !shownCells(3).empty(); };
  }
  std::function<bool()> keysTaken() {
    return [this] { return host->keys().empty(); };
  }

  // A game that does not end by the host's deadline is ended by its quit request.
  void play() { EXPECT_NO_THROW(runGame()) << "the game did not end"; }

  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::deque<Step> steps;
  std::unique_ptr<TimedHost> host;
};

struct MoveCase {
  const char* name;
  Cells stones;       // laid as the game starts
  std::string typed;  // keys typed before the game
  int lateKeyRow;     // when >= 0: "5" once the lying I shows at (lateKeyRow, 4)
  Cells landedAt;     // where the I is written
};

// The blocks under columns 4 ... 7 from row 3 down.
Cells floorFromRow3() {
  Cells floor;
  for (int c = 4; c <= 7; ++c) {
    for (const Cell& cell : column(c, 3, 20)) floor.insert(cell);
  }
  return floor;
}

class MoveTest : public GameTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesAndTurnsStopAtWallsAndBlocks) {
  const MoveCase& c = GetParam();
  firstPieceType(0);
  when(always(), [&c] {
    for (const auto& [r, col] : c.stones) Board(r, col) = STONE;
  });
  type(c.typed);
  if (c.lateKeyRow >= 0) when(isShown(c.lateKeyRow, 4), "5");
  escapeWhen(landed(static_cast<int>(c.stones.size()) + 4));
  play();
  EXPECT_EQ(boardCells(STONE), c.stones);
  EXPECT_EQ(colouredCells(), c.landedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, MoveTest,
    ::testing::Values(
        MoveCase{"ATurnStandsTheIUp", {}, "5 ", -1, column(5, 17, 20)},
        MoveCase{"OtherKeysAreTakenAndIgnored", {}, "x5x ", -1, column(5, 17, 20)},
        MoveCase{"TheStandingIStopsWithItsCellsInColumn0", {}, "54444444 ", -1, column(0, 17, 20)},
        MoveCase{"TheStandingIStopsAtTheRightWall", {}, "56666666 ", -1, column(10, 17, 20)},
        MoveCase{"TheLyingIStopsAtTheLeftWall", {}, "4444444 ", -1, row(20, 0, 3)},
        MoveCase{"TheLyingIStopsAtTheRightWall", {}, "666666 ", -1, row(20, 7, 10)},
        MoveCase{"TheStandingIInColumn10CannotTurn", {}, "5666665 ", -1, column(10, 17, 20)},
        MoveCase{"TheStandingIInColumn9CannotTurn", {}, "566665 ", -1, column(9, 17, 20)},
        MoveCase{"TheStandingIInColumn8Turns", {}, "56665 ", -1, row(20, 7, 10)},
        MoveCase{"TheStandingIInColumn0CannotTurn", {}, "5444445 ", -1, column(0, 17, 20)},
        MoveCase{"TheLyingIOnRow20CannotTurn", {}, "", 20, row(20, 4, 7)},
        MoveCase{"AMoveOntoABlockIsRefused", column(3, 1, 20), "4 ", -1, row(20, 4, 7)},
        MoveCase{"ATurnOntoABlockIsRefused", floorFromRow3(), "5 ", -1, row(2, 4, 7)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, BombMovesUpToEitherWall) {
  // The second piece is a bomb: type, colour, stone roll, then the bomb roll hits.
  seedFor(6, [](const std::vector<float>& u) { return rollOf(u[5], RARE) == 5; });
  type(" ");
  Cells atLeft;
  Cells atRight;
  when(landed(4), "4444444");
  when(keysTaken(), [&] { atLeft = shownCells(10); });
  when(always(), "66666666666");
  when(keysTaken(), [&] { atRight = shownCells(10); });
  escapeWhen(always());
  play();
  ASSERT_EQ(atLeft.size(), 1u);
  EXPECT_EQ(atLeft.begin()->second, 0);
  ASSERT_EQ(atRight.size(), 1u);
  EXPECT_EQ(atRight.begin()->second, 10);
  EXPECT_EQ(GameState.pieceColour, BOMB);
}

struct DropCase {
  const char* name;
  int dropFromRow;  // the row the lying I shows on when space is pressed
  std::int16_t score;
};

class DropTest : public GameTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, HardDropScoresEachStepIncludingTheLanding) {
  const DropCase& c = GetParam();
  firstPieceType(0);
  when(isShown(c.dropFromRow, 4), " ");
  escapeWhen(landed(4));
  play();
  EXPECT_EQ(GameState.score, c.score);
  EXPECT_EQ(colouredCells(), row(20, 4, 7));
}

INSTANTIATE_TEST_SUITE_P(Drops, DropTest,
                         ::testing::Values(DropCase{"OverFiveFreeRows", 15, 6 * 2},
                                           DropCase{"OverAPieceThatCannotFall", 20, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DrawCase {
  const char* name;
  CellCode stone;  // whether the stone roll hits: STONE, else EMPTY
  CellCode bomb;   // whether the bomb roll hits: BOMB, else EMPTY
};

// The six draws of a game's first two pieces, in their order: type, colour;
// then after the landing type, colour, stone, bomb.
class DrawTest : public GameTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, RandomDrawsComeInTheirOrder) {
  const DrawCase& c = GetParam();
  const auto u = seedFor(6, [&c](const std::vector<float>& u) {
    return (rollOf(u[4], RARE) == 5) == (c.stone == STONE) &&
           (rollOf(u[5], RARE) == 5) == (c.bomb == BOMB) && rollOf(u[1], 2) != rollOf(u[3], 2);
  });
  const int firstType = rollOf(u[0], 7);
  const auto firstColour = static_cast<CellCode>(rollOf(u[1], 2) + 1);
  int secondType = rollOf(u[2], 7);
  auto secondColour = static_cast<CellCode>(rollOf(u[3], 2) + 1);
  if (c.stone == STONE) secondColour = STONE;
  if (c.bomb == BOMB) {
    secondType = BOMB_SHAPE;
    secondColour = BOMB;
  }
  type(" ");
  Cells firstLanded;
  Cells secondShown;
  when(landed(4), [&] { firstLanded = boardCells(firstColour); });
  when(nextPieceShown(), [&] { secondShown = shownCells(3); });
  escapeWhen(always());
  play();
  EXPECT_EQ(firstLanded, restingCells(firstType, 0));
  EXPECT_EQ(secondShown, pieceCells(secondType, 0, 0, SPAWN_COLUMN));
  EXPECT_EQ(GameState.pieceColour, secondColour);
}

INSTANTIATE_TEST_SUITE_P(Draws, DrawTest,
                         ::testing::Values(DrawCase{"AnOrdinaryPiece", EMPTY, EMPTY},
                                           DrawCase{"AStonePiece", STONE, EMPTY},
                                           DrawCase{"ABombWhichWinsOverTheStone", STONE, BOMB}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, NextPieceKeepsTheRotationOfTheLandedOne) {
  // Then a T, J or L, whose rotations all differ, in the other colour.
  const auto u = seedFor(6, [](const std::vector<float>& u) {
    const int second = rollOf(u[2], 7);
    return (second == 1 || second == 4 || second == 5) && rollOf(u[1], 2) != rollOf(u[3], 2) &&
           rollOf(u[4], RARE) != 5 && rollOf(u[5], RARE) != 5;
  });
  const int secondType = rollOf(u[2], 7);
  const auto secondColour = static_cast<CellCode>(rollOf(u[3], 2) + 1);
  type("5 ");
  Cells secondShown;
  when(landed(4), [] {});
  when(nextPieceShown(), [&] { secondShown = shownCells(3); });
  escapeWhen(always());
  play();
  EXPECT_EQ(GameState.pieceColour, secondColour);
  EXPECT_EQ(secondShown, pieceCells(secondType, 1, 0, SPAWN_COLUMN));
}

TEST_F(GameTest, KeyReadInTheLandingPassMovesTheNewPiece) {
  const auto u = seedFor(6, [](const std::vector<float>& u) {
    return rollOf(u[4], RARE) != 5 && rollOf(u[5], RARE) != 5;
  });
  const int secondType = rollOf(u[2], 7);
  type(" ");
  // Typed while the landed piece is resolved, so read in the same pass.
  when(landed(4), "6");
  Cells secondShown;
  when(nextPieceShown(), [&] { secondShown = shownCells(3); });
  escapeWhen(always());
  play();
  EXPECT_EQ(secondShown, pieceCells(secondType, 0, 0, SPAWN_COLUMN + 1));
}

struct FirstDrawCase {
  const char* name;
  std::string typed;
  Cells firstShown;
};

class FirstDrawTest : public GameTest, public ::testing::WithParamInterface<FirstDrawCase> {};

TEST_P(FirstDrawTest, FirstPieceIsUnseenUntilItFirstMoves) {
  const FirstDrawCase& c = GetParam();
  firstPieceType(0);
  type(c.typed);
  Cells firstShown;
  when([] { return !shownCells().empty(); }, [&] { firstShown = shownCells(); });
  escapeWhen(always());
  play();
  EXPECT_EQ(firstShown, c.firstShown);
}

INSTANTIATE_TEST_SUITE_P(FirstDraws, FirstDrawTest,
                         ::testing::Values(FirstDrawCase{"ItsFirstFall", "", row(2, 4, 7)},
                                           FirstDrawCase{"AMoveToTheRight", "6", row(1, 5, 8)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, PieceThatMovesIsDrawnWhole) {
  // The standing I falling by one row shares three cells with where it was.
  firstPieceType(0);
  type("5");
  Cells shownAfterFall;
  when(isShown(4, 5), [&] { shownAfterFall = shownCells(); });
  escapeWhen(always());
  play();
  EXPECT_EQ(shownAfterFall, column(5, 1, 4));
}

struct SpawnCase {
  const char* name;
  int type;
  bool gameGoesOn;
  Cells landedAt;
};

class SpawnTest : public GameTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnTest, PieceLandingWhereItWasPlacedEndsGameOnlyThroughTopRow) {
  const SpawnCase& c = GetParam();
  firstPieceType(c.type);
  when(always(), [] {
    // The stack fills columns 4 ... 7 up to row 1.
    for (int col = 4; col <= 7; ++col) {
      for (int r = 1; r <= 20; ++r) Board(r, col) = STONE;
    }
  });
  // Between the first landing and the second.
  escapeWhen(after(0.3));
  play();
  EXPECT_EQ(steps.empty(), c.gameGoesOn);
  EXPECT_EQ(colouredCells(), c.landedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Spawns, SpawnTest,
    ::testing::Values(SpawnCase{"ATLeavesRow0Empty", 1, true, {{1, 4}, {1, 5}, {1, 6}, {2, 5}}},
                      SpawnCase{"AnSReachesRow0", 2, false, {{0, 4}, {1, 4}, {1, 5}, {2, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameTest, EscapeEndsGameWithoutWritingThePieceInFlight) {
  firstPieceType(0);
  type(" ");
  escapeWhen(after(1.0));
  play();
  EXPECT_EQ(GameState.gameOver, 1);
  EXPECT_EQ(blocksOnBoard(), 4);
  EXPECT_EQ(colouredCells(), row(20, 4, 7));
  for (int y = 0; y < 168; ++y) {
    for (int x = 0; x < 88; ++x) ASSERT_EQ(pixel(x, y), 0) << x << ", " << y;
  }
  for (int i = 0; i <= 168; ++i) {
    EXPECT_EQ(pixel(88, i), BORDER_COLOUR);
    EXPECT_EQ(pixel(i * 88 / 168, 168), BORDER_COLOUR);
  }
}

TEST_F(GameTest, PieceKeepsFallingAcrossMidnight) {
  stopHost();
  startHost(86399.9);
  firstPieceType(0);
  // Twenty falls of about 0.22 s bring the lying I to the floor.
  escapeWhen(after(6.0));
  play();
  EXPECT_EQ(blocksOnBoard(), 4);
  EXPECT_EQ(colouredCells(), row(20, 4, 7));
}

TEST_F(GameTest, APauseOfTheHostCostsTheFallingPieceOneStep) {
  firstPieceType(0);
  // The lying I in row 3, then five seconds in one poll: the clock went on.
  double pauseEnds = 0;
  when(isShown(3, 4), [&] {
    host->pauseMicroseconds = 5'000'000;
    pauseEnds = static_cast<double>(host->elapsedMicroseconds()) / 1e6 + 5.001;
  });
  // A tenth of a second later, well before its next fall: one row lower, not
  // twenty-odd falls made up at once.
  Cells afterPause;
  when([&] { return pauseEnds > 0 && host->elapsedMicroseconds() >= (pauseEnds + 0.1) * 1e6; },
       [&] {
         afterPause = shownCells();
         host->keys().push(ESCAPE);
       });
  play();
  EXPECT_EQ(afterPause, row(4, 4, 7));
}

TEST_F(GameTest, ColoursPastFifteenStayWithinTheTiles) {
  // Draws 3 ... 5 are the second piece's colour, stone and bomb rolls, made
  // with 20 colours in play; the colour draw is one that would pass 15.
  const auto u = seedFor(6, [](const std::vector<float>& u) {
    return rollOf(u[3], 20) >= 15 && rollOf(u[4], 75 - 3 * 20) != 5 &&
           rollOf(u[5], 75 - 3 * 20) != 5;
  });
  when(always(), [] { GameState.colourCount = 20; });
  type(" ");
  when(landed(4), [] {});
  when(nextPieceShown(), [] {});
  escapeWhen(always());
  play();
  EXPECT_EQ(GameState.pieceColour, rollOf(u[3], 15) + 1);
  EXPECT_EQ(GameState.colourCount, 20);
}

}  // namespace

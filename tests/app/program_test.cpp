/*
 * Runs the whole program on a test host and checks what it draws, which keys it takes and what it
 * leaves in the score file. The fixture puts a score file and a one-colour picture where the
 * program looks for them, and run() hangs a callback on the host for the length of the run. That
 * callback is player and observer at once: it presses keys, reads or changes the game's global
 * records, and in the end presses Escape to finish the run. It is called many times, so flags
 * captured by reference tell it how far the run has come.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "record/board.h"
#include "runtime/programend.h"
#include "scores/highscores.h"
#include "support/files.h"
#include "support/game_records.h"
#include "support/host_fixture.h"
#include "support/screen_text.h"
#include "view/status.h"
#include "view/tiles.h"

namespace {

constexpr std::uint8_t ESCAPE = 27;
constexpr std::uint8_t PICTURE_COLOUR = 77;

class ProgramTest : public TimedHostFixture {
 protected:
  void SetUp() override {
    TimedHostFixture::SetUp();
    host.idleSkipsTime = true;
    resetGameSideRecords();
    // The relative target lies in the scratch directory, which the member below entered before
    // SetUp ran, so the shipped file is never written.
    std::filesystem::copy_file(std::filesystem::path(KELMORAN_SOURCE_DIR) / "data" / "hi.dat",
                               "hi.dat");
    // A plain picture, so that what the program draws over it stands out.
    writeFile("klmoran.bin", std::string("\xFD\x00\xA0\x00\x00\x00\xFA", 7) +
                                 std::string(64000, static_cast<char>(PICTURE_COLOUR)));
  }

  // Runs the program until it ends; every poll calls 'step'.
  int run(std::function<void()> step) {
    host.onTimeMoved = std::move(step);
    try {
      runProgram();
    } catch (const ProgramEnd& end) {
      // The only return is here: a run's status is what finishProgram makes of the ProgramEnd that
      // runProgram throws.
      return finishProgram(end);
    }
  }

  // A cell of 0 fails just as one above 'colours' does: with 2, only 1 and 2 pass.
  static bool boardFullWithin(std::int16_t colours) {
    return std::all_of(Board.cells.begin(), Board.cells.end(),
                       [&](std::int16_t cell) { return cell >= 1 && cell <= colours; });
  }

  ScratchDirectory directory{ScratchDirectory::Enter::YES};
};

TEST_F(ProgramTest, StartsUpOverThePictureWithTheWellBlackedOut) {
  std::array<std::uint8_t, SCREEN_BYTES> atFirstPoll{};
  bool first = true;
  const int status = run([&] {
    if (!first) return;
    first = false;
    // The screen is copied before Escape goes in, as later polls may see it changed.
    atFirstPoll = Screen;
    press(ESCAPE);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(host.displayRestored());
  // The picture replaced the tiles' drawing in the corner; the well and its
  // border lines' places are black.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Both bounds belong to the well: 89 columns by 169 rows, the last black byte at 320 * 168 +
      // 88 = 53848.
      const bool well = x <= 88 && y <= 168;
      ASSERT_EQ(atFirstPoll[static_cast<std::size_t>(320 * y + x)], well ? 0 : PICTURE_COLOUR)
          << x << "," << y;
    }
  }
  EXPECT_EQ(TileSet[5].pixels[2 * 8 + 2], 5);
  EXPECT_EQ(TileSet[STONE].pixels[0], 24);
  // The table was read, and the ticker showed it beside the well.
  EXPECT_EQ(HighScoreTable[0].score, "01000");
  EXPECT_EQ(textAt(18, 14, 13), "Score : 01000");
  // One attract board was laid out, read back and drawn with the status lines.
  EXPECT_EQ(textAt(23, 1, 10), "SCORE : 0 ");
  EXPECT_EQ(pixel(88, 0), 0);
}

TEST_F(ProgramTest, TakesOneKeyPerAttractBoard) {
  press('x');
  press(' ');
  // A leftover score, so that the 0 expected at the game's start proves a reset.
  GameState.score = 999;
  bool xConsumedThenNewBoard = false;
  int games = 0;
  std::int16_t scoreAtGameStart = -1;
  std::int16_t gameOverAfterGame = -1;
  bool inGame = false;
  const int status = run([&] {
    // One key left of the two means 'x' was taken and the space was not, so the board seen here
    // came before any game.
    if (GameState.playing == 0 && host.keys().size() == 1 && !inGame && games == 0) {
      xConsumedThenNewBoard = xConsumedThenNewBoard || boardFullWithin(2);
    }
    if (GameState.playing == 1 && !inGame) {
      inGame = true;
      ++games;
      scoreAtGameStart = GameState.score;
      press(ESCAPE);
    } else if (GameState.playing == 0 && inGame) {
      inGame = false;
      gameOverAfterGame = GameState.gameOver;
      press(ESCAPE);
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(xConsumedThenNewBoard);
  EXPECT_EQ(games, 1);
  EXPECT_EQ(scoreAtGameStart, 0);
  EXPECT_EQ(gameOverAfterGame, 0);
  EXPECT_EQ(readFile("hi.dat"),
            readFile(std::filesystem::path(KELMORAN_SOURCE_DIR) / "data" / "hi.dat"));
}

TEST_F(ProgramTest, AQualifyingGameRewritesTheTable) {
  press(' ');
  bool scored = false;
  bool named = false;
  const int status = run([&] {
    if (GameState.playing == 1 && !scored) {
      scored = true;
      GameState.score = 5000;
      press(ESCAPE);
    } else if (scored && !named && textAt(19, 13, 24) == "High Score - ENTER NAME!") {
      named = true;
      for (char c : std::string("Winner\r")) press(static_cast<std::uint8_t>(c));
    } else if (named && GameState.playing == 0 && host.keys().empty()) {
      press(ESCAPE);
    }
  });
  EXPECT_EQ(status, 0);
  const std::string shipped =
      readFile(std::filesystem::path(KELMORAN_SOURCE_DIR) / "data" / "hi.dat");
  // A record is 29 bytes: 20 of name, then "1 05000" and the line end. The new one goes on top and
  // the first nine shipped ones follow it.
  EXPECT_EQ(readFile("hi.dat"),
            "Winner" + std::string(14, ' ') + "1 05000\r\n" + shipped.substr(0, 9 * 29));
  EXPECT_EQ(GameState.gameOver, 0);
}

// Lays out 'boards' attract boards, one key each, and gives the largest colour seen.
class AttractColoursTest : public ProgramTest {
 protected:
  std::int16_t largestColour(std::int16_t colourCount, int boards) {
    int seen = 0;
    std::int16_t largest = 0;
    run([&] {
      // Changed at the first poll, once the program has set its own 2; a value set before the run
      // would be lost.
      if (seen == 0 && GameState.colourCount == 2) GameState.colourCount = colourCount;
      if (!host.keys().empty()) return;
      // The first poll after a key was taken belongs to the next board, freshly laid out.
      if (seen > 0) {
        EXPECT_TRUE(boardFullWithin(std::min<std::int16_t>(colourCount, 15)));
        largest = std::max(largest, *std::max_element(Board.cells.begin(), Board.cells.end()));
      }
      ++seen;
      // With 5 boards, polls 1 to 5 press 'x' and the sixth presses Escape. The first board is not
      // checked, so exactly 5 are.
      press(seen > boards ? ESCAPE : 'x');
    });
    return largest;
  }
};

TEST_F(AttractColoursTest, BeforeAnyGameBoardsHoldTwoColours) {
  EXPECT_EQ(largestColour(2, 5), 2);
}

TEST_F(AttractColoursTest, AfterALevelFourGameBoardsHoldUpToFiveColours) {
  EXPECT_EQ(largestColour(5, 30), 5);
}

TEST_F(AttractColoursTest, BeyondFifteenColoursBoardsStayWithinTheTiles) {
  // largestColour itself checks the upper bound of 15; this adds that colours above 5 do turn up.
  EXPECT_GT(largestColour(40, 30), 5);
}

}  // namespace

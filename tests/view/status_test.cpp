/*
 * Checks the score, blocks and level lines and the high score ticker by drawing them and reading
 * the characters back from the screen. The status tests put values into GameState and draw; the
 * ticker tests fill HighScoreTable, call updateTicker and move virtual time by hand, since the
 * time of day decides whether the next entry is due. Text rows and columns count from 1, pixels
 * from 0.
 */
#include "view/status.h"

#include <gtest/gtest.h>

#include <string>

#include "record/board.h"
#include "scores/highscores.h"
#include "support/game_records.h"
#include "support/host_fixture.h"
#include "support/screen_text.h"

namespace {

// Fills up the 40 columns of a text row, so that a comparison also proves the rest of the row
// blank.
std::string padded(std::string text) {
  text.resize(40, ' ');
  return text;
}

class StatusLinesTest : public TimedHostFixture {
 protected:
  void SetUp() override {
    TimedHostFixture::SetUp();
    host.idleSkipsTime = true;
    resetGameSideRecords();
  }
  void show(std::int16_t score, std::int16_t blocks, std::int16_t colours) {
    GameState.score = score;
    GameState.blocksLeft = blocks;
    GameState.colourCount = colours;
    drawStatusLines();
  }
};

// The level shown is one less than the number of colours: 2 colours read as level 1, 11 as level
// 10. The name becomes the test's suffix.
struct StatusCase {
  const char* name;
  std::int16_t score, blocks, colours;
  const char* row22;
  const char* row23;
};

class StatusValuesTest : public StatusLinesTest,
                         public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusValuesTest, ShowScoreBlocksAndLevel) {
  const StatusCase& c = GetParam();
  show(c.score, c.blocks, c.colours);
  EXPECT_EQ(textAt(22, 1, 40), padded(c.row22));
  EXPECT_EQ(textAt(23, 1, 40), padded(c.row23));
}

INSTANTIATE_TEST_SUITE_P(
    Values, StatusValuesTest,
    ::testing::Values(StatusCase{"BeforeAnyGame", 0, 0, 2, "                   LEVEL  : 1",
                                 "SCORE : 0          BLOCKS : 0"},
                      // The blocks line covers the last blank of a three-digit score.
                      StatusCase{"AThreeDigitScore", 150, 100, 4, "                   LEVEL  : 3",
                                 "SCORE : 150        BLOCKS : 100"},
                      StatusCase{"TheLowestScore", -32768, 5, 11, "                   LEVEL  : 10",
                                 "SCORE :-32768      BLOCKS : 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// 12345 and 100 are wider than the values drawn after them, so any digit not blanked would show in
// the comparison of the full row.
TEST_F(StatusLinesTest, ShorterValuesLeaveNoOldDigit) {
  for (std::int16_t blocks : {99, 9}) {
    SCOPED_TRACE(blocks);
    show(12345, 100, 2);
    show(7, blocks, 2);
    EXPECT_EQ(textAt(23, 1, 40), padded("SCORE : 7          BLOCKS : " + std::to_string(blocks)));
  }
}

TEST_F(StatusLinesTest, PrintOverThePictureOnlyInTheirCells) {
  // A cell filled with colour 77 matches no character and reads as '?', which marks the places
  // where nothing was printed.
  fillBox(0, 0, 319, 199, 77);
  show(150, 100, 4);
  // Row 22 up to column 19 and row 23 past column 35 keep the picture.
  EXPECT_EQ(textAt(22, 1, 19), std::string(19, '?'));
  EXPECT_EQ(textAt(23, 36, 5), std::string(5, '?'));
  // Text row 22 starts at pixel row 168, so this is the last pixel row of the text row above it.
  EXPECT_EQ(pixel(0, 8 * 21 - 1), 77);
}

class TickerTest : public TimedHostFixture {
 protected:
  void SetUp() override {
    TimedHostFixture::SetUp();
    host.idleSkipsTime = true;
    resetGameSideRecords();
    // Levels repeat 1, 2, 3 and scores fall by 100: entry 10 (i = 9) is Player J, level 1, score
    // 08100.
    for (int i = 0; i < 10; ++i) {
      HighScoreEntry& entry = HighScoreTable[static_cast<std::size_t>(i)];
      entry.name = "Player " + std::string(1, static_cast<char>('A' + i));
      entry.name.resize(20, ' ');
      entry.level = std::to_string(i % 3 + 1);
      entry.score = "0" + std::to_string(9000 - 100 * i);
    }
  }
  void wait(double seconds) { host.advance(static_cast<std::int64_t>(seconds * 1e6)); }

  // The three ticker rows as they read on the screen.
  static std::string rows() {
    return textAt(16, 13, 28) + "|" + textAt(17, 14, 27) + "|" + textAt(18, 14, 27);
  }
  static std::string entryRows(int number, const char* name, const char* level, const char* score) {
    std::string first = " " + std::to_string(number) + " ) " + name;
    first.resize(28, ' ');
    std::string second = std::string("Level : ") + level;
    second.resize(27, ' ');
    std::string third = std::string("Score : ") + score;
    third.resize(27, ' ');
    return first + "|" + second + "|" + third;
  }
};

TEST_F(TickerTest, ShowsTheFirstEntryAtOnceAndThenWaitsItsInterval) {
  updateTicker();
  EXPECT_EQ(rows(), entryRows(1, "Player A", "1", "09000"));
  // The index counts from 0 and names the entry to show next, not the one on the screen.
  EXPECT_EQ(Ticker.index, 1);
  EXPECT_NEAR(Ticker.timeSeconds, 43200.0, 0.1);

  // Clears the rows, so that a redraw before the interval is over would be seen; 1.3 s is too
  // soon, 1.6 s in all is enough.
  setGraphicsMode();
  wait(1.3);
  updateTicker();
  EXPECT_EQ(textAt(16, 1, 40), std::string(40, ' '));
  EXPECT_EQ(Ticker.index, 1);

  wait(0.3);
  updateTicker();
  EXPECT_EQ(rows(), entryRows(2, "Player B", "2", "08900"));
  EXPECT_EQ(Ticker.index, 2);
}

TEST_F(TickerTest, CyclesThroughTheTenEntries) {
  for (int i = 0; i < 10; ++i) {
    updateTicker();
    wait(1.6);
  }
  EXPECT_EQ(Ticker.index, 0);
  EXPECT_EQ(rows(), entryRows(10, "Player J", "1", "08100"));
  EXPECT_EQ(characterAt(16, 39), ' ');
  // Entry 1 after entry 10 ends a column earlier; column 39 keeps its blank.
  fillBox(8 * 38, 120, 8 * 38 + 7, 127, 77);
  updateTicker();
  EXPECT_EQ(textAt(16, 13, 27), " 1 ) Player A" + std::string(13, ' ') + "?");
}

TEST_F(TickerTest, RowsArePrintedOverWithoutBlanking) {
  HighScoreTable[0].level = "12";
  HighScoreTable[1].level = "3";
  updateTicker();
  wait(1.6);
  updateTicker();
  // The 3 replaces the 1 of "12" and the old 2 stays beside it.
  EXPECT_EQ(textAt(17, 14, 10), "Level : 32");
}

TEST_F(TickerTest, ShowsNewTextsOfAnEntryChangedMeanwhile) {
  updateTicker();
  HighScoreTable[1].name = std::string("Changed") + std::string(13, ' ');
  wait(1.6);
  updateTicker();
  EXPECT_EQ(textAt(16, 13, 13), " 2 ) Changed ");
}

TEST_F(TickerTest, KeepsGoingAcrossMidnight) {
  // Starts one second before midnight, where a plain difference of clock readings turns negative;
  // the ticker must still count 1.0 s as too soon and 1.7 s as due.
  platform::VirtualHost late(86399.0);
  platform::setHost(&late);
  updateTicker();
  ASSERT_EQ(Ticker.index, 1);
  // The clock restarts from 0: one second later it reads about 0.
  late.advance(1'000'000);
  updateTicker();
  EXPECT_EQ(Ticker.index, 1);
  late.advance(700'000);
  updateTicker();
  EXPECT_EQ(Ticker.index, 2);
  EXPECT_LT(Ticker.timeSeconds, 1.0);
  // The late host is local to this test, so the fixture's host is put back before it goes.
  platform::setHost(&host);
}

}  // namespace

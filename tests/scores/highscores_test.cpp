/*
 * Checks how the table of ten high scores is loaded from hi.dat, when a finished game earns a
 * place in it, and what is then stored. A test writes the file into a scratch directory, loads it,
 * types a name and ends a game, then compares the table in memory and the bytes on disk. Keys are
 * typed before the game ends, or from the host's time callback, because the call that asks for the
 * name does not return to the test until it is done.
 */
#include "scores/highscores.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/board.h"
#include "support/files.h"
#include "support/game_records.h"
#include "support/host_fixture.h"
#include "support/screen_text.h"

// Found by the tests' comparisons through the entry's own namespace.
bool operator==(const HighScoreEntry& a, const HighScoreEntry& b) {
  return a.name == b.name && a.level == b.level && a.score == b.score;
}
void PrintTo(const HighScoreEntry& e, std::ostream* out) {
  *out << '"' << e.name << "\" \"" << e.level << "\" \"" << e.score << '"';
}

namespace {

// A line with a level of one digit has 29 bytes: 20 for the name, the level, a blank, five for the
// score and two for the line end. The resize also cuts a name that is too long.
std::string line(std::string name, const std::string& level, const std::string& score) {
  name.resize(20, ' ');
  return name + level + " " + score + "\r\n";
}

std::string fileOf(const std::vector<HighScoreEntry>& entries) {
  std::string bytes;
  for (const HighScoreEntry& e : entries) bytes += line(e.name, e.level, e.score);
  return bytes;
}

// The names differ by their index, so a comparison shows which entry moved or dropped out. They
// are padded to 20 columns because that is how they come back from a file.
std::vector<HighScoreEntry> entriesWithScores(const std::vector<std::string>& scores) {
  std::vector<HighScoreEntry> entries;
  for (std::size_t i = 0; i < scores.size(); ++i) {
    std::string name = "Name " + std::to_string(i);
    name.resize(20, ' ');
    entries.push_back({name, "1", scores[i]});
  }
  return entries;
}

std::vector<HighScoreEntry> table() {
  return {HighScoreTable.begin(), HighScoreTable.end()};
}

class HighScoresTest : public TimedHostFixture {
 protected:
  void SetUp() override {
    TimedHostFixture::SetUp();
    host.idleSkipsTime = true;
    resetGameSideRecords();
    // Runs while enterHighScore is still busy, which is when keys left over from a full buffer can
    // follow.
    host.onTimeMoved = [this] { feed(); };
  }
  // The table on disk and in memory, as after start-up.
  void install(const std::vector<HighScoreEntry>& entries) {
    writeFile("hi.dat", fileOf(entries));
    loadHighScores();
  }
  // Keys as a typist gives them: no more at a time than the keyboard buffer holds.
  void type(const std::string& keys) {
    // New keys go behind those still waiting, which keeps the typed order. The feed at once puts a
    // short name into the buffer before the game ends.
    pending += keys;
    feed();
  }
  void feed() {
    // A key leaves the pending text only after the buffer has taken it, so a full buffer loses
    // nothing.
    while (!pending.empty() && host.keys().push({static_cast<std::uint8_t>(pending[0]), 0})) {
      pending.erase(0, 1);
    }
  }
  // The level that gets stored is one less than the colour count: 3 colours give level "2", and 13
  // give "12".
  void endGame(std::int16_t score, std::int16_t colours) {
    GameState.score = score;
    GameState.colourCount = colours;
    enterHighScore();
  }

  // Being the current directory, it receives every "hi.dat" named here without a path. As a member
  // it exists before SetUp runs.
  ScratchDirectory directory{ScratchDirectory::Enter::YES};
  std::string pending;
};

TEST_F(HighScoresTest, LoadTakesTheFixedColumnsOfTenLines) {
  // The name is columns 1 to 20, the level column 21 and the score columns 23 to 27; column 22 is
  // not checked, as the x shows. A carriage return alone also ends a line: three lines with text
  // and seven empty ones make ten, so the last line lies beyond the table.
  writeFile("hi.dat", line("ANNA", "3", "00450") + "Bob                 2x00120 and more\r\n" +
                          "short\r\n" + std::string(6, '\r') + "\r\n" + "never read\r\n");
  loadHighScores();
  EXPECT_EQ(HighScoreTable[0], (HighScoreEntry{"ANNA" + std::string(16, ' '), "3", "00450"}));
  EXPECT_EQ(HighScoreTable[1], (HighScoreEntry{"Bob" + std::string(17, ' '), "2", "00120"}));
  EXPECT_EQ(HighScoreTable[2], (HighScoreEntry{"short", "", ""}));
  EXPECT_EQ(HighScoreTable[9], (HighScoreEntry{"", "", ""}));
}

struct LoadCase {
  const char* name;
  const char* content;  // nullptr: no file at all
  const char* message;
};

class LoadTest : public HighScoresTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, LoadFailsWithoutAFullFile) {
  const LoadCase& c = GetParam();
  if (c.content != nullptr) writeFile("hi.dat", c.content);
  try {
    loadHighScores();
    // Without this, a load that returned quietly would pass the test.
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.message, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadTest,
                         ::testing::Values(LoadCase{"NoFile", nullptr, "File not found"},
                                           LoadCase{"ThreeLines", "one\r\ntwo\r\nthree\r\n",
                                                    "Input past end of file"}),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::string> DESCENDING = {"00900", "00800", "00700", "00600", "00500",
                                             "00400", "00300", "00200", "00100", "00050"};
// The first entry is lower than most below it. A score of 500 therefore lands at place 0, above
// 00900, which shows that the search stops at the first entry it beats and does not sort.
const std::vector<std::string> UNSORTED = {"00100", "00900", "00800", "00700", "00600",
                                           "00500", "00400", "00300", "00200", "00050"};
const std::vector<std::string> ZEROS(10, "00000");
// A blank score and one that is no number both count as 0: a score of 1 beats the blank one at
// index 3, while a score of 0 beats neither.
const std::vector<std::string> ODD = {"00900", "00900", "00900", "",      "00900",
                                      "abc",   "00900", "00900", "00900", "00900"};

struct QualifyCase {
  const char* name;
  // A reference, so it must name a vector that outlives the registered cases, as the constants
  // above do; a temporary list would dangle.
  const std::vector<std::string>& scores;
  std::int16_t score;
  int place;  // -1: does not qualify
};

class QualifyTest : public HighScoresTest, public ::testing::WithParamInterface<QualifyCase> {};

TEST_P(QualifyTest, QualifiesAgainstAllTenEntries) {
  const QualifyCase& c = GetParam();
  const std::vector<HighScoreEntry> before = entriesWithScores(c.scores);
  install(before);
  // An eleventh line is never read; only a rewrite drops it.
  const std::string untouched = fileOf(before) + "Eleventh            1 99999\r\n";
  // Written after the load, so the table in memory still matches the first ten lines, and the
  // eleventh reveals whether the file was rewritten.
  writeFile("hi.dat", untouched);
  type("NEW\r");
  endGame(c.score, 3);
  std::vector<HighScoreEntry> expected = before;
  if (c.place >= 0) {
    // The new entry goes in front of the first one it beats, so a tie ranks below the older score:
    // 800 against 00900, 00800, 00700 takes index 2. The last entry then drops out to keep ten.
    expected.insert(
        expected.begin() + c.place,
        {"NEW" + std::string(17, ' '), "2",
         std::string(5 - std::to_string(c.score).size(), '0') + std::to_string(c.score)});
    expected.pop_back();
    EXPECT_TRUE(host.keys().empty());
  } else {
    // No prompt, no line entry: the keys are still waiting.
    EXPECT_EQ(host.keys().size(), 4);
  }
  EXPECT_EQ(table(), expected);
  EXPECT_EQ(readFile("hi.dat"), c.place >= 0 ? fileOf(expected) : untouched);
}

INSTANTIATE_TEST_SUITE_P(Scores, QualifyTest,
                         ::testing::Values(QualifyCase{"BelowTheBest", DESCENDING, 850, 1},
                                           QualifyCase{"TyingAnEntry", DESCENDING, 800, 2},
                                           QualifyCase{"TyingTheLast", DESCENDING, 50, -1},
                                           QualifyCase{"AboveTheLast", DESCENDING, 51, 9},
                                           QualifyCase{"AboveTheBest", DESCENDING, 901, 0},
                                           QualifyCase{"ZeroAmongZeros", ZEROS, 0, -1},
                                           QualifyCase{"NegativeAmongZeros", ZEROS, -5, -1},
                                           QualifyCase{"AboveTheFirstOfUnsorted", UNSORTED, 500, 0},
                                           QualifyCase{"AboveABlankScore", ODD, 1, 3},
                                           QualifyCase{"ZeroAgainstABlankScore", ODD, 0, -1},
                                           QualifyCase{"TheLowestScore", DESCENDING, -32768, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StoreCase {
  const char* name;
  const char* typed;
  std::int16_t score;
  std::string storedName;
  const char* stored;
};

class StoreTest : public HighScoresTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreTest, StoresTheNameInTwentyColumnsAndTheScoreInFive) {
  const StoreCase& c = GetParam();
  // Every entry holds 5, so each score in the cases beats the first one and is stored at index 0.
  install(entriesWithScores(std::vector<std::string>(10, "00005")));
  type(c.typed);
  endGame(c.score, 4);
  EXPECT_EQ(HighScoreTable[0], (HighScoreEntry{c.storedName, "3", c.stored}));
  const std::string file = readFile("hi.dat");
  // Ten lines of 29 bytes each.
  ASSERT_EQ(file.size(), 290u);
  EXPECT_EQ(file.substr(0, 29), c.storedName + "3 " + c.stored + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, StoreTest,
    ::testing::Values(StoreCase{"AShortName", "Bo\r", 7, "Bo" + std::string(18, ' '), "00007"},
                      StoreCase{"ALongName", "Abcdefghijklmnopqrstuvwxy\r", 12345,
                                "Abcdefghijklmnopqrst", "12345"},
                      StoreCase{"NoName", "\r", 450, std::string(20, ' '), "00450"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighScoresTest, LevelsOfTwoDigitsKeepTheColumnsAndReadBack) {
  install(entriesWithScores(std::vector<std::string>(10, "00005")));
  type("Zed\r");
  endGame(7, 13);
  EXPECT_EQ(HighScoreTable[0].level, "12");
  const std::string file = readFile("hi.dat");
  // Column 21 has room for one digit, so level 12 is split: the 1 stands before the score 00007
  // and the 2 directly after it. That line grows to 30 bytes, and the file to 9 * 29 + 30 = 291.
  EXPECT_EQ(file.substr(0, 30), "Zed" + std::string(17, ' ') + "1 000072\r\n");
  EXPECT_EQ(file.size(), 291u);
  // Clears the table, so that what is compared next must come from the file.
  resetHighScores();
  loadHighScores();
  EXPECT_EQ(HighScoreTable[0], (HighScoreEntry{"Zed" + std::string(17, ' '), "12", "00007"}));
  EXPECT_EQ(HighScoreTable[1].level, "1");
}

struct TailCase {
  const char* name;
  std::string tail;  // after column 27 of a line of level digit `first`
  char first;
  const char* level;  // as read back
};

class TailTest : public HighScoresTest, public ::testing::WithParamInterface<TailCase> {};

// Digits after the score join the level if the first digit is 1 to 9, one to four digits follow it
// and nothing else comes after them. Otherwise the level is the single character in column 21,
// whatever it is.
TEST_P(TailTest, OnlyATailInTheWrittenFormIsTheRestOfALevel) {
  const TailCase& c = GetParam();
  std::string first = "Tail" + std::string(16, ' ') + c.first + " 00100" + c.tail + "\r\n";
  writeFile("hi.dat", first + fileOf(entriesWithScores(std::vector<std::string>(9, "00005"))));
  loadHighScores();
  EXPECT_EQ(HighScoreTable[0].level, c.level);
  EXPECT_EQ(HighScoreTable[0].score, "00100");
  // The next rewrite writes the level as it was read, and nothing else.
  type("Top\r");
  endGame(200, 2);
  const std::string file = readFile("hi.dat");
  // The new score of 200 takes the first line and pushes the entry under test to the second, which
  // starts just after the first line end.
  const std::size_t second = file.find("\r\n") + 2;
  // The level is split again for the comparison: "32766" is expected as 3, a blank, 00100 and then
  // 2766.
  EXPECT_EQ(file.substr(second, file.find("\r\n", second) - second),
            "Tail" + std::string(16, ' ') + c.level[0] + " 00100" + (c.level + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TailTest,
    ::testing::Values(TailCase{"OneDigit", "2", '1', "12"},
                      TailCase{"FourDigitsTheHighestLevels", "2766", '3', "32766"},
                      TailCase{"FiveDigits", "12345", '1', "1"},
                      TailCase{"TwoThousandDigits", std::string(2000, '7'), '1', "1"},
                      TailCase{"ABlankBeforeTheDigits", " 2", '1', "1"},
                      TailCase{"TextAfterTheDigits", "2 and more", '1', "1"},
                      TailCase{"AFirstDigit0", "2", '0', "0"},
                      TailCase{"NoDigitFirst", "2", 'x', "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighScoresTest, AsksForTheNameBesideTheWell) {
  install(entriesWithScores(std::vector<std::string>(10, "00005")));
  std::string prompt;
  std::string echoed;
  // Replaces the fixture's feeding callback, so no key arrives before the prompt has been read.
  // Return is held back until the third letter shows in column 15, which lets the whole echo be
  // read first.
  host.onTimeMoved = [&] {
    if (prompt.empty()) {
      prompt = textAt(19, 13, 24);
      type("Ann");
    } else if (echoed.empty() && characterAt(20, 15) == 'n') {
      echoed = textAt(20, 13, 3);
      type("\r");
    }
  };
  endGame(100, 2);
  EXPECT_EQ(prompt, "High Score - ENTER NAME!");
  EXPECT_EQ(echoed, "Ann");
  EXPECT_EQ(HighScoreTable[0].name, "Ann" + std::string(17, ' '));
}

struct BlankCase {
  const char* name;
  std::int16_t score;
};

class BlankTest : public HighScoresTest, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankTest, BlanksThePromptRowsInEveryCase) {
  install(entriesWithScores(std::vector<std::string>(10, "00005")));
  for (std::int16_t row : {19, 20}) {
    setTextCursor(row, 1);
    printItems({Text(40, 'X')}, false);
  }
  type("Ann\r");
  endGame(GetParam().score, 2);
  // The prompt's 24 columns, 13 to 36, are blanked on row 19, and 27 columns, 13 to 39, on row 20.
  // The X marks around them must survive, also when the score of 1 earns no prompt.
  EXPECT_EQ(textAt(19, 1, 40), std::string(12, 'X') + std::string(24, ' ') + "XXXX");
  EXPECT_EQ(textAt(20, 1, 40), std::string(12, 'X') + std::string(27, ' ') + "X");
}

INSTANTIATE_TEST_SUITE_P(Scores, BlankTest,
                         ::testing::Values(BlankCase{"NotQualifying", 1},
                                           BlankCase{"Qualifying", 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

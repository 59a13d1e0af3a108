// Whole games through headless scripts: a game ended by Escape, a game scored
// by a hard drop that enters the table, and a game that fills the well.
#include <sys/stat.h>

#include <set>
#include <string>

#include "support/game_run.h"
#include "support/screen_text.h"

namespace {

using namespace gamerun;

bool hasBorder(const std::string& dump) {
  for (int y = 0; y <= 168; ++y) {
    if (static_cast<unsigned char>(dump[static_cast<std::size_t>(SCREEN_WIDTH * y + 88)]) != 183) {
      return false;
    }
  }
  for (int x = 0; x <= 88; ++x) {
    if (static_cast<unsigned char>(dump[static_cast<std::size_t>(SCREEN_WIDTH * 168 + x)]) != 183) {
      return false;
    }
  }
  return true;
}

int blocksInWell(const std::string& dump) {
  int count = 0;
  for (int row = 0; row < 21; ++row) {
    for (int column = 0; column < 11; ++column) count += cellColour(dump, row, column) != 0;
  }
  return count;
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

TEST_F(GameRun, AGameEndedByEscapeBelowTheTableLeavesTheFileUntouched) {
  const std::string table = file("hi.dat");
  struct stat before {};
  ASSERT_EQ(stat((dir / "hi.dat").c_str(), &before), 0);

  const Outcome done = play(
      "key \" \"\nwait 0.5\ndump game.bin\n"
      "key \"4\"\nwait 0.2\nkey \"5\"\nwait 0.2\nkey \"6\"\nwait 0.3\nkey \"5\"\nwait 0.3\n"
      "key esc\nwait 0.5\ndump after.bin\n"
      "key esc\nwait 60\ndump never.bin\n");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_EQ(done.err, "");

  // A game was running: the border lines, the fresh status lines, a piece alone in the well.
  const std::string game = file("game.bin");
  ASSERT_EQ(game.size(), 64000u);
  EXPECT_TRUE(hasBorder(game));
  EXPECT_EQ(textAt(23, 1, 10, game), "SCORE : 0 ");
  EXPECT_EQ(textAt(23, 20, 13, game), "BLOCKS : 100 ");
  EXPECT_EQ(textAt(22, 20, 11, game), "LEVEL  : 1 ");
  EXPECT_LE(blocksInWell(game), 4);
  // The first Escape ended only the game: the attract boards came back, no
  // name was asked for, and the second Escape ended the program.
  const std::string after = file("after.bin");
  ASSERT_EQ(after.size(), 64000u);
  EXPECT_GT(blocksInWell(after), 100);
  EXPECT_EQ(textAt(19, 13, 24, after), std::string(24, ' '));
  EXPECT_FALSE(fs::exists(dir / "never.bin"));

  EXPECT_EQ(file("hi.dat"), table);
  struct stat now {};
  ASSERT_EQ(stat((dir / "hi.dat").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, before.st_ino) << "the table was rewritten";
  EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(filesIn(dir), (std::set<std::string>{"klmoran.bin", "hi.dat", "script.txt", "game.bin",
                                                 "after.bin"}));
}

TEST_F(GameRun, AHardDropScoresItsRowsAndTheGameEntersTheTable) {
  const std::string table = tableLine("Anna", "3", "00100") + tableLine("Bert", "3", "00090") +
                            tableLine("Carl", "2", "00080") + tableLine("Dora", "2", "00070") +
                            tableLine("Emil", "2", "00060") + tableLine("Fay", "1", "00050") +
                            tableLine("Gus", "1", "00030") + tableLine("Hedda", "1", "00020") +
                            tableLine("Ivo", "1", "00010") + tableLine("Jill", "1", "00005");
  writeFile(dir / "hi.dat", table);
  const Outcome done =
      play(firstDropScript() +
           "dump prompt.bin\ntype \"Tester\"\nkey enter\nwait 0.5\ndump after.bin\n"
           "key esc\nwait 60\ndump never.bin\n");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_FALSE(fs::exists(dir / "never.bin"));

  const std::string landed = file("landed.bin");
  ASSERT_EQ(landed.size(), 64000u);
  const int score = firstDropScore(landed);
  ASSERT_GT(score, 0) << "the first piece did not land on the floor at column 3";
  const std::string scoreLine = "SCORE : " + std::to_string(score) + " ";
  EXPECT_EQ(textAt(23, 1, static_cast<int>(scoreLine.size()), landed), scoreLine);

  const std::string prompt = file("prompt.bin");
  ASSERT_EQ(prompt.size(), 64000u);
  EXPECT_EQ(textAt(19, 13, 24, prompt), "High Score - ENTER NAME!");
  // The prompt goes once the name is in.
  EXPECT_EQ(textAt(19, 13, 24, file("after.bin")), std::string(24, ' '));

  // 38 or 40 points: place 6, between 00050 and 00030; 00005 drops out.
  const std::string expected = table.substr(0, 6 * 29) +
                               tableLine("Tester", "1", "000" + std::to_string(score)) +
                               table.substr(6 * 29, 3 * 29);
  EXPECT_EQ(file("hi.dat").size(), 290u);
  EXPECT_EQ(file("hi.dat"), expected);
}

TEST_F(GameRun, AWellFilledToTheTopEndsTheGameByItself) {
  std::string table;
  for (const char* name :
       {"Ada", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gail", "Hal", "Iris", "Joe"}) {
    table += tableLine(name, "1", "00001");
  }
  writeFile(dir / "hi.dat", table);
  // A few hard drops at the start, then the pieces fall on their own and pile
  // up at the spawn column; no key reaches the game after the last drop.
  std::string script = "key \" \"\n";
  for (int drop = 0; drop < 6; ++drop) script += "wait 0.5\nkey \" \"\n";
  // Snapshots every half second show the stack as it was when the game ended.
  constexpr int SNAPSHOTS = 120;
  for (int i = 0; i < SNAPSHOTS; ++i) script += "wait 0.5\ndump " + std::to_string(i) + ".bin\n";
  script +=
      "wait 60\ndump over.bin\ntype \"Filler\"\nkey enter\nwait 1\n"
      "key esc\nwait 60\ndump never.bin\n";
  const Outcome done = play(script);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_FALSE(fs::exists(dir / "never.bin"));

  // Long after the game ended, the name is asked for; the well is black.
  const std::string over = file("over.bin");
  ASSERT_EQ(over.size(), 64000u);
  EXPECT_EQ(textAt(19, 13, 24, over), "High Score - ENTER NAME!");
  EXPECT_EQ(blocksInWell(over), 0);
  EXPECT_EQ(textAt(22, 20, 11, over), "LEVEL  : 1 ");
  const std::string scoreLine = textAt(23, 1, 14, over);
  ASSERT_EQ(scoreLine.substr(0, 8), "SCORE : ");
  const int score = std::stoi(scoreLine.substr(8));
  ASSERT_GT(score, 1);

  // The last snapshot of the game: blocks stacked from the floor up into the
  // rows where new pieces start.
  std::string last;
  for (int i = 0; i < SNAPSHOTS; ++i) {
    const std::string snapshot = file(std::to_string(i) + ".bin");
    if (blocksInWell(snapshot) == 0) break;
    last = snapshot;
  }
  ASSERT_FALSE(last.empty());
  int top = 21;
  for (int row = 20; row >= 0 && cellColour(last, row, 4) + cellColour(last, row, 5) != 0; --row) {
    top = row;
  }
  EXPECT_LE(top, 3) << "the stack did not reach the top";

  std::string scoreText = std::to_string(score);
  scoreText.insert(0, 5 - scoreText.size(), '0');
  EXPECT_EQ(file("hi.dat"), tableLine("Filler", "1", scoreText) + table.substr(0, 9 * 29));
}

}  // namespace

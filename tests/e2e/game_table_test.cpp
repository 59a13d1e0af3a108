// The name typed after a qualifying game, as the table file keeps it, and a
// table file that cannot be rewritten.
#include <sys/stat.h>

#include <regex>
#include <string>

#include "support/game_run.h"
#include "support/screen_text.h"

namespace {

using namespace gamerun;

// Pads on the left with zeros to the width of the score field in a table line, so 38 becomes
// "00038". The text of the score may have at most five characters, because 5 - text.size() is
// unsigned and would wrap for a longer one.
std::string fiveDigits(int score) {
  std::string text = std::to_string(score);
  return std::string(5 - text.size(), '0') + text;
}

struct NameCase {
  const char* name;
  const char* typing;  // script lines at the name prompt
  const char* stored;
  // A case that sets this must dump redo.bin in its own typing, since the test reads the second
  // prompt from that file.
  bool asksAgain;
  bool outputClosed;  // standard output a pipe whose reader has gone
};

class NameTest : public GameRun, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameTest, TheTypedNameAsTheTableKeepsIt) {
  const NameCase& c = GetParam();
  writeFile(dir / "hi.dat", lowTable());
  outputClosed = c.outputClosed;
  const Outcome done =
      play(firstDropScript() + c.typing + "wait 0.5\nkey esc\nwait 60\ndump never.bin\n");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  EXPECT_FALSE(fs::exists(dir / "never.bin"));
  // The score comes from the screen dump of the run, so the expected line follows whatever the
  // first drop earned. A score of 0 stops the test before it compares tables.
  const int score = firstDropScore(file("landed.bin"));
  ASSERT_GT(score, 0);
  // A table line is 29 bytes: 20 for the name, level, space, five for the score, CR and LF. The
  // new entry goes on top, and the first 9 * 29 = 261 bytes of the old table follow, so the old
  // tenth line drops out.
  EXPECT_EQ(file("hi.dat"),
            tableLine(c.stored, "1", fiveDigits(score)) + lowTable().substr(0, 9 * 29));
  if (c.asksAgain) {
    EXPECT_EQ(textAt(22, 1, 15, file("redo.bin")), "Redo from start");
  }
}

// The keyboard buffer holds 15 keys: a long name is typed in two runs.
INSTANTIATE_TEST_SUITE_P(
    Names, NameTest,
    ::testing::Values(
        NameCase{"ALongNameKeepsItsFirst20Characters",
                 "type \"ABCDEFGHIJKLM\"\nwait 0.2\ntype \"NOPQRSTUVWXY\"\nwait 0.2\nkey enter\n",
                 "ABCDEFGHIJKLMNOPQRST", false, false},
        NameCase{"ANameWithACommaIsAskedForAgain",
                 "type \"Smith, J\"\nkey enter\nwait 0.3\ndump redo.bin\ntype \"Bo\"\nkey enter\n",
                 "Bo", true, false},
        NameCase{"AnEmptyLineGivesANameOfBlanks", "key enter\n", "", false, false},
        NameCase{"TheBellOfARefusedKeyIsLostInAPipeWhoseReaderHasGone",
                 "key up\ntype \"Bo\"\nkey enter\n", "Bo", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameRun, AReadOnlyTableAtRewriteEndsTheProgramAndStaysWhole) {
  writeFile(dir / "hi.dat", lowTable());
  // With the directory open to everyone, only the mode of hi.dat itself stands in the way of the
  // rewrite. The run is made as nobody because permission bits do not hold root back.
  fs::permissions(dir, fs::perms::all);
  fs::permissions(dir / "hi.dat",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const Outcome done = play(
      firstDropScript() + "type \"Tester\"\nkey enter\nwait 1\nkey esc\nwait 60\ndump never.bin\n",
      true);
  if (done.status == NO_PRIVILEGE_DROP) GTEST_SKIP() << "cannot run the program as nobody";
  EXPECT_EQ(done.status, 1) << done.err;
  const std::regex report(
      "^\r?\n?Path/File access error in module KELMORAN at address [0-9A-F]{4}:[0-9A-F]{4}\r?\n");
  EXPECT_TRUE(std::regex_search(done.out, report)) << done.out;
  // The program stopped at the report: the Escape after it never came.
  EXPECT_FALSE(fs::exists(dir / "never.bin"));
  EXPECT_EQ(file("hi.dat"), lowTable());
  // A name such as hi.dat.tmp would be a leftover of the failed rewrite.
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename();
    if (name != "hi.dat") {
      EXPECT_EQ(name.find("hi.dat"), std::string::npos) << "left behind";
    }
  }
}

TEST_F(GameRun, ASharedTableInADirectoryThePlayerMayNotWriteIsRewrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "a table of another owner needs root to set up";
  writeFile(dir / "hi.dat", lowTable());
  // All bits without the three execute bits, 0777 & ~0111, give 0666, the mode checked again at
  // the end.
  fs::permissions(dir / "hi.dat", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                      ~fs::perms::others_exec);
  // A second name for the same inode tells a rewrite in place from a replacement: a new file
  // renamed over hi.dat would leave scores.dat with the old content.
  fs::create_hard_link(dir / "hi.dat", root / "scores.dat");
  // The screen dumps go to a folder the player may write.
  fs::create_directory(dir / "out");
  fs::permissions(dir / "out", fs::perms::all);
  std::string script = firstDropScript();
  // Only the 10 characters of the file name are exchanged, so the keys and waits of the script
  // stay as they were.
  script.replace(script.find("landed.bin"), 10, "out/landed.bin");
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const Outcome done = play(script + "type \"Tester\"\nkey enter\nwait 1\nkey esc\nwait 1\n", true);
  if (done.status == NO_PRIVILEGE_DROP) GTEST_SKIP() << "cannot run the program as nobody";
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  const std::string table = file("hi.dat");
  EXPECT_EQ(table.substr(0, 29),
            tableLine("Tester", "1", fiveDigits(firstDropScore(file("out/landed.bin")))));
  EXPECT_EQ(readFile(root / "scores.dat"), table);
  struct stat status {};
  ASSERT_EQ(stat((dir / "hi.dat").c_str(), &status), 0);
  // Owner, link count and mode together show that the inode survived the rewrite.
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(status.st_nlink, 2u);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
}

}  // namespace

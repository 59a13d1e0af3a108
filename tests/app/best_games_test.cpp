// The recordings of the table's games beside hi.dat: written as hi.dat is
// (never through a link, never waiting on a FIFO), and moved only for a
// change that this program's own game made.
#include "app/best_games.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/headless/virtual_host.h"
#include "platform/replay/recording_host.h"
#include "record/board.h"
#include "scores/highscores.h"
#include "support/child.h"
#include "support/files.h"
#include "support/game_records.h"
#include "support/watched_game.h"

namespace {

namespace fs = std::filesystem;

std::string line(const std::string& name) {
  return name + std::string(NAME_WIDTH - name.size(), ' ') + "1 00001\r\n";
}

const std::vector<std::string> NAMES{"Ada",  "Ben",  "Cleo", "Dan",  "Eve",
                                     "Finn", "Gail", "Hal",  "Iris", "Joe"};

// The table of these names; the game's own table holds them too when `own`.
std::string table(const std::vector<std::string>& names, bool own) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += line(names[i]);
    if (own) {
      HighScoreTable[i].name = names[i] + std::string(NAME_WIDTH - names[i].size(), ' ');
    }
  }
  return text;
}

// "Zed" put in at entry 1: what the table is after a game that heads it.
std::vector<std::string> zedFirst() {
  std::vector<std::string> names{"Zed"};
  names.insert(names.end(), NAMES.begin(), NAMES.end() - 1);
  return names;
}

class BestGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGameSideRecords();
    writeFile("hi.dat", table(NAMES, true));
  }

  // A game at whose end the table is `after`.
  void playGame(const std::string& after) {
    playWatchedGame([&] { writeFile("hi.dat", after); });
  }

  ScratchDirectory scratch{ScratchDirectory::Enter::YES};
  ScratchDirectory elsewhere;
};

bool isRecording(const fs::path& path) {
  return fs::is_regular_file(fs::symlink_status(path)) &&
         platform::replay::readRecording(readFile(path), "1.0.0");
}

// Whatever stands at the name of the new recording's unfinished file goes by
// its name only, and nothing waits on it.
TEST_F(BestGamesTest, TheNewRecordingIsAFileOfItsOwn) {
  const fs::path victim = elsewhere / "victim";
  writeFile(victim, "the player's own file\n");
  struct Case {
    const char* what;
    std::function<void()> make;  // at hi.dat.1.kmr.part
  };
  const Case cases[] = {
      {"a link to a file elsewhere", [&] { fs::create_symlink(victim, "hi.dat.1.kmr.part"); }},
      {"a dangling link", [&] { fs::create_symlink(elsewhere / "none", "hi.dat.1.kmr.part"); }},
      {"a FIFO", [] { mkfifo("hi.dat.1.kmr.part", 0644); }},
      {"a leftover file", [] { writeFile("hi.dat.1.kmr.part", std::string(1000, 'x')); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("hi.dat", table(NAMES, true));
    fs::remove("hi.dat.1.kmr");
    fs::remove("hi.dat.1.kmr.part");
    c.make();
    // In a child that an alarm ends, so that a write that waits fails.
    const std::string done = inChild([&] {
      alarm(20);
      playGame(table(zedFirst(), true));
      return std::string("done");
    });
    EXPECT_EQ(done, "done");
    EXPECT_TRUE(isRecording("hi.dat.1.kmr"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("hi.dat.1.kmr.part")));
    EXPECT_EQ(readFile(victim), "the player's own file\n");
    EXPECT_FALSE(fs::exists(elsewhere / "none"));
  }
}

// The recordings follow every change of the table once, whichever program
// made it; only this program's own game gets this program's recording.
TEST_F(BestGamesTest, TheRecordingsFollowEveryChangeOnce) {
  std::vector<std::string> shifted{"Zed"};
  shifted.insert(shifted.end(), NAMES.begin(), NAMES.end() - 1);
  struct Case {
    const char* what;
    std::function<void()> play;
    const char* first;  // the recording of entry 1: "ours", "theirs" or "none"
  };
  const Case cases[] = {
      {"this program's game heads the table", [this] { playGame(table(zedFirst(), true)); },
       "ours"},
      {"another program's game heads it while this one plays",
       [this] { playGame(table(zedFirst(), false)); }, "none"},
      {"another program's game heads it while this one waits",
       [this] {
         platform::VirtualHost inner;
         platform::replay::RecordingHost recorder(inner, {"1.0.0", 60, {}, {}}, {"hi.dat"}, -1);
         BestGames games(recorder);
         recorder.onPoll([&games] { games.poll(); });
         recorder.poll();
         inChild([this] {
           playGame(table(zedFirst(), true));
           writeFile("theirs", readFile("hi.dat.1.kmr"));
           return std::string();
         });
         recorder.poll();
       },
       "theirs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    writeFile("hi.dat", table(NAMES, true));
    for (int entry = 1; entry <= 10; ++entry) {
      writeFile(bestGameFile(entry), "the recording of " + NAMES[entry - 1] + "\n");
    }
    c.play();
    const std::string first = c.first;
    EXPECT_EQ(fs::exists(fs::symlink_status(bestGameFile(1))), first != "none");
    EXPECT_EQ(isRecording(bestGameFile(1)), first != "none");
    if (first == "theirs") {
      EXPECT_EQ(readFile(bestGameFile(1)), readFile("theirs"));
    }
    for (int entry = 2; entry <= 10; ++entry) {
      EXPECT_EQ(readFile(bestGameFile(entry)), "the recording of " + shifted[entry - 1] + "\n")
          << entry;
    }
  }
}

}  // namespace

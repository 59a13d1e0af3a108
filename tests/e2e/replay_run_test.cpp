// Recorded runs replayed by the real program: the same screen and the same
// table at the end, in a directory of the replay's own, and a clear message
// where a recording is not whole or the replay goes another way.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "support/game_run.h"
#include "support/recording_edit.h"

namespace {

using namespace gamerun;
using platform::replay::Take;

// A game that enters the table, the name typed, then a second game, in which
// the screen is dumped at the poll that ends the run.
std::string tableGameScript() {
  return "clock 30000\n" + firstDropScript() +
         "type \"Zed\"\nkey enter\nwait 1\nkey \" \"\nwait 4\ndump final.bin\nend\n";
}

// FNV-1a over the dump, as 16 hex digits.
std::string hashOf(const std::string& dump) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : dump) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(text) + "\n";
}

class ReplayRun : public GameRun {
 protected:
  // Records the table game; returns the table it left.
  std::string recordTableGame() {
    writeFile(dir / "hi.dat", lowTable());
    writeFile(dir / "script.txt", tableGameScript());
    const Outcome done = run({"--headless", "--script", "script.txt", "--record", "game.kmr"});
    EXPECT_EQ(done.status, 0) << done.err;
    const std::string table = file("hi.dat");
    EXPECT_NE(table, lowTable());
    return table;
  }

  platform::replay::Recording recording(const std::string& name) const {
    auto read = platform::replay::readRecording(file(name), KELMORAN_VERSION);
    EXPECT_TRUE(read) << read.failure().message;
    return read ? *read : platform::replay::Recording{};
  }
};

TEST_F(ReplayRun, AReplayEndsOnTheRecordedScreenAndLeavesThePlayersTableAlone) {
  const std::string table = recordTableGame();
  writeFile(dir / "hi.dat", "the player's own table\r\n");
  const Outcome done = run({"--replay", "game.kmr", "--headless"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.out, hashOf(file("final.bin")));
  EXPECT_EQ(file("hi.dat"), "the player's own table\r\n");
  // What the recorded run left is what the replay checked against.
  const auto recorded = recording("game.kmr");
  ASSERT_TRUE(recorded.end);
  ASSERT_EQ(recorded.end->files.size(), 1u);
  EXPECT_EQ(recorded.end->files[0].bytes, table);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"klmoran.bin", "hi.dat", "script.txt", "game.kmr",
                                          "landed.bin", "final.bin"}));
}

TEST_F(ReplayRun, AReplayThatGoesAnotherWaySaysWhere) {
  recordTableGame();
  const auto recorded = recording("game.kmr");
  const auto events = recordingedit::eventsOf(recorded);
  struct Change {
    const char* what;
    std::function<void(std::vector<platform::replay::Event>&, platform::replay::Recording&)> apply;
    std::string error;
  };
  const Change changes[] = {
      {"the first key is another key",
       [](auto& events, auto&) {
         for (auto& event : events) {
           if (event.take == Take::KEY) {
             event.value = '6' | 0x07 << 8;
             return;
           }
         }
       },
       "kelmoran: changed.kmr: diverges at poll \\d+: .*\n"},
      {"a clock reading is missing",
       [](auto& events, auto&) {
         for (std::size_t i = 0; i < events.size(); ++i) {
           if (events[i].take == Take::CLOCK) {
             events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
             return;
           }
         }
       },
       "kelmoran: changed.kmr: diverges at poll 1: the program reads the clock where the "
       "recording has a poll\n"},
      {"the recorded table is another",
       [](auto&, auto& recording) { recording.end->files[0].bytes = "another table\r\n"; },
       "kelmoran: changed.kmr: diverges at its end: hi.dat differs from the recorded one\n"},
      {"the recorded screen is another",
       [](auto&, auto& recording) { ++recording.end->screenHash; },
       "kelmoran: changed.kmr: diverges at its end: the screen differs from the recorded one\n"},
      {"the recording goes on after the end",
       [](auto& events, auto&) {
         events.push_back({Take::POLL, 0, 0});
         events.push_back({Take::CLOCK, 0, 0});
       },
       "kelmoran: changed.kmr: diverges at poll \\d+: the program ends where the recording goes "
       "on\n"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    auto changedEvents = events;
    auto changedRecording = recorded;
    change.apply(changedEvents, changedRecording);
    writeFile(dir / "changed.kmr", recordingedit::encode(changedRecording, changedEvents));
    const Outcome done = run({"--replay", "changed.kmr", "--headless"});
    EXPECT_EQ(done.status, 1);
    EXPECT_TRUE(std::regex_match(done.err, std::regex(change.error))) << done.err;
  }
}

TEST_F(ReplayRun, AFileThatIsNoWholeRecordingGivesItsMessage) {
  recordTableGame();
  const std::string whole = file("game.kmr");
  struct Damage {
    const char* what;
    std::string bytes;
    std::string error;
  };
  // The header block holds the picture: the data blocks start after it.
  const std::size_t dataStart =
      10 + 7 + 4 +
      (static_cast<unsigned char>(whole[11]) | static_cast<unsigned char>(whole[12]) << 8 |
       static_cast<unsigned char>(whole[13]) << 16);
  std::string flipped = whole;
  flipped[whole.size() / 2] = static_cast<char>(flipped[whole.size() / 2] ^ 0x10);
  std::string otherVersion = whole;
  otherVersion[8] = 9;
  const Damage damages[] = {
      {"empty", "", "kelmoran: bad.kmr: not a recording\n"},
      {"a script", "wait 1\n", "kelmoran: bad.kmr: not a recording\n"},
      {"cut in the header", whole.substr(0, 100), "kelmoran: bad.kmr: cut short in its header\n"},
      {"another format", otherVersion,
       "kelmoran: bad.kmr: recording format 9, this program reads format 1\n"},
      {"a flipped byte", flipped, "kelmoran: bad.kmr: damaged at byte \\d+\n"},
      {"cut after its start", whole.substr(0, dataStart + (whole.size() - dataStart) / 2),
       "kelmoran: bad.kmr: cut short after poll \\d+, and played to there\n"},
      {"cut before its end", whole.substr(0, whole.size() - 3),
       "kelmoran: bad.kmr: cut short after poll \\d+, and played to there\n"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    writeFile(dir / "bad.kmr", damage.bytes);
    const Outcome done = run({"--replay", "bad.kmr", "--headless"});
    EXPECT_EQ(done.status, 1);
    EXPECT_TRUE(std::regex_match(done.err, std::regex(damage.error))) << done.err;
  }
  const Outcome missing = run({"--replay", "none.kmr", "--headless"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "kelmoran: cannot read the recording 'none.kmr': No such file or directory\n");
}

// The recorder killed in the middle of a game: what it had written plays back
// to its last poll, the keys taken before the kill among it.
TEST_F(ReplayRun, ARecordingCutBySigkillPlaysBackToWhereItEnds) {
  writeFile(dir / "script.txt",
            "clock 30000\nwait 1\nkey \" \"\nwait 1\ntype \"44\"\nwait 1\nkey \" \"\n"
            "wait 100000\n");
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl(KELMORAN_BINARY, KELMORAN_BINARY, "--headless", "--script", "script.txt", "--record",
          "cut.kmr", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Long after the last key, while virtual time runs on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::size_t keys = 0;
  while (keys < 4 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string bytes = file("cut.kmr");
    if (const auto read = platform::replay::readRecording(bytes, KELMORAN_VERSION)) {
      const auto events = recordingedit::eventsOf(*read);
      keys = static_cast<std::size_t>(std::count_if(
          events.begin(), events.end(), [](const auto& e) { return e.take == Take::KEY; }));
    }
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(keys, 4u);
  const auto cut = recording("cut.kmr");
  EXPECT_FALSE(cut.end);
  const Outcome done = run({"--replay", "cut.kmr", "--headless"});
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.err, "kelmoran: cut.kmr: cut short after poll " + std::to_string(cut.polls) +
                          ", and played to there\n");
  EXPECT_TRUE(std::regex_match(done.out, std::regex("[0-9a-f]{16}\n"))) << done.out;
}

}  // namespace

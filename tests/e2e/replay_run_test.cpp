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
#include "support/special_files.h"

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

  // The program started in "run" with these arguments, not waited for; its
  // output goes to started.out.
  pid_t start(const std::vector<std::string>& arguments) const {
    const pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv{const_cast<char*>(KELMORAN_BINARY)};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      if (chdir(dir.c_str()) != 0) _exit(126);
      const int out = open("started.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int null = open("/dev/null", O_RDWR);
      dup2(out, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      alarm(RUN_LIMIT_SECONDS);
      execv(KELMORAN_BINARY, argv.data());
      _exit(127);
    }
    return child;
  }

  // The replays' scratch folders go here.
  fs::path useTemporaryFolder() const {
    const fs::path folder = root / "tmp";
    fs::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
    return folder;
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

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The names of a recording's data files say which files a replay writes: a
// name that is not one of the game's own two is refused before anything is.
TEST_F(ReplayRun, ARecordingIsDataNeverAPath) {
  recordTableGame();
  const auto recorded = recording("game.kmr");
  const auto events = recordingedit::eventsOf(recorded);
  const fs::path temporary = useTemporaryFolder();
  const std::string victim = (root / "victim").string();
  struct Case {
    const char* what;
    std::string name;
    bool inEnd;           // in the end block, else in the header
    std::string printed;  // the name as the message shows it
  };
  const Case cases[] = {
      {"an absolute path", victim, false, victim},
      {"a path out of the scratch folder", "../../victim", false, "../../victim"},
      {"a data file twice", "hi.dat", false, "hi.dat"},
      {"a name with a raw byte",
       "hi\x86"
       "dat",
       false, "hi\\x86dat"},
      {"a name with a terminal's escape", "\x1b]0;x\a", false, "\\x1b]0;x\\x07"},
      {"an absolute path in the end", victim, true, victim},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto changed = recorded;
    auto& files = c.inEnd ? changed.end->files : changed.header.files;
    files.push_back({c.name, std::string("written by the recording\n")});
    writeFile(dir / "evil.kmr", recordingedit::encode(changed, events));
    const std::string table = file("hi.dat");
    const Outcome done = run({"--replay", "evil.kmr", "--headless"});
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.err, "kelmoran: evil.kmr: names a data file '" + c.printed +
                            "', which is not one of the game's\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
    EXPECT_EQ(file("hi.dat"), table);
    EXPECT_EQ(namesIn(temporary), std::set<std::string>{});
  }
  unsetenv("TMPDIR");
}

// What is not a regular file of a recording's size is refused at once, with
// one line; nothing waits on a FIFO or reads a device without end.
TEST_F(ReplayRun, ARecordingThatIsNoFileOfItsSizeIsRefusedAtOnce) {
  makeSpecialFiles(dir);
  fs::create_symlink("fifo", dir / "hi.dat.1.kmr");
  fs::create_symlink("zero", dir / "hi.dat.2.kmr");
  writeFile(dir / "large.kmr", std::string(platform::replay::MAX_RECORDING_BYTES + 1, 'x'));
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string error;
  };
  const std::string notRegular = "': not a regular file\n";
  const Case cases[] = {
      {"a FIFO",
       {"--replay", "fifo", "--headless"},
       "kelmoran: cannot read the recording 'fifo" + notRegular},
      {"/dev/zero",
       {"--replay", "zero", "--headless"},
       "kelmoran: cannot read the recording 'zero" + notRegular},
      {"a directory",
       {"--replay", "dir", "--headless"},
       "kelmoran: cannot read the recording 'dir" + notRegular},
      {"an entry's recording that leads to a FIFO",
       {"--replay-entry", "1", "--headless"},
       "kelmoran: cannot read the recording 'hi.dat.1.kmr" + notRegular},
      {"an entry's recording that leads to /dev/zero",
       {"--replay-entry", "2", "--headless"},
       "kelmoran: cannot read the recording 'hi.dat.2.kmr" + notRegular},
      {"a file over the size limit",
       {"--replay", "large.kmr", "--headless"},
       "kelmoran: cannot read the recording 'large.kmr': larger than 8 MiB, the most a "
       "recording holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome done = run(c.arguments);
    EXPECT_EQ(done.status, 1);
    EXPECT_EQ(done.err, c.error);
  }
}

// SIGINT or SIGTERM ends a headless run as the window's close does: status 0,
// and a replay's scratch folder gone with it. The replays are of ten minutes,
// which take a second or more to play; one that reached its end would print
// its hash, so an empty output says that the signal ended it.
TEST_F(ReplayRun, AStopSignalEndsAHeadlessRunWithItsNormalEnd) {
  writeFile(dir / "long-replay.txt", "wait 600\n");
  ASSERT_EQ(
      run({"--headless", "--script", "long-replay.txt", "--record", "long-replay.kmr"}).status, 0);
  writeFile(dir / "long.txt", "wait 1\ndump started.bin\nwait 100000\n");
  const fs::path temporary = useTemporaryFolder();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int signal;
    fs::path underWay;  // what is there once the run is under way
  };
  const Case cases[] = {
      {"SIGTERM on a replay", {"--replay", "long-replay.kmr", "--headless"}, SIGTERM, temporary},
      {"SIGINT on a replay", {"--replay", "long-replay.kmr", "--headless"}, SIGINT, temporary},
      {"SIGTERM on a script", {"--headless", "--script", "long.txt"}, SIGTERM, "started.bin"},
      {"SIGINT on a recorded script",
       {"--headless", "--script", "long.txt", "--record", "long.kmr"},
       SIGINT,
       "started.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "started.bin");
    const pid_t child = start(c.arguments);
    const auto underWay = [&] {
      return c.underWay == temporary ? !namesIn(temporary).empty() : fs::exists(dir / c.underWay);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline && !underWay()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, c.signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(file("started.out"), "") << "the run reached its end before the signal";
    EXPECT_EQ(namesIn(temporary), std::set<std::string>{});
  }
  unsetenv("TMPDIR");
}

// --record writes only a file of its own: never a data file of the game, and
// a file that is there only when asked to.
TEST_F(ReplayRun, ARecordingNeverTakesThePlayersFiles) {
  writeFile(dir / "script.txt", "wait 1\n");
  writeFile(dir / "mine.kmr", "the player's own file\n");
  fs::create_directory(dir / "sub");
  fs::create_symlink("hi.dat", dir / "link.kmr");
  const std::string table = file("hi.dat"), picture = file("klmoran.bin");
  const std::string dataFile = "': it is one of the game's data files\n";
  struct Case {
    const char* what;
    std::string name;
    bool force;
    std::string error;  // empty: recorded
  };
  const Case cases[] = {
      {"the table", "hi.dat", false, dataFile},
      {"the table, forced", "hi.dat", true, dataFile},
      {"the picture", "klmoran.bin", false, dataFile},
      {"the table by another way", "sub/../hi.dat", true, dataFile},
      {"a link to the table", "link.kmr", true, dataFile},
      {"a file that is there", "mine.kmr", false, "': the file exists (--force replaces it)\n"},
      {"a file that is there, forced", "mine.kmr", true, ""},
      {"a new name", "new.kmr", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments{"--headless", "--script", "script.txt", "--record", c.name};
    if (c.force) arguments.push_back("--force");
    const Outcome done = run(arguments);
    if (c.error.empty()) {
      EXPECT_EQ(done.status, 0) << done.err;
      EXPECT_TRUE(platform::replay::readRecording(file(c.name), KELMORAN_VERSION));
    } else {
      EXPECT_EQ(done.status, 1);
      EXPECT_EQ(done.err, "kelmoran: cannot record in '" + (dir / c.name).string() + c.error);
    }
    EXPECT_EQ(file("hi.dat"), table);
    EXPECT_EQ(file("klmoran.bin"), picture);
    if (c.name == "mine.kmr" && !c.force) {
      EXPECT_EQ(file("mine.kmr"), "the player's own file\n");
    }
  }
}

// A recording that cannot be written stops with a line; the game goes on to
// its end, and the score it made is in the table.
TEST_F(ReplayRun, AFullDiskStopsTheRecordingAndTheGamePlaysOnToItsScore) {
  writeFile(dir / "hi.dat", lowTable());
  writeFile(dir / "script.txt", tableGameScript());
  const Outcome done =
      run({"--headless", "--script", "script.txt", "--record", "/dev/full", "--force"});
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.err,
            "kelmoran: cannot write the recording '/dev/full': No space left on device; the game "
            "goes on unrecorded\n");
  EXPECT_NE(file("hi.dat"), lowTable());
  EXPECT_NE(file("hi.dat").find("Zed"), std::string::npos) << file("hi.dat");
  EXPECT_TRUE(fs::exists(dir / "final.bin"));
}

}  // namespace

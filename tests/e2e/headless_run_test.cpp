// The whole program, run as a process on scripts in a scratch directory.
#include <sys/stat.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;
using gamerun::cellColour;
using gamerun::Outcome;

// A scratch directory with the shipped data files, where the program runs.
class ProgramTest : public gamerun::GameRun {};

TEST_F(ProgramTest, TheAttractCycleIsTheSameOnEveryRunAndEscapeEndsIt) {
  const std::string script =
      "wait 0.002\ndump early.bin\nwait 1\ndump mid.bin\nwait 4\nshot late.png\ndump late.bin\n"
      "key esc\nwait 60\ndump never.bin\n";
  const Outcome first = play(script);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "");
  // Escape ended the program long before the script's end.
  EXPECT_FALSE(fs::exists(dir / "never.bin"));
  std::vector<std::string> dumps;
  for (const char* name : {"early.bin", "mid.bin", "late.bin"}) {
    dumps.push_back(readFile(dir / name));
    ASSERT_EQ(dumps.back().size(), 64000u) << name;
  }
  const std::string shot = readFile(dir / "late.png");
  EXPECT_EQ(shot.substr(1, 3), "PNG");

  const Outcome second = play(script);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(readFile(dir / "early.bin"), dumps[0]);
  EXPECT_EQ(readFile(dir / "mid.bin"), dumps[1]);
  EXPECT_EQ(readFile(dir / "late.bin"), dumps[2]);
  EXPECT_EQ(readFile(dir / "late.png"), shot);
  EXPECT_NE(dumps[0], dumps[2]) << "the attract display does not move";

  // Before the first game the attract board is full of colours 1 and 2.
  std::set<int> colours;
  for (int row = 0; row < 21; ++row) {
    for (int column = 0; column < 11; ++column) colours.insert(cellColour(dumps[0], row, column));
  }
  EXPECT_EQ(colours, (std::set<int>{1, 2}));

  // The status lines (text rows 22 and 23) are printed, white on black.
  std::set<int> statusColours;
  for (std::size_t i = 320 * 168; i < 320 * 184; ++i) {
    statusColours.insert(static_cast<unsigned char>(dumps[1][i]));
  }
  EXPECT_TRUE(statusColours.count(15) && statusColours.count(0));
}

// `present` writes the picture as the window shows it: at 1600 x 1200 each
// frame pixel is a block of 5 x 6 of the frame shot's pixel. A colour setting
// changes the presented well and nothing else: not the dumps, not the frame
// shots, not the recording, not the presented picture outside the well.
TEST_F(ProgramTest, ColourSettingsChangeOnlyThePresentedWell) {
  const std::string script =
      "wait 3\ndump d.bin\nshot s.png\npresent 960 720 p.png\npresent 1600 1200 big.png\n"
      "present 960 720 paused.png paused\nkey esc\n";
  const auto picture = [&](const char* name, png_uint_32 width, png_uint_32 height) {
    png_uint_32 w = 0, h = 0;
    auto rgb = readPng((dir / name).string(), w, h);
    EXPECT_EQ(w, width) << name;
    EXPECT_EQ(h, height) << name;
    return rgb;
  };
  writeFile(dir / "script.txt", script);
  ASSERT_EQ(run({"--headless", "--script", "script.txt", "--record", "r.kmr"}).status, 0);
  const std::string dump = readFile(dir / "d.bin"), shot = readFile(dir / "s.png");
  const std::string recording = readFile(dir / "r.kmr");
  const auto frame = picture("s.png", 320, 200);
  const auto big = picture("big.png", 1600, 1200);
  const auto normal = picture("p.png", 960, 720);
  for (std::size_t y = 0; y < 1200; ++y) {
    for (std::size_t x = 0; x < 1600; ++x) {
      for (std::size_t c = 0; c < 3; ++c) {
        ASSERT_EQ(big[(y * 1600 + x) * 3 + c], frame[(y / 6 * 320 + x / 5) * 3 + c])
            << x << "," << y;
      }
    }
  }
  EXPECT_NE(picture("paused.png", 960, 720), normal) << "no cue over the paused picture";

  // The well: frame x 0 ... 87, y 0 ... 167, and the blend of its last row.
  const auto inWell = [](std::size_t x, std::size_t y) { return x < 88 * 3 && y < 606; };
  for (const char* setting : {"patterns", "deutan", "tritan+patterns", "all"}) {
    // A recording never replaces a file: each run has one of its own.
    const std::string recorded = std::string("r-") + setting + ".kmr";
    const Outcome outcome = run({"--headless", "--script", "script.txt", "--record", recorded,
                                 "--colours", setting, "--calm-flashes"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(readFile(dir / "d.bin"), dump) << setting;
    EXPECT_EQ(readFile(dir / recorded), recording) << setting;
    EXPECT_EQ(readFile(dir / "s.png"), shot) << setting;
    const auto shown = picture("p.png", 960, 720);
    std::size_t wellChanged = 0, outsideChanged = 0;
    for (std::size_t y = 0; y < 720; ++y) {
      for (std::size_t x = 0; x < 960; ++x) {
        const std::size_t i = (y * 960 + x) * 3;
        const bool same = std::equal(&shown[i], &shown[i] + 3, &normal[i]);
        if (!same) ++(inWell(x, y) ? wellChanged : outsideChanged);
      }
    }
    EXPECT_GT(wellChanged, 1000u) << setting;
    EXPECT_EQ(outsideChanged, 0u) << setting;
  }
}

TEST_F(ProgramTest, AGameWithAQualifyingScoreRewritesTheTable) {
  std::string table;
  for (int i = 0; i < 10; ++i) table += "Nobody              1 -0001\r\n";
  writeFile(dir / "hi.dat", table);
  const Outcome done = play(
      "wait 0.1\nkey \" \"\nwait 3\nkey esc\nwait 3\ntype \"Tester\"\nkey enter\nwait 3\n"
      "key esc\nwait 10\n");
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, "");
  // Score 0 beats -1: the new entry is on top, the rest moved down by one.
  const std::string expected = "Tester              1 00000\r\n" + table.substr(0, 9 * 29);
  EXPECT_EQ(readFile(dir / "hi.dat"), expected);
}

// Each comfort on and off through the headless host: the exact game unless
// the script asks, --classic over the script, and a recording of the run that
// replays as it went (the recording states the comforts).
struct ComfortCase {
  const char* name;
  std::string comforts;            // the script's comfort lines
  std::vector<std::string> extra;  // more of the command line
  std::string name20;              // the new entry's name in hi.dat
};

class ComfortTest : public ProgramTest, public ::testing::WithParamInterface<ComfortCase> {};

TEST_P(ComfortTest, TheNameIsWhatTheComfortsMakeIt) {
  std::string table;
  for (int i = 0; i < 10; ++i) table += "Nobody              1 -0001\r\n";
  writeFile(dir / "hi.dat", table);
  // "44" typed as the game ends, before the name prompt appears.
  writeFile(dir / "script.txt", GetParam().comforts +
                                    "wait 0.1\nkey \" \"\nwait 3\nkey esc\ntype \"44\"\nwait 3\n"
                                    "type \"Tester\"\nkey enter\nwait 3\nkey esc\nwait 10\n");
  std::vector<std::string> arguments{"--headless", "--script", "script.txt", "--record", "r.kmr"};
  arguments.insert(arguments.end(), GetParam().extra.begin(), GetParam().extra.end());
  const Outcome done = run(arguments);
  EXPECT_EQ(done.status, 0) << done.err;
  const std::string expected = GetParam().name20 + "1 00000\r\n" + table.substr(0, 9 * 29);
  EXPECT_EQ(readFile(dir / "hi.dat"), expected);
  writeFile(dir / "hi.dat", table);
  const Outcome replayed = run({"--headless", "--replay", "r.kmr"});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Comforts, ComfortTest,
    ::testing::Values(
        ComfortCase{"Classic", "", {}, "44Tester            "},
        ComfortCase{"FreshName", "comfort fresh_name\n", {}, "Tester              "},
        ComfortCase{
            "OtherComforts", "comfort game_over\ncomfort arrow_keys\n", {}, "44Tester            "},
        ComfortCase{
            "ClassicOverTheScript", "comfort fresh_name\n", {"--classic"}, "44Tester            "}),
    [](const auto& info) { return std::string(info.param.name); });

// The game-over card through the headless host: `present` shows it after a
// game that did not enter the table (the frame, its dump, stays the game's),
// and the space that would start the next game only takes it away. The
// exact game starts that game.
TEST_F(ProgramTest, TheGameOverCardShowsAtPresentationAndTakesOneKey) {
  const auto cellsLit = [](const std::string& dump) {
    int lit = 0;
    for (int row = 0; row < 21; ++row) {
      for (int column = 0; column < 11; ++column) lit += cellColour(dump, row, column) != 0;
    }
    return lit;
  };
  std::map<bool, std::string> over, presented;
  for (const bool comfort : {false, true}) {
    SCOPED_TRACE(comfort);
    const Outcome done = play(std::string(comfort ? "comfort game_over\n" : "") +
                              "wait 0.1\nkey \" \"\nwait 3\nkey esc\nwait 0.3\ndump over.bin\n"
                              "present 960 720 over.png\nkey \" \"\nwait 8\ndump later.bin\n");
    ASSERT_EQ(done.status, 0) << done.err;
    over[comfort] = readFile(dir / "over.bin");
    presented[comfort] = readFile(dir / "over.png");
    const int lit = cellsLit(readFile(dir / "later.bin"));
    // An attract board fills the well, and its resolution leaves most of it;
    // a game's first seconds hold a few pieces.
    if (comfort) {
      EXPECT_GT(lit, 40) << "a game started: the space went past the card";
    } else {
      EXPECT_LT(lit, 12) << "no game started";
    }
  }
  EXPECT_EQ(over[true], over[false]) << "the card reached the frame";
  EXPECT_NE(presented[true], presented[false]) << "no card presented";
}

TEST_F(ProgramTest, ScriptErrorsNameTheLineAndStopBeforeTheProgram) {
  const Outcome bad = play("wait 1\n# fine\nfoo 3\ndump x.bin\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "script.txt:3: unknown command 'foo'\n");
  EXPECT_EQ(bad.out, "");

  const Outcome late = play("wait 1\nclock 5\n");
  EXPECT_EQ(late.status, 2);
  EXPECT_EQ(late.err, "script.txt:2: 'clock' must come before every other command\n");

  const Outcome missing = run({"--headless", "--script", "nothing.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "kelmoran: cannot read script 'nothing.txt': No such file or directory\n");

  const Outcome folder = run({"--headless", "--script", "."});
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "kelmoran: cannot read script '.': Is a directory\n");

  // A script larger than 16 MiB is refused as a whole, before a line of it is
  // parsed; one of exactly 16 MiB is taken.
  std::string large(16 << 20, '\n');
  large.replace(0, 8, "wait 0.1");
  writeFile(dir / "large.txt", large);
  EXPECT_EQ(run({"--headless", "--script", "large.txt"}).status, 0);
  writeFile(dir / "large.txt", large + "\n");
  for (const char* script : {"large.txt", "/dev/zero"}) {
    const Outcome refused = run({"--headless", "--script", script});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "kelmoran: script '" + std::string(script) + "' is larger than 16 MiB\n");
  }
}

TEST_F(ProgramTest, AnUnwritableDumpEndsTheRunWithStatusOne) {
  const Outcome done = play("wait 0.5\ndump no/such/dir.bin\nwait 5\n");
  EXPECT_EQ(done.status, 1);
  EXPECT_NE(done.err.find("cannot write 'no/such/dir.bin'"), std::string::npos) << done.err;
}

TEST_F(ProgramTest, CommandLine) {
  const std::string usage = "Usage: kelmoran [OPTION]...\n";
  const std::string tryHelp = "\nTry 'kelmoran --help'.\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // all of standard error
    gamerun::Stdout stdoutTo = gamerun::Stdout::CAPTURED;
  };
  const Case cases[] = {
      {{"--version"}, 0, "kelmoran 1.0.0\n", ""},
      {{"-v"}, 0, "kelmoran 1.0.0\n", ""},
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--export-rules"}, 0, "{\"screen\":[320,200],\"pixelShape\":[5,6],\"rows\":21,", ""},
      {{"--hel"}, 0, usage, ""},
      {{"--he"}, 2, "", "kelmoran: option '--he' is ambiguous" + tryHelp},
      // An answer that cannot be written is a failure.
      {{"--help"},
       1,
       "",
       "kelmoran: write error: No space left on device\n",
       gamerun::Stdout::FULL},
      {{"-v"}, 1, "", "kelmoran: write error: Bad file descriptor\n", gamerun::Stdout::CLOSED},
      {{"--bogus"}, 2, "", "kelmoran: option '--bogus' is not known" + tryHelp},
      {{"--bogus=3"}, 2, "", "kelmoran: option '--bogus' is not known" + tryHelp},
      {{"-x"}, 2, "", "kelmoran: option '-x' is not known" + tryHelp},
      {{"--scale", "0"},
       2,
       "",
       "kelmoran: option '--scale' needs a whole number from 1 to 16, not '0'" + tryHelp},
      {{"--scale=17"},
       2,
       "",
       "kelmoran: option '--scale' needs a whole number from 1 to 16, not '17'" + tryHelp},
      {{"--scale", "3x"},
       2,
       "",
       "kelmoran: option '--scale' needs a whole number from 1 to 16, not '3x'" + tryHelp},
      {{"--scale="},
       2,
       "",
       "kelmoran: option '--scale' needs a whole number from 1 to 16, not ''" + tryHelp},
      {{"--scale"}, 2, "", "kelmoran: option '--scale' needs a value" + tryHelp},
      {{"--colours", "red"},
       2,
       "",
       "kelmoran: option '--colours' needs normal, protan, deutan, tritan, all or patterns (or a "
       "palette+patterns), not 'red'" +
           tryHelp},
      {{"--volume=101"},
       2,
       "",
       "kelmoran: option '--volume' needs a whole number from 0 to 100, not '101'" + tryHelp},
      {{"--headless", "--script", "s.txt", "--volume", "0"},
       2,
       "",
       "kelmoran: option '--volume' has no meaning with '--headless'" + tryHelp},
      {{"--mute=yes"}, 2, "", "kelmoran: option '--mute' takes no value" + tryHelp},
      {{"extra"}, 2, "", "kelmoran: unexpected argument 'extra'" + tryHelp},
      // A value of any length is quoted by its first 40 bytes, whole characters only.
      {{"--scale", std::string(100000, '7')},
       2,
       "",
       "kelmoran: option '--scale' needs a whole number from 1 to 16, not '" +
           std::string(40, '7') + "...'" + tryHelp},
      {{std::string(39, 'x') + "\u00e9" + std::string(100000, 'y')},
       2,
       "",
       "kelmoran: unexpected argument '" + std::string(39, 'x') + "...'" + tryHelp},
      {{"--" + std::string(100000, 'q')},
       2,
       "",
       "kelmoran: option '--" + std::string(38, 'q') + "...' is not known" + tryHelp},
      {{"--headless"},
       2,
       "",
       "kelmoran: option '--headless' needs '--script FILE' or '--replay FILE'" + tryHelp},
      {{"--replay", "a.kmr", "--record", "b.kmr"},
       2,
       "",
       "kelmoran: a replay takes no '--record', '--script' or second replay" + tryHelp},
      // An empty name is no file: never a window, nor a run recorded nowhere.
      {{"--replay", ""}, 2, "", "kelmoran: option '--replay' needs a file name, not ''" + tryHelp},
      {{"--headless", "--script", "s.txt", "--record="},
       2,
       "",
       "kelmoran: option '--record' needs a file name, not ''" + tryHelp},
      {{"--headless", "--script="},
       2,
       "",
       "kelmoran: option '--script' needs a file name, not ''" + tryHelp},
      {{"--force"}, 2, "", "kelmoran: option '--force' works only with '--record FILE'" + tryHelp},
      {{"--replay-entry", "11"},
       2,
       "",
       "kelmoran: option '--replay-entry' needs a whole number from 1 to 10, not '11'" + tryHelp},
      // A hall is an address and nothing more: never a path, a user or another scheme.
      {{"--share-entry", "1", "--hall", "http://127.0.0.1:8090/api/entries"},
       2,
       "",
       "kelmoran: option '--hall' needs an http:// or https:// URL of a host and an optional "
       "port, not 'http://127.0.0.1:8090/api/entries'" +
           tryHelp},
      {{"--share-entry", "1", "--hall", "ftp://127.0.0.1"},
       2,
       "",
       "kelmoran: option '--hall' needs an http:// or https:// URL of a host and an optional "
       "port, not 'ftp://127.0.0.1'" +
           tryHelp},
      {{"--hall", "http://127.0.0.1:8090"},
       2,
       "",
       "kelmoran: option '--hall' works only with '--share-entry N'" + tryHelp},
      {{"--share-entry", "1", "--headless"},
       2,
       "",
       "kelmoran: option '--share-entry' takes no other option but '--hall'" + tryHelp},
      {{"--share-entry", "0"},
       2,
       "",
       "kelmoran: option '--share-entry' needs a whole number from 1 to 10, not '0'" + tryHelp},
      {{"--script", "s.txt"},
       2,
       "",
       "kelmoran: option '--script' works only with '--headless'" + tryHelp},
      {{"--headless", "--script", "s.txt", "--scale=2"},
       2,
       "",
       "kelmoran: option '--scale' has no meaning with '--headless'" + tryHelp},
      {{"--fullscreen", "--headless", "--script=s.txt"},
       2,
       "",
       "kelmoran: option '--fullscreen' has no meaning with '--headless'" + tryHelp},
      {{"--headless", "--mute", "--script", "s.txt"},
       2,
       "",
       "kelmoran: option '--mute' has no meaning with '--headless'" + tryHelp},
      // Help stops the scan, as in other tools; an error before it still counts.
      {{"--help", "--bogus"}, 0, usage, ""},
      {{"--bogus", "--help"}, 2, "", "kelmoran: option '--bogus' is not known" + tryHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const Outcome done = run(c.arguments, false, c.stdoutTo);
    EXPECT_EQ(done.status, c.status);
    EXPECT_EQ(c.out.empty() ? done.out : done.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(done.err, c.err);
  }
}

TEST_F(ProgramTest, TheUsageTextNamesEveryOptionAndBothForms) {
  const Outcome done = run({"--help"});
  for (const char* word : {"-h, --help", "-v, --version", "--scale N", "--fullscreen", "--mute",
                           "--headless", "--script FILE", "--export-rules", "--share-entry N",
                           "--hall URL", "kelmoran --headless --script FILE"}) {
    EXPECT_NE(done.out.find(word), std::string::npos) << word;
  }
}

TEST_F(ProgramTest, TheUsageTextListsTheKeysOfTheGameAndOfTheWindow) {
  const Outcome done = run({"--help"});
  const std::size_t keys = done.out.find("\nKeys of the game:\n");
  ASSERT_NE(keys, std::string::npos) << done.out;
  for (const char* row : {"Space", "4, 6", "5", "Esc", "Enter", "Alt+Enter", "Pause, Alt+P",
                          "Alt+M", "Alt+minus, Alt+plus", "Print Screen, Alt+S"}) {
    EXPECT_NE(done.out.find("\n  " + std::string(row) + "  ", keys), std::string::npos) << row;
  }
}

struct BrokenCase {
  const char* name;
  std::function<void(const fs::path& dir)> prepare;
  const char* message;
  const char* file = "klmoran.bin";  // named on standard error with the directory
};

class BrokenDataTest : public ProgramTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDataTest, BrokenDataFilesStopTheProgramWithTheirReport) {
  const BrokenCase& c = GetParam();
  c.prepare(dir);
  const std::string table = fs::is_regular_file(dir / "hi.dat") ? readFile(dir / "hi.dat") : "";
  const Outcome done = play("wait 5\n");
  // A failure, not a normal end, though the end of the script ended it.
  EXPECT_EQ(done.status, 1);
  const std::regex report("\r?\n" + std::string(c.message) +
                          " in module KELMORAN at address [0-9A-F]{4}:[0-9A-F]{4}\r?\n");
  EXPECT_TRUE(std::regex_search(done.out, report)) << done.out;
  EXPECT_EQ(done.out.find("Hit any key"), std::string::npos);
  EXPECT_EQ(done.err, "kelmoran: file '" + std::string(c.file) + "', looked for in '" +
                          fs::canonical(dir).string() + "'\n");
  if (!table.empty()) {
    EXPECT_EQ(readFile(dir / "hi.dat"), table);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DataFiles, BrokenDataTest,
    ::testing::Values(BrokenCase{"NoPicture",
                                 [](const fs::path& dir) { fs::remove(dir / "klmoran.bin"); },
                                 "File not found"},
                      BrokenCase{"PictureIsADirectory",
                                 [](const fs::path& dir) {
                                   fs::remove(dir / "klmoran.bin");
                                   fs::create_directory(dir / "klmoran.bin");
                                 },
                                 "Path/File access error"},
                      BrokenCase{"PictureCutShort",
                                 [](const fs::path& dir) {
                                   writeFile(dir / "klmoran.bin",
                                             readFile(dir / "klmoran.bin").substr(0, 1000));
                                 },
                                 "Bad file mode"},
                      BrokenCase{"NoTable", [](const fs::path& dir) { fs::remove(dir / "hi.dat"); },
                                 "File not found", "hi.dat"},
                      BrokenCase{"TableOfNineLines",
                                 [](const fs::path& dir) {
                                   std::string nineLines;
                                   for (int i = 0; i < 9; ++i)
                                     nineLines += "Somebody            1 00100\r\n";
                                   writeFile(dir / "hi.dat", nineLines);
                                 },
                                 "Input past end of file", "hi.dat"},
                      // Refused at once, without waiting for a writer or reading without end.
                      BrokenCase{"PictureIsAFifo",
                                 [](const fs::path& dir) {
                                   fs::remove(dir / "klmoran.bin");
                                   mkfifo((dir / "klmoran.bin").c_str(), 0644);
                                 },
                                 "Path/File access error"},
                      BrokenCase{"TableIsAFifo",
                                 [](const fs::path& dir) {
                                   fs::remove(dir / "hi.dat");
                                   mkfifo((dir / "hi.dat").c_str(), 0644);
                                 },
                                 "Path/File access error", "hi.dat"},
                      BrokenCase{"TableLeadsToDevZero",
                                 [](const fs::path& dir) {
                                   fs::remove(dir / "hi.dat");
                                   fs::create_symlink("/dev/zero", dir / "hi.dat");
                                 },
                                 "Path/File access error", "hi.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, AReportIntoAPipeWhoseReaderHasGoneStillEndsWithStatusOne) {
  fs::remove(dir / "hi.dat");
  outputClosed = true;
  EXPECT_EQ(play("wait 5\n").status, 1);
}

}  // namespace

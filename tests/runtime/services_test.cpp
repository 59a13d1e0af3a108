#include "runtime/services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/scancodes.h"
#include "runtime/textfile.h"
#include "support/host_fixture.h"
#include "support/runtime_error.h"
#include "support/timed_host.h"

namespace {

using platform::Keystroke;

// pollKey

struct PollCase {
  const char* name;
  std::vector<Keystroke> typed;
  std::vector<Text> results;  // of successive calls
};

class PollKeyTest : public HostFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollKeyTest, TakesOneKeystrokePerCall) {
  for (const Keystroke& key : GetParam().typed) host.keys().push(key);
  for (const Text& expected : GetParam().results) EXPECT_EQ(pollKey(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PollKeyTest,
    ::testing::Values(
        PollCase{"Nothing", {}, {"", ""}},
        PollCase{"OldestFirst", {{'4', 5}, {' ', scan::SPACE}}, {"4", " ", ""}},
        PollCase{"EscapeAndCtrlC", {{27, scan::ESCAPE}, {3, scan::C}}, {"\x1b", "\x03"}},
        PollCase{"ScanCodeOnly", {{0, scan::UP}}, {Text{'\0', 72}}},
        PollCase{"HighCharacter", {{0xE1, 0}}, {"\xE1"}},
        PollCase{"MarkersSkipped",
                 {platform::CTRL_BREAK, {253, 0}, {224, scan::UP}, {240, 0}, {'6', 7}},
                 {"6", ""}},
        PollCase{"OnlyBreak", {platform::CTRL_BREAK}, {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// clockSeconds

class ClockHost : public platform::VirtualHost {
 public:
  std::int32_t clockHundredths() override { return reading; }
  std::int32_t reading = 0;
};

TEST(ClockSecondsTest, EveryReadingIsTheNearestSingle) {
  ClockHost host;
  platform::setHost(&host);
  host.reading = 8639999;
  EXPECT_EQ(clockSeconds(), 86399.9921875f);
  // 100 * f is exact in double for every single f below 86400, so the
  // distances compare exactly.
  int wrong = 0;
  for (std::int32_t n = 0; n < platform::HUNDREDTHS_PER_DAY; ++n) {
    host.reading = n;
    const float f = clockSeconds();
    const double error = std::fabs(100.0 * f - n);
    const float below = std::nextafter(f, 0.0f);
    const float above = std::nextafter(f, 1.0e6f);
    if (error > std::fabs(100.0 * below - n) || error > std::fabs(100.0 * above - n)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  platform::setHost(nullptr);
}

TEST_F(HostFixture, ClockFollowsVirtualTimeInSystemTicks) {
  const float start = clockSeconds();
  EXPECT_FLOAT_EQ(start, 43200.0f);
  host.advance(1000000);
  const float later = clockSeconds();
  EXPECT_GT(later, 43200.9f);
  EXPECT_LT(later, 43201.1f);
}

// Random numbers

TEST_F(HostFixture, RandomUnitWithoutSeeding) {
  EXPECT_EQ(randomSeed, 327680u);
  EXPECT_EQ(randomUnit(), 0.7055475115776062f);
  EXPECT_EQ(randomUnit(), 0.5334240198135376f);
  EXPECT_EQ(randomUnit(), 0.5795186161994934f);
}

TEST_F(HostFixture, SeedRandomSetsTheMiddleAndHighBytes) {
  seedRandom(43200.5);
  EXPECT_EQ(randomSeed, 0x58F500u);
  EXPECT_EQ(randomUnit(), 0.7998010516166687f);

  startServices();
  seedRandom(0.0);
  EXPECT_EQ(randomSeed, 0u);
  EXPECT_EQ(randomUnit(), 0.7641412615776062f);

  randomSeed = 0x1234ABu;
  seedRandom(0.0);
  EXPECT_EQ(randomSeed, 0xABu);
}

TEST_F(HostFixture, RandomUnitStaysBelowOne) {
  // The generator has full period 2^24: every state comes once.
  for (int i = 0; i < (1 << 24); ++i) {
    const float u = randomUnit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  EXPECT_EQ(randomSeed, 327680u);
}

// Numbers as text

TEST(NumberTextTest, SignBlankAndDigits) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {450, " 450"}, {0, " 0"}, {-7, "-7"}, {32767, " 32767"}, {-32768, "-32768"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(numberText(n), text) << n;
}

TEST(NumberValueTest, ReadsTheNumberAtTheStart) {
  const std::pair<Text, double> cases[] = {
      {"", 0.0},
      {"00450", 450.0},
      {" 0123", 123.0},
      {"0-123", 0.0},
      {"12ab", 12.0},
      {"1 2", 12.0},
      {"\t\r\n 3\t4", 34.0},
      {"- 7.5", -7.5},
      {"+.25", 0.25},
      {"1.2.3", 1.2},
      {"1.5E3", 1500.0},
      {"2d-2", 0.02},
      {"1 e + 2", 100.0},
      {"3E", 3.0},
      {"3e+x", 3.0},
      {"abc", 0.0},
      {"-", 0.0},
      {"&H1F", 31.0},
      {"&hff", 255.0},
      {"&H 1F", 0.0},
      {"&O17", 15.0},
      {"&17", 15.0},
      {"&18", 1.0},
      {" &o7", 7.0},
      {"0.1", 0.1},
      {Text(255, ' ') + "5", 0.0},
      {Text(254, ' ') + "5", 5.0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(numberValue(text), value) << '"' << text << '"';
}

TEST(NumberValueTest, StopsAfter255Bytes) {
  EXPECT_EQ(numberValue(Text(300, '1')), std::stod(Text(255, '1')));
}

// Text operations

TEST(TextOperationsTest, Results) {
  EXPECT_EQ(textLength(""), 0);
  EXPECT_EQ(textLength(Text(32767, 'x')), 32767);
  EXPECT_EQ(subText("abc", 4, 1), "");
  EXPECT_EQ(subText("abc", 5, 5), "");
  EXPECT_EQ(subText("abc", 2, 10), "bc");
  EXPECT_EQ(subText("abc", 1, 0), "");
  EXPECT_EQ(subText("abcdef", 2, 3), "bcd");
  EXPECT_EQ(leftText("abc", 20), "abc");
  EXPECT_EQ(leftText("abc", 0), "");
  EXPECT_EQ(leftText("abc", 2), "ab");
  EXPECT_EQ(trimLeadingBlanks("  a b "), "a b ");
  EXPECT_EQ(trimLeadingBlanks("\t a"), "\t a");
  EXPECT_EQ(trimLeadingBlanks("   "), "");
  EXPECT_EQ(charText(0), Text(1, '\0'));
  EXPECT_EQ(charText(255), "\xFF");
  EXPECT_EQ(joinText("ab", "c"), "abc");
  EXPECT_EQ(joinText(Text(32766, 'x'), "y").size(), 32767u);
  EXPECT_TRUE(sameText("Ann", "Ann"));
  EXPECT_FALSE(sameText("Ann", "ann"));
  EXPECT_FALSE(sameText("Ann", "Ann "));
}

TEST(TextOperationsTest, IllegalFunctionCalls) {
  const std::function<void()> calls[] = {
      [] { subText("abc", 0, 1); },
      [] { subText("abc", 1, -1); },
      [] { subText("abc", -5, 1); },
      [] { leftText("abc", -1); },
      [] { charText(256); },
      [] { charText(-1); },
      [] { joinText(Text(32767, 'x'), "y"); },
  };
  for (const auto& call : calls) EXPECT_EQ(errorOf(call), "Illegal function call");
}

// Run-time errors and program end

TEST(RaiseRuntimeErrorTest, NamesThePlaceOfTheCall) {
  auto placeOf = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const RuntimeError& error) {
      return std::make_pair(error.segment, error.offset);
    }
    return std::make_pair(std::uint16_t{0}, std::uint16_t{0});
  };
  auto first = [] { raiseRuntimeError("Disk full"); };
  auto second = [] { raiseRuntimeError("Disk full"); };
  EXPECT_EQ(placeOf(first), placeOf(first));
  EXPECT_NE(placeOf(first), placeOf(second));
  EXPECT_EQ(placeOf(first).first, placeOf(second).first);
  EXPECT_NE(placeOf([] { subText("", 0, 0); }).first, placeOf(first).first);
}

TEST_F(HostFixture, ReportWritesOneLineAndEndsWithStatusOne) {
  const int status = reportRuntimeError({"File not found", 0x0F3A, 0x0716});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(host.output(), "\nFile not found in module KELMORAN at address 0F3A:0716\n");
  EXPECT_TRUE(host.displayRestored());
}

TEST_F(HostFixture, ReportOfARaisedError) {
  try {
    charText(300);
  } catch (const RuntimeError& error) {
    reportRuntimeError(error);
  }
  EXPECT_TRUE(std::regex_match(
      host.output(),
      std::regex(
          "\nIllegal function call in module KELMORAN at address [0-9A-F]{4}:[0-9A-F]{4}\n")));
}

TEST_F(HostFixture, ReportDrawsTheLinesOnTheScreen) {
  setTextCursor(5, 10);
  reportRuntimeError({"Disk full", 0, 0});
  // The text starts at column 1 of row 6; "D" leaves pixels in its cell.
  bool drawn = false;
  for (int y = 40; y < 48; ++y) {
    for (int x = 0; x < 8; ++x) drawn = drawn || Screen[static_cast<std::size_t>(y * 320 + x)] != 0;
  }
  EXPECT_TRUE(drawn);
  // The 49-character line wraps onto row 7; its line break ends it there.
  EXPECT_EQ(textCursor.row, 8);
  EXPECT_EQ(textCursor.column, 1);
}

TEST_F(TimedHostFixture, PromptDiscardsEarlyKeysAndWaitsForOne) {
  host.interactive = true;
  host.keys().push({'x', 45});
  host.typeAt(200000, {'y', 21});  // during the pause: discarded
  host.typeAt(900000, {' ', scan::SPACE});
  int idlesInPause = 0;
  host.onTimeMoved = [&] {
    if (host.elapsedMicroseconds() <= 400000) idlesInPause = host.idles;
  };
  EXPECT_EQ(reportRuntimeError({"Disk full", 0, 0}), 1);
  EXPECT_GT(idlesInPause, 0);  // the pause sleeps instead of spinning
  EXPECT_EQ(host.output(),
            "\nDisk full in module KELMORAN at address 0000:0000\n"
            "\nHit any key to return to system\n");
  EXPECT_GE(host.elapsedMicroseconds(), 900000);
  EXPECT_LT(host.elapsedMicroseconds(), 1000000);
  EXPECT_TRUE(host.keys().empty());
  EXPECT_TRUE(host.displayRestored());
}

TEST_F(TimedHostFixture, ClosedWindowEndsThePrompt) {
  host.interactive = true;
  host.onTimeMoved = [this] {
    if (host.elapsedMicroseconds() > 700000) host.requestQuit();
  };
  EXPECT_EQ(reportRuntimeError({"Disk full", 0, 0}), 1);
  EXPECT_TRUE(host.displayRestored());
}

TEST_F(HostFixture, EndProgramCompletesAnOpenRewrite) {
  const std::string name = ::testing::TempDir() + "end_program_rewrite.txt";
  openForWriting(name);
  writeText("kept");
  try {
    endProgram();
    ADD_FAILURE() << "endProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(finishProgram(end), 0);
  }
  EXPECT_TRUE(host.displayRestored());
  openForReading(name);
  EXPECT_EQ(readLine(), "kept");
  closeFile();
  std::remove(name.c_str());
}

TEST_F(HostFixture, BreakWritesBreakAndEnds) {
  EXPECT_TRUE(endsProgram(breakProgram));
  EXPECT_EQ(host.output(), "*Break*");
  EXPECT_TRUE(host.displayRestored());
}

// Host polling

TEST_F(HostFixture, QuitRequestEndsThePollingServices) {
  host.requestQuit();
  EXPECT_TRUE(endsProgram([] { pollKey(); }));
  EXPECT_TRUE(endsProgram([] { clockSeconds(); }));
  EXPECT_TRUE(host.displayRestored());
}

// The window closed while the host slept in a poll: the poll ends the program
// at once, before the game acts on what it read.
TEST_F(TimedHostFixture, AQuitWhileIdleEndsThePoll) {
  host.keys().push({' ', scan::SPACE});
  host.onIdle = [this] { host.requestQuit(); };
  EXPECT_THROW(pollKey(), ProgramEnd);
  EXPECT_EQ(host.idles, 1);
  EXPECT_EQ(host.keys().size(), 1);
}

TEST_F(HostFixture, StartServicesResets) {
  randomUnit();
  host.keys().push({'4', 5});
  startServices();
  EXPECT_EQ(randomSeed, 327680u);
  EXPECT_EQ(pollKey(), "");
}

}  // namespace

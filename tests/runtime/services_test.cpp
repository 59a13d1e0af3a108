/*
 * Checks the services that poll the host for keys and the clock, and the random numbers drawn from
 * the shared randomSeed. The tests queue keystrokes, set the clock or ask the host to quit, then
 * compare what the next service call returns or whether it ends the program. Exact random values
 * depend on order: randomUnit moves randomSeed on, so they hold only from a known seed such as
 * 327680, which startServices restores.
 */
#include "runtime/services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/scancodes.h"
#include "support/host_fixture.h"
#include "support/runtime_error.h"
#include "support/timed_host.h"

namespace {

using platform::Keystroke;

// pollKey

struct PollCase {
  const char* name;
  std::vector<Keystroke> typed;
  // A closing "" shows that the queue is used up and that an empty queue gives an empty text.
  std::vector<Text> results;  // of successive calls
};

class PollKeyTest : public HostFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollKeyTest, TakesOneKeystrokePerCall) {
  for (const Keystroke& key : GetParam().typed) host.keys().push(key);
  for (const Text& expected : GetParam().results) EXPECT_EQ(pollKey(), expected);
}

// A keystroke without a character gives two characters, a zero and the scan code. Markers are
// passed over within one call, so "6" is already the first result of its case.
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

TEST(ClockSecondsTest, EveryReadingIsTheNearestSingle) {
  TimedHost host;
  // A day of readings polls the host for longer than its deadline.
  host.deadlineMicroseconds = std::numeric_limits<std::int64_t>::max();
  platform::setHost(&host);
  // Between 65536 and 131072 singles lie 1/128 apart, so 86399.99 becomes 86399 and 127/128.
  host.clockReadingHundredths = 8639999;
  EXPECT_EQ(clockSeconds(), 86399.9921875f);
  // 100 * f is exact in double for every single f below 86400, so the
  // distances compare exactly.
  int wrong = 0;
  for (std::int32_t n = 0; n < platform::HUNDREDTHS_PER_DAY; ++n) {
    host.clockReadingHundredths = n;
    const float f = clockSeconds();
    const double error = std::fabs(100.0 * f - n);
    const float below = std::nextafter(f, 0.0f);
    const float above = std::nextafter(f, 1.0e6f);
    // A neighbour counts only if it is strictly nearer, so ties pass, and so does reading 0, whose
    // lower neighbour here is 0 itself.
    if (error > std::fabs(100.0 * below - n) || error > std::fabs(100.0 * above - n)) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  // The host is a local object, so the platform must let go of it before it is destroyed.
  platform::setHost(nullptr);
}

TEST(ClockSecondsTest, SecondsBetweenReadingsRunAcrossMidnight) {
  struct Case {
    double earlier, later, between;
  };
  const Case cases[] = {
      {10.5, 12.0, 1.5},
      {43200.25, 43200.25, 0.0},
      {86399.5, 0.25, 0.75},  // the clock started again from 0
      {0.0, 86399.75, 86399.75},
  };
  for (const Case& c : cases) {
    // A later reading below the earlier one means that midnight passed: 0.25 + 86400 - 86399.5 is
    // 0.75. These values are exact in binary, so plain equality will do.
    EXPECT_EQ(secondsBetween(c.earlier, c.later), c.between) << c.earlier << " to " << c.later;
  }
}

TEST_F(HostFixture, ClockFollowsVirtualTimeInSystemTicks) {
  const float start = clockSeconds();
  EXPECT_FLOAT_EQ(start, 43200.0f);
  host.advance(1000000);
  const float later = clockSeconds();
  // The clock moves in ticks, so one second of virtual time is only met to within a tenth.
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
  // As a double 43200.5 is 0x40E5181000000000; 0x40E5 and 0x1810 combined by exclusive or give
  // 0x58F5, the two upper bytes expected here.
  EXPECT_EQ(randomSeed, 0x58F500u);
  EXPECT_EQ(randomUnit(), 0.7998010516166687f);

  startServices();
  seedRandom(0.0);
  EXPECT_EQ(randomSeed, 0u);
  EXPECT_EQ(randomUnit(), 0.7641412615776062f);

  randomSeed = 0x1234ABu;
  seedRandom(0.0);
  // Seeding keeps the lowest byte, so the same argument can lead to different sequences.
  EXPECT_EQ(randomSeed, 0xABu);
}

TEST_F(HostFixture, RandomUnitStaysBelowOne) {
  // The generator has full period 2^24: every state comes once.
  for (int i = 0; i < (1 << 24); ++i) {
    const float u = randomUnit();
    // ASSERT stops at the first bad value instead of reporting up to 16 million.
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
  EXPECT_EQ(randomSeed, 327680u);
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
  // The key is still queued, so the poll ended before it took it.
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

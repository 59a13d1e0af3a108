/*
 * Checks the parser that turns the text of a script into a list of timed commands, a clock time at
 * the start and a set of comforts. Good scripts go through parsed(), which reports a parse error
 * as a test failure, while bad ones are parsed directly and compared by line and message. Waits
 * become no commands of their own: they move the time that the commands after them carry, and the
 * total ends up in endMicroseconds. The two tables fix every form of key and the exact wording of
 * the errors.
 */
#include "platform/headless/script.h"

#include <gtest/gtest.h>

#include "platform/scancodes.h"

namespace {

using platform::Keystroke;
using platform::parseScript;
using platform::Script;
using platform::ScriptAction;

// Uses ADD_FAILURE because ASSERT macros return without a value and so work only in void
// functions. After an error the caller goes on with an empty script, which is why the tests assert
// the number of commands before they index into them.
Script parsed(std::string_view text) {
  auto result = parseScript(text);
  if (!result) {
    ADD_FAILURE() << "line " << result.failure().line << ": " << result.failure().message;
    return {};
  }
  return *result;
}

struct KeyCase {
  const char* line;
  Keystroke key;
};

class ScriptKeyTest : public ::testing::TestWithParam<KeyCase> {};

// One line has to give exactly one command, whatever spaces or comment surround it.
TEST_P(ScriptKeyTest, GivesThePcKeystroke) {
  const Script script = parsed(GetParam().line);
  ASSERT_EQ(script.commands.size(), 1u);
  EXPECT_EQ(script.commands[0].action, ScriptAction::KEY);
  EXPECT_EQ(script.commands[0].key, GetParam().key);
}

// A keystroke is a character and a scan code. Keys without a character, such as the arrows, have 0
// as the character and are told apart by the scan code alone. The case of a letter does not change
// its scan code, so 'A' has 30, as 'a' does. 'é' becomes 0x82, its place in code page 437, with
// scan code 0. "key code 1" gets the scan code of A, and codes 224 and 255 get none. A # in quotes
// is a character and does not start a comment.
INSTANTIATE_TEST_SUITE_P(
    EveryKeyForm, ScriptKeyTest,
    ::testing::Values(
        KeyCase{"key \"4\"", {'4', 5}}, KeyCase{"key \" \"", {' ', scan::SPACE}},
        KeyCase{"key \"\\\"\"", {'"', 40}}, KeyCase{"key \"\\\\\"", {'\\', 43}},
        KeyCase{"key \"#\"", {'#', 4}}, KeyCase{"key \"A\"", {'A', 30}},
        KeyCase{"key \"é\"", {0x82, 0}}, KeyCase{"key esc", {27, scan::ESCAPE}},
        KeyCase{"key enter", {13, scan::ENTER}}, KeyCase{"key backspace", {8, scan::BACKSPACE}},
        KeyCase{"key tab", {9, scan::TAB}}, KeyCase{"key delete", {0, 83}},
        KeyCase{"key insert", {0, 82}}, KeyCase{"key home", {0, 71}}, KeyCase{"key end", {0, 79}},
        KeyCase{"key left", {0, 75}}, KeyCase{"key right", {0, 77}}, KeyCase{"key up", {0, 72}},
        KeyCase{"key down", {0, 80}}, KeyCase{"key pageup", {0, 73}},
        KeyCase{"key pagedown", {0, 81}}, KeyCase{"key ctrl-left", {0, 115}},
        KeyCase{"key ctrl-right", {0, 116}}, KeyCase{"key ctrl-home", {0, 119}},
        KeyCase{"key ctrl-end", {0, 117}}, KeyCase{"key ctrl-c", {3, scan::C}},
        KeyCase{"key ctrl-break", platform::CTRL_BREAK}, KeyCase{"key f1", {0, 59}},
        KeyCase{"key f10", {0, 68}}, KeyCase{"key f11", {0, 133}}, KeyCase{"key f12", {0, 134}},
        KeyCase{"key code 1", {1, 30}}, KeyCase{"key code 27", {27, 1}},
        KeyCase{"key code 224", {224, 0}}, KeyCase{"key code 255", {255, 0}},
        KeyCase{"  key   \"5\"   # turn", {'5', 6}}));

TEST(ScriptTest, CommandsRunAtTheTimeTheWaitsBeforeThemAddUpTo) {
  const Script script = parsed(
      "# attract cycle\n"
      "\n"
      "wait 1.5\n"
      "dump a.bin\n"
      "wait 0.001\n"
      "type \"ab\"\n"
      "wait 2\n"
      "shot \"b c.png\"\n"
      "present 960 720 p.png\n"
      "present 1 8192 \"q r.png\" paused\n"
      "end\n");
  ASSERT_EQ(script.commands.size(), 7u);
  // Times are in microseconds from the start: 1.5 s gives 1500000, 0.001 more gives 1501000, and 2
  // s more 3501000. "type" is split into one KEY command per character, both with the same time
  // and line. The present sizes 1 and 8192 are the smallest and the largest allowed.
  const std::vector<platform::ScriptCommand> expected = {
      {1500000, ScriptAction::DUMP, {}, "a.bin", 4},
      {1501000, ScriptAction::KEY, {'a', 30}, "", 6},
      {1501000, ScriptAction::KEY, {'b', 48}, "", 6},
      {3501000, ScriptAction::SHOT, {}, "b c.png", 8},
      {3501000, ScriptAction::PRESENT, {}, "p.png", 9, 960, 720, false},
      {3501000, ScriptAction::PRESENT, {}, "q r.png", 10, 1, 8192, true},
      {3501000, ScriptAction::END, {}, "", 11},
  };
  EXPECT_EQ(script.commands, expected);
  // Without a clock command the run starts at noon, 12 * 3600 seconds into the day.
  EXPECT_EQ(script.startSeconds, 43200.0);
  // The wait after the last command counts as well: 1 s and 0.25 s make 1250000.
  EXPECT_EQ(parsed("wait 1\nkey esc\nwait 0.25\n").endMicroseconds, 1250000);
}

TEST(ScriptTest, AScriptMayRunThirtyDays) {
  // 30 * 86400 s is 2592000 s, and the limit itself is still allowed; a bad script below goes one
  // microsecond over it and is refused. In microseconds the number no longer fits in 32 bits.
  EXPECT_EQ(parsed("wait 2591999.5\nwait 0.5\n").endMicroseconds, 2592000000000);
}

// A comfort is the run's from its start, on only where the script asks.
TEST(ScriptTest, ComfortsAreOffUnlessAsked) {
  EXPECT_EQ(parseScript("wait 1\n")->comforts, platform::CLASSIC);
  const auto script = parseScript("comfort arrow_keys\nclock 5\ncomfort fresh_name\nwait 1\n");
  ASSERT_TRUE(script) << script.failure().message;
  // The order is fresh_name, game_over, arrow_keys, so the middle one, which the script does not
  // name, stays off.
  EXPECT_EQ(script->comforts, (platform::Comforts{true, false, true}));
  // A comfort may stand before the clock although other commands may not. Both describe the start
  // of the run, so neither appears among the commands.
  EXPECT_EQ(script->startSeconds, 5.0);
  EXPECT_TRUE(script->commands.empty());
}

TEST(ScriptTest, ClockSetsTheTimeOfDayAtStart) {
  // Any time below 86400 is good, fractions included; 86400 itself is among the errors.
  EXPECT_EQ(parsed("clock 86399.99\nwait 1\n").startSeconds, 86399.99);
  // A comment and a blank line before the clock do not count as commands.
  EXPECT_EQ(parsed("# first\n\nclock 0\n").startSeconds, 0.0);
  // An empty text is a good script that does nothing.
  EXPECT_TRUE(parsed("").commands.empty());
}

// The text is a std::string and not a char pointer, so that a case can hold a zero byte or be put
// together from repeated parts.
struct ErrorCase {
  std::string text;
  int line;
  std::string message;
};

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// The line counts from 1, and the message is compared whole, so a change to its wording has to be
// made in the table too.
TEST_P(ScriptErrorTest, NamesTheLine) {
  auto result = parseScript(GetParam().text);
  ASSERT_FALSE(result) << GetParam().text;
  EXPECT_EQ(result.failure().line, GetParam().line);
  EXPECT_EQ(result.failure().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    BadScripts, ScriptErrorTest,
    ::testing::Values(
        ErrorCase{"wait 1\n\nfoo\n", 3, "unknown command 'foo'"},
        ErrorCase{"\"wait\" 1\n", 1, "unknown command '\"wait\"'"},
        ErrorCase{"wait 1\nclock 5\n", 2, "'clock' must come before every other command"},
        ErrorCase{"wait 0.001\ncomfort game_over\n", 2,
                  "'comfort' must come before the first wait"},
        ErrorCase{"comfort snooze\n", 1,
                  "unknown comfort 'snooze' (fresh_name, game_over, arrow_keys)"},
        ErrorCase{"comfort \"game_over\"\n", 1,
                  "unknown comfort 'game_over' (fresh_name, game_over, arrow_keys)"},
        ErrorCase{"comfort\n", 1, "expected 'comfort NAME'"},
        ErrorCase{"clock 5\nclock 6\n", 2, "'clock' must come before every other command"},
        ErrorCase{"clock 86400\n", 1, "bad number of seconds '86400'"},
        ErrorCase{"wait -1\n", 1, "bad number of seconds '-1'"},
        ErrorCase{"wait 1e3\n", 1, "bad number of seconds '1e3'"},
        ErrorCase{"wait 1.2.3\n", 1, "bad number of seconds '1.2.3'"},
        ErrorCase{"wait\n", 1, "expected 'wait SECONDS'"},
        ErrorCase{"wait 1 2\n", 1, "expected 'wait SECONDS'"},
        ErrorCase{"key\n", 1, "expected 'key KEY'"},
        ErrorCase{"key escape\n", 1, "unknown key 'escape'"},
        ErrorCase{"key f13\n", 1, "unknown key 'f13'"},
        ErrorCase{"key f01\n", 1, "unknown key 'f01'"},
        ErrorCase{"key \"ab\"\n", 1, "expected one character in quotes"},
        ErrorCase{"key \"\"\n", 1, "expected one character in quotes"},
        ErrorCase{"key \"a\n", 1, "missing closing quote"},
        ErrorCase{"key \"\\n\"\n", 1, "bad escape in quotes (use \\\" or \\\\)"},
        ErrorCase{"key \"€\"\n", 1, "character not in code page 437 in \"€\""},
        ErrorCase{"key \"\xff\"\n", 1, "text is not UTF-8"},
        ErrorCase{"key esc enter\n", 1, "unexpected 'enter'"},
        ErrorCase{"key code 0\n", 1, "bad character code '0' (1 ... 255)"},
        ErrorCase{"key code 256\n", 1, "bad character code '256' (1 ... 255)"},
        ErrorCase{"key code\n", 1, "expected 'code N'"},
        ErrorCase{"type abc\n", 1, "expected a quoted text, got 'abc'"},
        ErrorCase{"dump\n", 1, "expected 'dump FILE'"},
        ErrorCase{"shot \"\"\n", 1, "empty file name"}, ErrorCase{"end now\n", 1, "expected 'end'"},
        ErrorCase{"present 960 720\n", 1,
                  "expected 'present WIDTH HEIGHT FILE' or 'present WIDTH HEIGHT FILE paused'"},
        ErrorCase{"present 960 720 a.png dimmed\n", 1,
                  "expected 'present WIDTH HEIGHT FILE' or 'present WIDTH HEIGHT FILE paused'"},
        ErrorCase{"present 0 720 a.png\n", 1, "bad size '0' (1 ... 8192 pixels)"},
        ErrorCase{"present 960 8193 a.png\n", 1, "bad size '8193' (1 ... 8192 pixels)"},
        ErrorCase{"present 96x 720 a.png\n", 1, "bad size '96x' (1 ... 8192 pixels)"},
        ErrorCase{"present \"960\" 720 a.png\n", 1, "bad size '960' (1 ... 8192 pixels)"},
        ErrorCase{"present 960 720 \"\"\n", 1, "empty file name"},
        ErrorCase{"wait 999999999\n", 1, "the script runs longer than 2592000 seconds"},
        ErrorCase{"wait 2592000\nkey esc\nwait 0.000001\n", 3,
                  "the script runs longer than 2592000 seconds"},
        ErrorCase{"wait 1" + std::string(309, '0') + "\n", 1,
                  "bad number of seconds '1" + std::string(39, '0') + "...'"},
        ErrorCase{"clock 9" + std::string(400, '0') + "\n", 1,
                  "bad number of seconds '9" + std::string(39, '0') + "...'"},
        ErrorCase{std::string("wait 1\ndump \"a\0b\"\n", 17), 2, "zero byte in the line"},
        ErrorCase{std::string("# a\0b\n", 6), 1, "zero byte in the line"},
        ErrorCase{std::string(10000000, 'x') + "\n", 1,
                  "unknown command '" + std::string(40, 'x') + "...'"},
        // A long token is quoted in part, never cut inside a character.
        ErrorCase{"key aaaaa" + repeated("é", 30) + "\n", 1,
                  "unknown key 'aaaaa" + repeated("é", 17) + "...'"}));

}  // namespace

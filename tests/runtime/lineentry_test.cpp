/*
 * Drives inputLine with scripted keystrokes and checks the item it returns, what it draws, where
 * the cursor ends and what the host hears. Keys pushed into host.keys() are waiting before the
 * entry starts; those given to typeLater arrive by the host's clock while inputLine blocks. Every
 * script therefore has to be set up before the call and has to end in Enter or a break. What
 * happens during the wait is seen through the host's onTimeMoved hook.
 */
#include "runtime/lineentry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scancodes.h"
#include "runtime/screen.h"
#include "support/host_fixture.h"
#include "support/runtime_error.h"
#include "support/screen_text.h"

namespace {

using platform::Keystroke;

const Keystroke ENTER{13, scan::ENTER};
const Keystroke BACKSPACE{8, scan::BACKSPACE};
const Keystroke ESCAPE{27, scan::ESCAPE};
const Keystroke TAB{9, scan::TAB};
const Keystroke CTRL_C{3, scan::C};
// Keys that type no character have character code 0 and are told apart by their scan code.
constexpr Keystroke key(std::uint8_t scanCode) {
  return {0, scanCode};
}
// Control codes are the letter's code less 64: 'R' gives 82 - 64 = 18 and ']' gives 93 - 64 = 29.
constexpr Keystroke control(char letter) {
  return {static_cast<std::uint8_t>(letter - '@'), 0};
}

// The scan code stays 0, so the entry has to go by the character alone; a "\r" in the text acts as
// Enter.
std::vector<Keystroke> typed(const std::string& text) {
  std::vector<Keystroke> keys;
  for (char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
  return keys;
}

std::vector<Keystroke> operator+(std::vector<Keystroke> a, const std::vector<Keystroke>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LineEntryTest : public TimedHostFixture {
 protected:
  // The keys arrive one by one while the entry waits, two milliseconds apart.
  void typeLater(const std::vector<Keystroke>& keys) {
    // The time is advanced before use, so the first key comes at 2000 microseconds, and a further
    // call goes on after the last key of the one before.
    for (const Keystroke& k : keys) host.typeAt(next += 2000, k);
  }
  std::int64_t next = 0;
};

struct EntryCase {
  const char* name;
  std::vector<Keystroke> keys;
  std::string result;
  bool bell = false;
};

class EntryKeysTest : public LineEntryTest, public ::testing::WithParamInterface<EntryCase> {};

// Enter is added here, so the table lists just the keys before it.
TEST_P(EntryKeysTest, GivesTheItem) {
  typeLater(GetParam().keys + std::vector<Keystroke>{ENTER});
  EXPECT_EQ(inputLine(), GetParam().result);
  // A refused key rings the bell once and leaves the line as it was; typed characters are not
  // echoed to the output.
  EXPECT_EQ(host.output(), GetParam().bell ? "\a" : "");
}

const Keystroke HOME = key(scan::HOME);
const Keystroke END = key(scan::END);
const Keystroke LEFT = key(scan::LEFT);
const Keystroke RIGHT = key(scan::RIGHT);
const Keystroke INSERT = key(scan::INSERT);
const Keystroke DELETE = key(scan::DELETE);

// Typing overwrites until Insert or Ctrl+R turns insertion on, and Home turns it off again while
// Left does not. In WordLeftTwiceFromABlank the cursor goes from the end to the t, then to the o,
// where X overwrites; the blank at the end is trimmed. Tab fills with blanks up to the next
// multiple of eight: six after "ab", and a full eight after eight characters. In CtrlBracketsMove
// two moves left and one right put the cursor on the c.
INSTANTIATE_TEST_SUITE_P(
    Keys, EntryKeysTest,
    ::testing::Values(
        EntryCase{"Plain", typed("Ann"), "Ann"}, EntryCase{"BlanksAround", typed("  Ann  "), "Ann"},
        EntryCase{"Quoted", typed("\"Ann, Bo\""), "Ann, Bo"},
        EntryCase{"QuoteUnclosed", typed("  \"Ann, Bo "), "Ann, Bo "}, EntryCase{"Empty", {}, ""},
        EntryCase{"Overwrite", typed("abc") + std::vector{HOME} + typed("X"), "Xbc"},
        EntryCase{"Insert", typed("abc") + std::vector{HOME, INSERT} + typed("XY"), "XYabc"},
        EntryCase{"HomeEndsInsert", typed("abc") + std::vector{INSERT, HOME} + typed("X"), "Xbc"},
        EntryCase{"CtrlRTogglesInsert", typed("ac") + std::vector{LEFT, control('R')} + typed("b"),
                  "abc"},
        EntryCase{"Backspace", typed("abc") + std::vector{BACKSPACE}, "ab"},
        EntryCase{"BackspaceAtStartDeletesUnder", typed("abc") + std::vector{HOME, BACKSPACE},
                  "bc"},
        EntryCase{"BackspaceOnEmpty", {BACKSPACE}, ""},
        EntryCase{"Delete", typed("abc") + std::vector{LEFT, LEFT, DELETE}, "ac"},
        EntryCase{"DeleteAtEnd", typed("abc") + std::vector{DELETE}, "abc"},
        EntryCase{"LeftAtStart", typed("b") + std::vector{HOME, LEFT, INSERT} + typed("a"), "ab"},
        EntryCase{
            "CtrlBracketsMove",
            typed("abc") + std::vector{control(']'), control(']'), control('\\')} + typed("X"),
            "abX"},
        EntryCase{"RightAtEndTypesABlank", typed("ab") + std::vector{RIGHT} + typed("c"), "ab c"},
        EntryCase{"CtrlKAndCtrlN",
                  typed("abc") + std::vector{control('K')} + typed("X") +
                      std::vector{control('N')} + typed("Y"),
                  "XbcY"},
        EntryCase{"WordLeft",
                  typed("one two. three") + std::vector{key(scan::CTRL_LEFT)} + typed("X"),
                  "one two. Xhree"},
        EntryCase{"WordLeftTwiceFromABlank",
                  typed("one two ") + std::vector{control('B'), control('B')} + typed("X"),
                  "Xne two"},
        EntryCase{"WordRight",
                  typed("one; two") + std::vector{HOME, key(scan::CTRL_RIGHT)} + typed("X"),
                  "one; Xwo"},
        EntryCase{"WordRightToTheEnd", typed("one") + std::vector{HOME, control('F')} + typed("X"),
                  "oneX"},
        EntryCase{"CtrlEnd", typed("abcdef") + std::vector{LEFT, LEFT, LEFT, key(scan::CTRL_END)},
                  "abc"},
        EntryCase{"CtrlE", typed("abcdef") + std::vector{HOME, control('E')} + typed("z"), "z"},
        EntryCase{"Escape", typed("abc") + std::vector{ESCAPE} + typed("d"), "d"},
        EntryCase{"CtrlU", typed("abc") + std::vector{LEFT, control('U')} + typed("d"), "d"},
        EntryCase{"Tab", typed("ab") + std::vector{TAB} + typed("c"), "ab      c"},
        EntryCase{"TabAtAStop", typed("12345678") + std::vector{TAB} + typed("x"),
                  "12345678        x"},
        EntryCase{"LineFeedIgnored", typed("a\nb"), "ab"},
        EntryCase{"FunctionKeysIgnored", typed("a") + std::vector{key(scan::F1), key(scan::F12)},
                  "a"},
        EntryCase{"ControlCharactersStored", typed("a\x01\x19"), "a\x01\x19"},
        EntryCase{"CursorUpRefused", typed("a") + std::vector{key(scan::UP)}, "a", true},
        EntryCase{"BellCodeRefused", typed("a\a"), "a", true},
        EntryCase{"EndOfFileByteRefused", typed("a\x1a"), "a", true},
        EntryCase{"AltKeyRefused", typed("a") + std::vector{key(30)}, "a", true},
        EntryCase{"EndReachedAfterHome", typed("ab") + std::vector{HOME, END} + typed("c"), "abc"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two keys in the buffer are read before the timed ones, which gives "A", "n", "n".
TEST_F(LineEntryTest, KeysAlreadyWaitingComeFirst) {
  host.keys().push({'A', 0});
  host.keys().push({'n', 0});
  typeLater(typed("n") + std::vector{ENTER});
  EXPECT_EQ(inputLine(), "Ann");
}

// A line holds 255 characters; the next one rings the bell and is dropped, and Enter still works.
TEST_F(LineEntryTest, The256thCharacterIsRefused) {
  typeLater(typed(std::string(256, 'x')) + std::vector{ENTER});
  EXPECT_EQ(inputLine(), std::string(255, 'x'));
  EXPECT_EQ(host.output(), "\a");
}

// Overwriting does not lengthen the line, so y is taken at 255 characters. With insertion on, z
// and the tab would both lengthen it, and each rings the bell.
TEST_F(LineEntryTest, FullLineStillTakesOverwrites) {
  typeLater(typed(std::string(255, 'x')) + std::vector{HOME} + typed("y") + std::vector{INSERT} +
            typed("z") + std::vector{TAB});
  typeLater({ENTER});
  EXPECT_EQ(inputLine(), "y" + std::string(254, 'x'));
  EXPECT_EQ(host.output(), "\a\a");
}

// Columns 39 and 40 take "ab" and the rest goes on at row 11, so Enter leaves the cursor on row
// 12.
TEST_F(LineEntryTest, DrawsAcrossRowsAndEndsBelow) {
  setTextCursor(10, 39);
  typeLater(typed("abcd") + std::vector{ENTER});
  EXPECT_EQ(inputLine(), "abcd");
  EXPECT_TRUE(showsText(10, 39, "ab"));
  EXPECT_TRUE(showsText(11, 1, "cd"));
  EXPECT_EQ(textCursor.row, 12);
  EXPECT_EQ(textCursor.column, 1);
}

// Home brings the cursor back to row 10, so Enter goes to row 11, although "cd" is shown there.
TEST_F(LineEntryTest, EnterGoesBelowTheCursorRowNotTheLineEnd) {
  setTextCursor(10, 39);
  typeLater(typed("abcd") + std::vector{HOME, ENTER});
  EXPECT_EQ(inputLine(), "abcd");
  EXPECT_EQ(textCursor.row, 11);
}

// Deleting and inserting shift the characters to the right of the cursor, and the blank checked
// after "xybcd" shows that no old character is left behind. Ctrl+E at the start has to blank all
// four cells.
TEST_F(LineEntryTest, EditsRedrawTheRestOfTheLine) {
  setTextCursor(5, 1);
  typeLater(typed("abcd") + std::vector{HOME, DELETE, INSERT} + typed("xy") + std::vector{ENTER});
  EXPECT_EQ(inputLine(), "xybcd");
  EXPECT_TRUE(showsText(5, 1, "xybcd "));
  setTextCursor(6, 1);
  typeLater(typed("abcd") + std::vector{HOME, control('E'), ENTER});
  EXPECT_EQ(inputLine(), "");
  EXPECT_TRUE(showsText(6, 1, "    "));
}

TEST_F(LineEntryTest, CursorMarkWhileWaiting) {
  setTextCursor(3, 5);
  typeLater(typed("a"));
  // The two looks below fall between the keys: at 30 000 the a is typed and overwriting is on, at
  // 80 000 Insert has been pressed and Enter has not.
  host.typeAt(50000, INSERT);
  host.typeAt(100000, ENTER);
  bool overwriteMark = false;
  bool insertMark = false;
  host.onTimeMoved = [&] {
    // The cursor is in column 6 of row 3 after the a: x = (6 - 1) * 8 = 40 and y = (3 - 1) * 8 =
    // 16. The overwrite mark reaches from the top to the bottom of the cell, the insert mark
    // covers the lower half.
    const auto at = [](int y) { return pixel(40, 16 + y); };
    if (host.elapsedMicroseconds() == 30000) {
      overwriteMark = at(0) == TEXT_COLOUR && at(7) == TEXT_COLOUR && showsText(3, 5, "a");
    }
    if (host.elapsedMicroseconds() == 80000) {
      insertMark = at(0) == 0 && at(3) == 0 && at(4) == TEXT_COLOUR && at(7) == TEXT_COLOUR;
    }
  };
  EXPECT_EQ(inputLine(), "a");
  EXPECT_TRUE(overwriteMark);
  EXPECT_TRUE(insertMark);
  EXPECT_TRUE(showsText(3, 5, "a "));  // the mark is gone
}

// An unquoted comma makes the line more than one item, so it is asked for again. The refused text
// stays on row 19, the message comes on row 21, and the new entry starts in column 1 rather than
// in column 13.
TEST_F(LineEntryTest, CommaMeansRedoFromStart) {
  setTextCursor(19, 13);
  typeLater(typed("Ann, Bo") + std::vector{ENTER} + typed("Cy") + std::vector{ENTER});
  EXPECT_EQ(inputLine(), "Cy");
  EXPECT_TRUE(showsText(19, 13, "Ann, Bo"));
  EXPECT_TRUE(showsText(21, 1, "Redo from start"));
  EXPECT_TRUE(showsText(22, 1, "Cy"));
  EXPECT_EQ(textCursor.row, 23);
}

// After a closing quote only blanks may follow: Bo makes the first line invalid, while the second
// is accepted and gives the text between the quotes.
TEST_F(LineEntryTest, TextAfterAClosingQuoteMeansRedo) {
  typeLater(typed("\"Ann\" Bo") + std::vector{ENTER} + typed(" \"Ann\"  ") + std::vector{ENTER});
  EXPECT_EQ(inputLine(), "Ann");
}

struct BreakCase {
  const char* name;
  Keystroke key;
};

class BreakTest : public LineEntryTest, public ::testing::WithParamInterface<BreakCase> {};

// The cursor is on the a with insertion on, yet the break text goes after the end of the line and
// does not split it. The keys behind the break are not taken.
TEST_P(BreakTest, EndsTheProgramAfterTheLine) {
  setTextCursor(4, 1);
  typeLater(typed("abc") + std::vector{HOME, INSERT, GetParam().key} + typed("zz"));
  EXPECT_TRUE(endsProgram([] { inputLine(); }));
  EXPECT_EQ(host.output(), "*Break*");
  EXPECT_TRUE(showsText(4, 1, "abc*Break*"));
  EXPECT_TRUE(host.displayRestored());
}

INSTANTIATE_TEST_SUITE_P(Keys, BreakTest,
                         ::testing::Values(BreakCase{"CtrlC", CTRL_C},
                                           BreakCase{"CtrlBreak", platform::CTRL_BREAK}),
                         [](const auto& info) { return std::string(info.param.name); });

// The x waits behind the Ctrl+C and is dropped from the buffer with it.
TEST_F(LineEntryTest, BreakDiscardsWaitingKeys) {
  host.keys().push(CTRL_C);
  host.keys().push({'x', 0});
  EXPECT_THROW(inputLine(), ProgramEnd);
  EXPECT_TRUE(host.keys().empty());
}

// The host is told while the entry waits, and a fresh name drops what was
// typed before it started: keys already in the buffer, not those typed while
// it waits, even across a line that it asks again for.
struct FreshNameCase {
  const char* name;
  bool freshName;
  std::string before;  // in the buffer when the entry starts
  std::string typedLater;
  std::string result;
};

class FreshNameTest : public LineEntryTest, public ::testing::WithParamInterface<FreshNameCase> {};

TEST_P(FreshNameTest, TakesWhatIsTypedAtThePrompt) {
  host.useComforts({GetParam().freshName, false, false});
  for (const Keystroke& k : typed(GetParam().before)) host.keys().push(k);
  bool waitedTold = false;
  // inputLine blocks, so the flag can be sampled only while the host's clock moves; it has to be
  // down again once the call returns.
  host.onTimeMoved = [&] { waitedTold = waitedTold || host.lineEntryWaiting(); };
  typeLater(typed(GetParam().typedLater));
  EXPECT_EQ(inputLine(), GetParam().result);
  EXPECT_TRUE(waitedTold);
  EXPECT_FALSE(host.lineEntryWaiting());
}

// In FreshDropsAnEarlyEnter the buffered "4\r" would otherwise complete the entry as "4". In the
// redo cases the comma refuses the first line and "Cid" answers the second prompt; buffered keys
// are dropped once, at the start, and not again at the redo.
INSTANTIATE_TEST_SUITE_P(
    Comfort, FreshNameTest,
    ::testing::Values(FreshNameCase{"ClassicKeepsEarlyKeys", false, "446", "Ann\r", "446Ann"},
                      FreshNameCase{"FreshDropsEarlyKeys", true, "446", "Ann\r", "Ann"},
                      FreshNameCase{"FreshDropsAnEarlyEnter", true, "4\r", "Bo\r", "Bo"},
                      FreshNameCase{"FreshKeepsKeysOfARedo", true, "6", "a,b\rCid\r", "Cid"},
                      FreshNameCase{"ClassicRedo", false, "6", "a,b\rCid\r", "Cid"}),
    [](const auto& info) { return std::string(info.param.name); });

// The break leaves inputLine without a result, and the host's waiting flag has to be cleared on
// that way out too.
TEST_F(LineEntryTest, ABreakEndsTheWaitForTheHost) {
  host.useComforts({true, false, false});
  typeLater(typed("ab") + std::vector{CTRL_C});
  EXPECT_TRUE(endsProgram([] { inputLine(); }));
  EXPECT_FALSE(host.lineEntryWaiting());
}

}  // namespace

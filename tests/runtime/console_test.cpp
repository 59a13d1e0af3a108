/*
 * Checks that writeConsole draws control characters and text as the direct screen calls do, and
 * that the same bytes reach the host's output. The table cases draw twice from the same cursor
 * position, first with the direct calls and then with writeConsole, and compare the whole picture
 * and the cursor. The last two tests cover scrolling and the bell, which shares the speaker with
 * background music.
 */
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "runtime/music.h"
#include "runtime/screen.h"
#include "support/host_fixture.h"

namespace {

using Picture = std::array<std::uint8_t, SCREEN_BYTES>;

struct ConsoleCase {
  const char* name;
  Text bytes;
  std::function<void()> sameAs;  // the text output calls that draw the same
};

class WriteConsoleTest : public HostFixture, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(WriteConsoleTest, DrawsAsTheConsoleAndWritesTheBytes) {
  // Two columns are left on the 40-column row, so a and b fill 39 and 40 and a third character has
  // to wrap to row 4.
  setTextCursor(3, 39);
  GetParam().sameAs();
  // Copied because the second drawing goes into the same Screen.
  const Picture expected = Screen;
  const TextCursor expectedCursor = textCursor;
  setGraphicsMode();

  setTextCursor(3, 39);
  writeConsole(GetParam().bytes);
  EXPECT_TRUE(Screen == expected);
  EXPECT_EQ(textCursor.row, expectedCursor.row);
  EXPECT_EQ(textCursor.column, expectedCursor.column);
  EXPECT_EQ(host.output(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Bytes, WriteConsoleTest,
                         ::testing::Values(ConsoleCase{"WrapsAtTheRowEnd", "abc",
                                                       [] {
                                                         printCharacter('a');
                                                         printCharacter('b');
                                                         printCharacter('c');
                                                       }},
                                           ConsoleCase{"LineFeedStartsTheNextRow", "a\nb",
                                                       [] {
                                                         printCharacter('a');
                                                         newLine();
                                                         printCharacter('b');
                                                       }},
                                           ConsoleCase{"CarriageReturnGoesToColumnOne", "ab\rX",
                                                       [] {
                                                         printCharacter('a');
                                                         printCharacter('b');
                                                         // The b has filled column 40, but the wrap waits for
                                                         // the next character: the return still goes to the
                                                         // start of row 3, not of row 4.
                                                         setTextCursor(3, 1);
                                                         printCharacter('X');
                                                       }},
                                           ConsoleCase{"BellDrawsNothing", "a\ab",
                                                       [] {
                                                         printCharacter('a');
                                                         printCharacter('b');
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFixture, LineFeedOnTheLastWindowRowScrolls) {
  setTextCursor(24, 1);
  writeConsole("x");
  writeConsole("\n");
  EXPECT_EQ(textCursor.row, 24);
  // "x" moved up to row 23.
  bool onRow23 = false;
  // Text row 23 covers the pixel rows from (23 - 1) * 8 = 176 to 183, and column 1 the pixels 0 to
  // 7.
  for (int y = 176; y < 184; ++y) {
    for (int x = 0; x < 8; ++x) onRow23 = onRow23 || Screen[static_cast<std::size_t>(y * 320 + x)];
  }
  EXPECT_TRUE(onRow23);
}

TEST_F(HostFixture, BellWaitsForTheBackgroundTuneThenBeeps) {
  // MB plays in the background, so the call returns while the tune still sounds.
  playMusic("MB T120 L4 C D");
  ASSERT_TRUE(soundActive());
  const std::int64_t start = host.elapsedMicroseconds();
  writeConsole("\a");
  // Two quarter notes at 120 beats a minute: about a second before the beep.
  EXPECT_GT(host.elapsedMicroseconds() - start, 900000);
  EXPECT_EQ(host.output(), "\a");
  // The beep is over too when writeConsole returns, so neither sound nor speaker is left on.
  EXPECT_FALSE(soundActive());
  EXPECT_FALSE(host.speakerOn());
}

}  // namespace

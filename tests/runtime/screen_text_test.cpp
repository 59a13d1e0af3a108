// Text on the graphics screen: the cursor, printing, line ends, scrolling, glyphs.
#include <gtest/gtest.h>

#include <string>

#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/screen_text.h"

namespace {

// The cell shows the glyph of code: glyph pixels 15, every other pixel 0.
::testing::AssertionResult cellShows(int row, int column, std::uint8_t code) {
  // The tests below compare pixels with the plain numbers 15 and 0, so a change to either constant
  // stops the build here instead of failing cells one by one.
  static_assert(TEXT_COLOUR == 15 && TEXT_BACKGROUND == 0);
  // A negative result means that the cell matches. Otherwise it is the number of a wrong pixel,
  // counted along the rows: 19 is x 3, y 2.
  const int wrong = glyphMismatch(row, column, code);
  if (wrong < 0) return ::testing::AssertionSuccess();
  const int x = wrong % 8, y = wrong / 8;
  // Cells count from 1 and pixels from 0, so cell 3,5 has its top left pixel at 32,16.
  return ::testing::AssertionFailure()
         << "cell " << row << "," << column << " pixel " << x << "," << y << " is "
         << int{pixel(8 * (column - 1) + x, 8 * (row - 1) + y)} << ", not the glyph of "
         << int{code};
}

// The cells from (row, column) on show text, wrapping at column 40.
::testing::AssertionResult textShows(int row, int column, const std::string& text) {
  for (char c : text) {
    // The wrap is made before a character is compared, not after, so a text that ends in column 40
    // leaves the next row unread, and a start at column 41 means column 1 of the row below.
    if (column > TEXT_COLUMNS) {
      column = 1;
      ++row;
    }
    // The cast keeps codes above 127 in the range 128 to 255 where char is signed.
    auto result = cellShows(row, column++, static_cast<std::uint8_t>(c));
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

// True if all 64 pixels of the cell have this colour. It serves for full blocks (15) and untouched
// cells (7) as well as for empty ones (0).
bool cellBlank(int row, int column, std::uint8_t colour) {
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (pixel(8 * (column - 1) + x, 8 * (row - 1) + y) != colour) return false;
  return true;
}

class ScreenTextTest : public ::testing::Test {
 protected:
  // The screen and the cursor are globals that outlive a test, so the mode is set anew for each
  // one, and a test that prints places the cursor itself first.
  void SetUp() override { setGraphicsMode(); }

  void expectCursor(int row, int column) {
    EXPECT_EQ(textCursor.row, row);
    EXPECT_EQ(textCursor.column, column);
  }
};

TEST_F(ScreenTextTest, GlyphsOfKnownCharacters) {
  struct Case {
    std::uint8_t code;
    std::uint8_t rows[8];
  };
  // One byte for each pixel row, from the top; the highest bit is the leftmost pixel, so the left
  // half block is 0xF0 in every row.
  const Case cases[] = {
      {'A', {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00}},
      {'_', {0, 0, 0, 0, 0, 0, 0, 0xFF}},
      {' ', {0, 0, 0, 0, 0, 0, 0, 0}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {255, {0, 0, 0, 0, 0, 0, 0, 0}},
      {219, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},  // full block
      {220, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},              // lower half
      {221, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},  // left half
      {222, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},  // right half
      {223, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},              // upper half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.code});
    for (int y = 0; y < 8; ++y) EXPECT_EQ(FONT_8X8[c.code][y], c.rows[y]) << "row " << y;
  }
  // Every other code is drawn: none of them is blank.
  for (int code = 1; code < 255; ++code) {
    // The loop bounds leave out 0 and 255, and this line the space: the three codes whose rows are
    // all zero in the table above.
    if (code == ' ') continue;
    int lit = 0;
    // Counts rows that hold a pixel, not pixels; one such row is enough.
    for (int y = 0; y < 8; ++y) lit += FONT_8X8[code][y] != 0;
    EXPECT_GT(lit, 0) << "code " << code;
  }
}

TEST_F(ScreenTextTest, CharacterReplacesTheWholeCell) {
  // Colour 7 is neither glyph nor background, so a pixel that printing failed to write would show.
  fillBox(0, 0, 319, 199, 7);
  setTextCursor(3, 5);
  printCharacter('A');
  printCharacter(219);
  // Code 0 prints a blank cell and moves the cursor on like any other character; it does not end
  // the output.
  printCharacter(0);
  EXPECT_TRUE(cellShows(3, 5, 'A'));
  EXPECT_TRUE(cellBlank(3, 6, 15));
  EXPECT_TRUE(cellBlank(3, 7, 0));
  EXPECT_TRUE(cellBlank(3, 8, 7));
  EXPECT_TRUE(cellBlank(2, 5, 7));
  expectCursor(3, 8);
}

// Inverting a cell combines its pixels with 15 by exclusive or: on colour 7
// they become 8, the glyph's 15 become 0; only the cell (or its lower half)
// changes, and inverting it again gives back what was there.
TEST_F(ScreenTextTest, InvertingACellTwiceLeavesItAsItWas) {
  for (const bool lowerHalf : {false, true}) {
    SCOPED_TRACE(lowerHalf ? "lower half" : "whole cell");
    setGraphicsMode();
    fillBox(0, 0, 319, 199, 7);
    // The bottom right cell, pixels 312 to 319 by 192 to 199. Printing there does not scroll yet,
    // because the wrap waits for the next character, so the block stays where it is checked.
    setTextCursor(25, 40);
    printCharacter(219);  // a full block: every pixel 15
    invertTextCell(25, 40, lowerHalf);
    invertTextCell(2, 3, lowerHalf);
    for (int y = 0; y < 8; ++y) {
      const bool inverted = !lowerHalf || y >= 4;
      // The column moves along with the row, so this checks the diagonal of the block: eight
      // pixels, one in each row and column.
      EXPECT_EQ(pixel(312 + y % 8, 192 + y), inverted ? 0 : 15) << "row " << y;
      for (int x = 0; x < 8; ++x) EXPECT_EQ(pixel(16 + x, 8 + y), inverted ? 8 : 7);
    }
    // The neighbours to the left, right, above and below cell 2,3 keep the fill colour.
    EXPECT_TRUE(cellBlank(2, 2, 7));
    EXPECT_TRUE(cellBlank(2, 4, 7));
    EXPECT_TRUE(cellBlank(1, 3, 7));
    EXPECT_TRUE(cellBlank(3, 3, 7));
    invertTextCell(25, 40, lowerHalf);
    invertTextCell(2, 3, lowerHalf);
    EXPECT_TRUE(cellBlank(25, 40, 15));
    EXPECT_TRUE(cellBlank(2, 3, 7));
  }
}

TEST_F(ScreenTextTest, CursorIsLimitedToTheTextGrid) {
  setTextCursor(25, 40);
  expectCursor(25, 40);
  // One step beyond each of the four edges, then both values negative.
  const std::pair<std::int16_t, std::int16_t> refused[] = {
      {0, 1}, {26, 1}, {1, 0}, {1, 41}, {-1, -1}};
  for (auto [row, column] : refused) {
    SCOPED_TRACE(testing::Message() << row << "," << column);
    try {
      setTextCursor(row, column);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      // The message matters as well as the type, which is why the error is caught by hand instead
      // of with EXPECT_THROW.
      EXPECT_EQ(e.message, "Illegal function call");
    }
    // A refused call must leave the cursor where the last accepted one put it.
    expectCursor(25, 40);
  }
}

TEST_F(ScreenTextTest, TextThenNumberOnOneLine) {
  setTextCursor(23, 1);
  // Seven characters of text and the three of " 5 " fill columns 1 to 10, so the cursor ends in
  // column 11. With false no line end follows.
  printItems({Text("SCORE :"), std::int16_t{5}}, false);
  expectCursor(23, 11);
  EXPECT_TRUE(textShows(23, 1, "SCORE : 5 "));
}

struct NumberCase {
  const char* name;
  std::int16_t value;
  // The place before the digits holds the sign, blank for zero and above, and one blank follows
  // them.
  const char* shown;
};

class NumberTextTest : public ScreenTextTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberTextTest, NumbersAreFollowedByOneBlank) {
  const NumberCase& c = GetParam();
  setTextCursor(2, 3);
  // Puts the number in the middle of a line, from column 4. The lowest value takes seven
  // characters there and leaves the cursor in column 11.
  printCharacter('x');
  printItems({c.value}, false);
  EXPECT_TRUE(textShows(2, 4, c.shown));
  expectCursor(2, 4 + static_cast<int>(std::string(c.shown).size()));
}

INSTANTIATE_TEST_SUITE_P(Numbers, NumberTextTest,
                         ::testing::Values(NumberCase{"Zero", 0, " 0 "},
                                           NumberCase{"Positive", 150, " 150 "},
                                           NumberCase{"Negative", -7, "-7 "},
                                           NumberCase{"TheLowest", -32768, "-32768 "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTextTest, FullRowLeavesColumn41AndTheNextCharacterWraps) {
  const std::string row(40, 'W');
  setTextCursor(5, 1);
  printItems({Text(row)}, false);
  // Column 41 means that the row is full and the wrap still to come; setTextCursor refuses that
  // column, only printing gets there.
  expectCursor(5, 41);
  EXPECT_TRUE(textShows(5, 1, row));
  printItems({Text("")}, false);  // an empty item does not end the line
  expectCursor(5, 41);
  printItems({Text("Z")}, false);
  expectCursor(6, 2);
  EXPECT_TRUE(cellShows(6, 1, 'Z'));
}

// A text printed from row 5 and the given column; then the cell where it must begin, and the
// cursor after it.
struct LongTextCase {
  const char* name;
  int column;
  std::string text;
  int row, firstColumn, endRow, endColumn;
};

class LongTextTest : public ScreenTextTest, public ::testing::WithParamInterface<LongTextCase> {};

// A text longer than the rest of the line moves to the next line as a whole, unless it already
// starts in column 1, where it just wraps. From column 35 six characters fit and leave column 41,
// while ten go to row 6. From column 5, 45 characters fill row 6 and put five on row 7.
TEST_P(LongTextTest, TextTooLongForTheRestOfTheLineStartsANewLine) {
  const LongTextCase& c = GetParam();
  setTextCursor(5, static_cast<std::int16_t>(c.column));
  printItems({Text(c.text)}, false);
  EXPECT_TRUE(textShows(c.row, c.firstColumn, c.text));
  expectCursor(c.endRow, c.endColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LongTextTest,
    ::testing::Values(
        LongTextCase{"TenAtColumn35", 35, "ABCDEFGHIJ", 6, 1, 6, 11},
        LongTextCase{"SixAtColumn35Fit", 35, "ABCDEF", 5, 35, 5, 41},
        LongTextCase{"LongAtColumn1WrapsInPlace", 1, std::string(45, 'L'), 5, 1, 6, 6},
        LongTextCase{"LongAtColumn5MovesThenWraps", 5, std::string(45, 'M'), 6, 1, 7, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTextTest, EachItemIsCheckedAgainstTheRestOfTheLine) {
  setTextCursor(1, 30);
  // The first text ends in column 35, which leaves five columns. The number needs six with its
  // trailing blank, so it goes to row 2, and "ok" follows it in column 7.
  printItems({Text("123456"), std::int16_t{-1234}, Text(""), Text("ok")}, true);
  EXPECT_TRUE(textShows(1, 30, "123456"));
  EXPECT_TRUE(textShows(2, 1, "-1234 ok"));
  expectCursor(3, 1);
}

class ScreenScrollTest : public ScreenTextTest {
 protected:
  // Each text row r filled with colour r, so moves show.
  void SetUp() override {
    // Setting the mode changes pixels itself, so it has to come before the fill.
    ScreenTextTest::SetUp();
    for (int row = 1; row <= TEXT_ROWS; ++row)
      fillBox(0, static_cast<std::int16_t>(8 * (row - 1)), 319,
              static_cast<std::int16_t>(8 * row - 1), static_cast<std::int16_t>(row));
  }
  // Colour of the text row's pixels, or -1 if they are not all one colour.
  int rowColour(int row) {
    const std::uint8_t first = pixel(0, 8 * (row - 1));
    for (int y = 8 * (row - 1); y < 8 * row; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x)
        if (pixel(x, y) != first) return -1;
    return first;
  }
};

TEST_F(ScreenScrollTest, EndOfLineOnRow23MovesDownWithoutScrolling) {
  // A copy of the whole screen: ending the line here may move the cursor but not one pixel.
  const auto before = Screen;
  setTextCursor(23, 10);
  printItems({Text("")}, true);
  expectCursor(24, 1);
  EXPECT_EQ(Screen, before);
}

class ScrollRowTest : public ScreenScrollTest,
                      public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(ScrollRowTest, EndOfLineOnRows24And25ScrollsTheTextWindow) {
  const std::int16_t row = GetParam();
  setTextCursor(row, 1);
  printItems({Text("HI")}, true);
  expectCursor(24, 1);
  // The window is rows 1 to 24: each row takes the colour of the one below, the colour of row 1 is
  // lost and row 24 becomes 0. Row 23 is left to the branches below, since it may hold the text.
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(rowColour(r), r + 1) << "row " << r;
  EXPECT_EQ(rowColour(24), 0);
  if (row == 24) {
    EXPECT_TRUE(textShows(23, 1, "HI"));  // the text moved up with its row
    EXPECT_EQ(rowColour(25), 25);
  } else {
    EXPECT_EQ(rowColour(23), 24);
    EXPECT_TRUE(textShows(25, 1, "HI"));  // row 25 is outside the window
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScrollRowTest, ::testing::Values(24, 25),
                         [](const auto& info) { return "Row" + std::to_string(info.param); });

TEST_F(ScreenScrollTest, WrappingOnRow25ScrollsAndContinuesOnRow24) {
  setTextCursor(25, 40);
  printCharacter('A');
  // The first character only fills column 40; this one makes the wrap, which scrolls once and goes
  // on in row 24, while the 'A' stays in row 25.
  printCharacter('B');
  EXPECT_TRUE(cellShows(25, 40, 'A'));
  EXPECT_TRUE(cellShows(24, 1, 'B'));
  EXPECT_EQ(rowColour(23), 24);
  expectCursor(24, 2);
}

}  // namespace

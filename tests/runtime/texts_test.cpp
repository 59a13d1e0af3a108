/*
 * Checks the conversions between numbers and text, then the operations that cut, trim, build, join
 * and compare texts. Tables of inputs and results drive the conversions, while single expectations
 * cover the other operations. Calls with arguments out of range are gathered as functions, so that
 * one loop can run them and compare the error text.
 */
#include "runtime/texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "support/runtime_error.h"

namespace {

// Numbers as text

TEST(NumberTextTest, SignBlankAndDigits) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {450, " 450"}, {0, " 0"}, {-7, "-7"}, {32767, " 32767"}, {-32768, "-32768"}};
  // A number that is not negative has a blank where the minus would stand, so 450 gives four
  // characters.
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
  // Blanks inside a number are skipped, so "1 2" is 12. Reading ends at the first byte that cannot
  // continue the number: in "&18" the 8 is no octal digit, which leaves 1.
  for (const auto& [text, value] : cases) EXPECT_EQ(numberValue(text), value) << '"' << text << '"';
}

// 300 ones would still fit in a double, so reading too far shows as a larger value, not as an
// overflow.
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
  // 32767 bytes is the longest result; one byte more is an error, as the next test checks.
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

}  // namespace

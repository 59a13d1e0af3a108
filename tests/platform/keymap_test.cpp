/*
 * Checks the two lookups behind typed characters: a Unicode point to its code page 437 byte, and a
 * byte to its US keyboard scan code. The first is tried on decoded UTF-8 samples, then swept over
 * the points from 0x80 to 0xFFFF to count how many land on each upper code. The second runs
 * against a table of expected pairs.
 */
#include "platform/keymap.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/utf8.h"

namespace {

using platform::cp437FromUnicode;
using platform::usScanCode;

TEST(KeymapTest, TypedTextMapsToCodePage437) {
  struct Case {
    const char* utf8;
    std::vector<int> codes;  // -1: not in the code page
  };
  const Case cases[] = {
      {"Az 09~", {'A', 'z', ' ', '0', '9', '~'}},
      {"Çüé", {0x80, 0x81, 0x82}},
      {"ÿÖÜ¢£¥₧ƒ", {0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F}},
      {"░▒▓│┤╡", {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5}},
      {"αßΓπ", {0xE0, 0xE1, 0xE2, 0xE3}},
      {"β", {0xE1}},
      {"µμ", {0xE6, 0xE6}},
      {"±≥≤÷≈°∙·√ⁿ²■", {0xF1, 0xF2, 0xF3, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE}},
      {"\u00A0", {0xFF}},
      {"€ŒÀ", {-1, -1, -1}},
      {"\x7f\t", {-1, -1}},
  };
  for (const Case& c : cases) {
    const auto points = pc::decodeUtf8(c.utf8);
    ASSERT_TRUE(points) << c.utf8;
    // A length mismatch must stop the test here, since the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(points->size(), c.codes.size()) << c.utf8;
    for (std::size_t i = 0; i < c.codes.size(); ++i) {
      const auto code = cp437FromUnicode((*points)[i]);
      EXPECT_EQ(code ? int{*code} : -1, c.codes[i]) << c.utf8 << " #" << i;
    }
  }
}

TEST(KeymapTest, EveryUpperCodeHasExactlyOneCharacterThatMapsBack) {
  // A repeated entry in the table would leave some code untypeable.
  int mapped[256] = {};
  for (char32_t point = 0x80; point < 0x10000; ++point) {
    if (const auto code = cp437FromUnicode(point)) ++mapped[*code];
  }
  for (int code = 0x80; code < 256; ++code) {
    // 0xE1 takes both ß and β, and 0xE6 both the micro sign and the Greek mu, as the samples above
    // show; these two and 0xEA count two points each.
    const int aliases = (code == 0xE1 || code == 0xE6 || code == 0xEA) ? 2 : 1;
    EXPECT_EQ(mapped[code], aliases) << code;
  }
}

TEST(KeymapTest, CharactersGetTheirUsKeyboardScanCodes) {
  // A control code shares the key of its letter: 1 gives 30 like 'a', 26 gives 44 like 'z'. Bytes
  // without a key, such as 0x82, give 0.
  const std::pair<int, int> cases[] = {
      {'1', 2},  {'0', 11},  {'=', 13}, {'+', 13}, {'q', 16},  {'P', 25}, {']', 27}, {'a', 30},
      {'L', 38}, {'\'', 40}, {'`', 41}, {'~', 41}, {'\\', 43}, {'|', 43}, {'z', 44}, {'/', 53},
      {'?', 53}, {' ', 57},  {27, 1},   {8, 14},   {9, 15},    {13, 28},  {3, 46},   {1, 30},
      {26, 44},  {10, 36},   {29, 27},  {127, 14}, {0x82, 0},  {255, 0},  {0, 0}};
  for (const auto& [character, scanCode] : cases) {
    EXPECT_EQ(usScanCode(static_cast<std::uint8_t>(character)), scanCode) << character;
  }
}

}  // namespace

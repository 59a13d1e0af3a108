#include "hall/text.h"

#include <gtest/gtest.h>

namespace {

TEST(HallTextTest, EscapesJsonStrings) {
  const struct {
    const char* what;
    std::string text, json;
  } cases[] = {
      {"plain", "Chains", "\"Chains\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"control characters", std::string("\x01\n\x1f\x7f", 4), "\"\\u0001\\u000a\\u001f\\u007f\""},
      {"a zero byte", std::string("a\0b", 3), "\"a\\u0000b\""},
      {"markup stays text", "<b>&amp;</b>", "\"<b>&amp;</b>\""},
      {"UTF-8 as it is", "\xc3\x87\xe2\x95\x9a", "\"\xc3\x87\xe2\x95\x9a\""},
  };
  for (const auto& c : cases) EXPECT_EQ(hall::jsonString(c.text), c.json) << c.what;
}

TEST(HallTextTest, SpellsTableNamesInUtf8) {
  const struct {
    const char* what;
    std::string cp437, utf8;
  } cases[] = {
      {"trailing blanks cut", "Ada                 ", "Ada"},
      {"inner blanks kept", " A  b ", " A  b"},
      {"high codes", "\x80\xc8", "\xc3\x87\xe2\x95\x9a"},                // Ç ╚
      {"low codes are glyphs", "\x01\x7f", "\xe2\x98\xba\xe2\x8c\x82"},  // ☺ ⌂
      {"all blanks", "    ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hall::nameText(c.cp437), c.utf8) << c.what;
}

TEST(HallTextTest, HashesAndDates) {
  EXPECT_EQ(hall::sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hall::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hall::isoTime(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(hall::isoTime(1798257906), "2026-12-26T04:05:06Z");
  EXPECT_EQ(hall::isoTime(951868799), "2000-02-29T23:59:59Z");
}

}  // namespace

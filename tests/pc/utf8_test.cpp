#include "pc/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Test, RejectsMalformedUtf8) {
  for (const char* bad : {"\x80", "\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "a\xC3(", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(pc::decodeUtf8(bad)) << "bytes of " << std::string_view(bad).size();
  }
  EXPECT_EQ(pc::decodeUtf8("\xF0\x9F\x98\x80"), std::vector<char32_t>{0x1F600});
}

// Each length of the encoding at its edges, spelled out by hand.
TEST(Utf8Test, EncodesEachLengthAtItsEdges) {
  const struct {
    char32_t character;
    std::string_view bytes;
  } cases[] = {
      {U'\0', std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2302, "\xE2\x8C\x82"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    pc::appendUtf8(out, c.character);
    EXPECT_EQ(out, "x" + std::string(c.bytes)) << std::hex << static_cast<unsigned>(c.character);
  }
}

}  // namespace

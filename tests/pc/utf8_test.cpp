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

}  // namespace

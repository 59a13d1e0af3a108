#include "pc/vga.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(VgaTest, WidensSixBitComponentsToTheFullRange) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 4}, {21, 85}, {42, 170}, {62, 251}, {63, 255}};
  for (const auto& [six, eight] : cases) {
    EXPECT_EQ(pc::widenComponent(static_cast<std::uint8_t>(six)), eight) << six;
  }
}

}  // namespace

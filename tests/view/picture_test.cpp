// The background picture: made by the tool from its own source, and drawn only
// where the game never draws or prints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/files.h"

namespace {

const std::filesystem::path SHIPPED =
    std::filesystem::path(KELMORAN_SOURCE_DIR) / "data" / "klmoran.bin";

TEST(PictureTest, TheToolRedrawsTheShippedPictureExactly) {
  ScratchDirectory directory{ScratchDirectory::Enter::YES};
  const std::string command = std::string(KELMORAN_MKPICTURE) + " drawn.bin";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(readFile("drawn.bin"), readFile(SHIPPED));
}

TEST(PictureTest, IsAFullScreenImage) {
  const std::string bytes = readFile(SHIPPED);
  ASSERT_EQ(bytes.size(), 7u + 64000u);
  EXPECT_EQ(bytes.substr(0, 7), std::string("\xFD\x00\xA0\x00\x00\x00\xFA", 7));
}

TEST(PictureTest, TitleAndLegendStayOutOfTheGamesPlaces) {
  const std::string bytes = readFile(SHIPPED);
  ASSERT_EQ(bytes.size(), 64007u);
  int drawn = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const auto colour =
          static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(7 + 320 * y + x)]);
      // The background is mixed from the two dark ramps only.
      const bool background = (colour >= 104 && colour < 128) || (colour >= 176 && colour < 200);
      const bool well = x <= 88 && y <= 168;
      const bool free = (x >= 96 && y < 120) || y >= 184;
      if (well) {
        EXPECT_EQ(colour, 0) << x << "," << y;
      } else if (!free) {
        EXPECT_TRUE(background) << x << "," << y << ": " << int{colour};
      } else {
        drawn += !background;
      }
    }
  }
  // The title, the legend and the goal line are there.
  EXPECT_GT(drawn, 3000);
}

}  // namespace

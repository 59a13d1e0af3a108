// A well of every block colour as a colour setting presents it, for the
// measures of tools/colourcheck: cells of colour n (1 ... 15) fill row n - 1,
// drawn as the game draws its tiles (a grey frame, the colour inside, a black
// gap), presented at WIDTH x HEIGHT and written as a PNG.
//   colour_cells SETTING WIDTH HEIGHT OUT.png
#include <array>
#include <iostream>
#include <string>

#include "pc/vga.h"
#include "platform/colours.h"
#include "platform/png_writer.h"
#include "platform/presented_picture.h"

namespace {

constexpr int FRAME_GREY = 24;  // the tiles' frame

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: colour_cells SETTING WIDTH HEIGHT OUT.png\n";
    return 2;
  }
  const auto setting = platform::colourSettingNamed(argv[1]);
  const int width = std::stoi(argv[2]), height = std::stoi(argv[3]);
  if (!setting || width < 1 || height < 1) {
    std::cerr << "colour_cells: bad setting or size\n";
    return 2;
  }
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  for (int n = 1; n <= platform::BLOCK_COLOURS; ++n) {
    for (int column = 0; column < 11; ++column) {
      for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
          const bool edge = x == 0 || y == 0 || x == 6 || y == 6;
          frame[static_cast<std::size_t>(((n - 1) * 8 + y) * platform::FRAME_WIDTH + column * 8 +
                                         x)] = static_cast<std::uint8_t>(edge ? FRAME_GREY : n);
        }
      }
    }
  }
  platform::BlockCells cells;
  cells.columns = 11;
  cells.rows = 21;
  const auto image = platform::presentedPicture(frame.data(), pc::VGA_DEFAULT_PALETTE.colours,
                                                width, height, {}, {*setting, cells});
  return platform::writePng(argv[4], image) ? 0 : 1;
}

// The window's picture as it should be: a frame's palette indices (a headless
// dump, or a 320 x 200 frame shot in the default palette's colours) presented
// by the program's own code in an output of the given size, letterbox
// included, in a colour setting (by default normal) and with the cue of a
// paused game when asked, written as a binary PPM.
//   expected_picture DUMP|SHOT.png WIDTH HEIGHT OUT.ppm [SETTING [paused]]
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/well_cells.h"
#include "pc/vga.h"
#include "platform/png_writer.h"
#include "platform/presented_picture.h"
#include "runtime/screen.h"
#include "support/files.h"

namespace {

// The frame of a shot: each pixel the first palette entry of its colour.
std::optional<std::string> frameOfShot(const std::string& path) {
  const auto image = platform::readPng(path);
  if (!image || image->width != platform::FRAME_WIDTH || image->height != platform::FRAME_HEIGHT) {
    return std::nullopt;
  }
  std::string frame;
  for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
    int entry = 0;
    while (entry < 256 && !(pc::widenComponent(DEFAULT_PALETTE[entry][0]) == image->rgba[i] &&
                            pc::widenComponent(DEFAULT_PALETTE[entry][1]) == image->rgba[i + 1] &&
                            pc::widenComponent(DEFAULT_PALETTE[entry][2]) == image->rgba[i + 2])) {
      ++entry;
    }
    if (entry == 256) return std::nullopt;
    frame += static_cast<char>(entry);
  }
  return frame;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || argc > 7) {
    std::cerr << "usage: expected_picture DUMP|SHOT.png WIDTH HEIGHT OUT.ppm [SETTING [paused]]\n";
    return 2;
  }
  const std::string source = argv[1];
  const std::optional<std::string> frame =
      source.ends_with(".png") ? frameOfShot(source) : std::optional<std::string>(readFile(source));
  const int width = std::stoi(argv[2]), height = std::stoi(argv[3]);
  const auto setting = platform::colourSettingNamed(argc > 5 ? argv[5] : "normal");
  const bool paused = argc > 6 && std::string(argv[6]) == "paused";
  if (!frame || frame->size() != static_cast<std::size_t>(platform::FRAME_BYTES) || width < 1 ||
      height < 1 || !setting || (argc > 6 && !paused)) {
    std::cerr << "expected_picture: bad frame, size or setting (or a shot not in the palette)\n";
    return 2;
  }
  const platform::RgbImage picture = platform::presentedPicture(
      reinterpret_cast<const std::uint8_t*>(frame->data()), DEFAULT_PALETTE, width, height, {},
      {*setting, wellCells()}, paused);
  std::string ppm = "P6\n" + std::to_string(width) + ' ' + std::to_string(height) + "\n255\n";
  ppm.append(picture.rgb.begin(), picture.rgb.end());
  return writeFile(argv[4], ppm) ? 0 : 1;
}

// The window's picture as it should be: a frame's palette indices (a headless
// dump) scaled by the program's own scaler into an output of the given size,
// letterbox included, written as a binary PPM.
//   expected_picture DUMP WIDTH HEIGHT OUT.ppm
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "runtime/screen.h"
#include "support/files.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: expected_picture DUMP WIDTH HEIGHT OUT.ppm\n";
    return 2;
  }
  const std::string frame = readFile(argv[1]);
  const int width = std::stoi(argv[2]), height = std::stoi(argv[3]);
  if (frame.size() != static_cast<std::size_t>(platform::FRAME_BYTES) || width < 1 || height < 1) {
    std::cerr << "expected_picture: bad dump or size\n";
    return 2;
  }
  const platform::PixelFormat format;
  const platform::FrameLayout layout = platform::layoutFrame(width, height, 0);
  platform::FrameScaler scaler(layout);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height * 4);
  platform::clearBars(layout, width, height, format.black(), out.data(), width * 4);
  scaler.scale(reinterpret_cast<const std::uint8_t*>(frame.data()),
               platform::pixelTable(DEFAULT_PALETTE, format),
               {layout.x, layout.y, layout.width, layout.height}, out.data(), width * 4);
  std::string ppm = "P6\n" + std::to_string(width) + ' ' + std::to_string(height) + "\n255\n";
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const std::uint32_t pixel = out[i] | out[i + 1] << 8 | out[i + 2] << 16;
    ppm += static_cast<char>(pixel >> 16 & 0xFF);
    ppm += static_cast<char>(pixel >> 8 & 0xFF);
    ppm += static_cast<char>(pixel & 0xFF);
  }
  return writeFile(argv[4], ppm) ? 0 : 1;
}

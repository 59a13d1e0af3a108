// The window's picture as it should be: a frame's palette indices (a headless
// dump) scaled by the program's own scaler into an output of the given size,
// letterbox included, written as a binary PPM.
//   expected_picture DUMP WIDTH HEIGHT OUT.ppm
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "runtime/screen.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: expected_picture DUMP WIDTH HEIGHT OUT.ppm\n";
    return 2;
  }
  std::ifstream dump(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> frame{std::istreambuf_iterator<char>(dump), {}};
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
  scaler.scale(frame.data(), platform::pixelTable(DEFAULT_PALETTE, format),
               {layout.x, layout.y, layout.width, layout.height}, out.data(), width * 4);
  std::ofstream ppm(argv[4], std::ios::binary);
  ppm << "P6\n" << width << ' ' << height << "\n255\n";
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const std::uint32_t pixel = out[i] | out[i + 1] << 8 | out[i + 2] << 16;
    ppm.put(static_cast<char>(pixel >> 16 & 0xFF)).put(static_cast<char>(pixel >> 8 & 0xFF));
    ppm.put(static_cast<char>(pixel & 0xFF));
  }
  return ppm ? 0 : 1;
}

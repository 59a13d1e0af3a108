#include "platform/frame_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pc/vga.h"
#include "platform/platform.h"

namespace platform {

namespace {

// The smallest factor that reaches the size, so the smooth step only shrinks
// and edges stay within one output pixel.
int upscale(int size, int source, int maxTexture) {
  int factor = std::max(1, (size + source - 1) / source);
  if (maxTexture > 0) factor = std::max(1, std::min(factor, maxTexture / source));
  return factor;
}

// How far a shape of width / height lies from 4:3, as the size of a ratio.
double offFourToThree(int width, int height) {
  return std::fabs(std::log(3.0 * width / (4.0 * height)));
}

// Whole factors for 4:3: the height factor as large as fits, and the width
// factor nearest to 5/6 of it (4:3 exactly at 5 x 6), as long as the shape
// stays within 20 % of 4:3 (3 x 3 at 720 rows is still taken); without such a
// pair, the pair nearest to 4:3.
std::pair<int, int> wholeFourToThree(int mostX, int mostY) {
  // The limit, a hair above 20 %, so that the pairs exactly 20 % off count.
  const double within = std::log(1.2) + 1e-9;
  std::pair<int, int> best{1, 1};
  double bestOff = offFourToThree(FRAME_WIDTH, FRAME_HEIGHT);
  for (int y = mostY; y >= 1; --y) {
    // The nearer of the two whole numbers around 5y / 6, on a ratio scale.
    const int below = std::max(1, y * pc::VGA_PIXEL_BLOCK_ACROSS / pc::VGA_PIXEL_BLOCK_DOWN);
    int x = below;
    if (offFourToThree(FRAME_WIDTH * (below + 1), FRAME_HEIGHT * y) <
        offFourToThree(FRAME_WIDTH * below, FRAME_HEIGHT * y)) {
      x = below + 1;
    }
    x = std::min(x, mostX);
    const double off = offFourToThree(FRAME_WIDTH * x, FRAME_HEIGHT * y);
    if (off <= within) return {x, y};
    if (off < bestOff) {
      best = {x, y};
      bestOff = off;
    }
  }
  return best;
}

}  // namespace

FrameLayout layoutFrame(int outputWidth, int outputHeight, int maxTexture, FrameShape shape) {
  FrameLayout layout;
  const int width = std::max(outputWidth, 1);
  const int height = std::max(outputHeight, 1);
  const int mostX = width / FRAME_WIDTH, mostY = height / FRAME_HEIGHT;
  if (shape.integerScale && mostX >= 1 && mostY >= 1) {
    const auto [x, y] = shape.squarePixels
                            ? std::pair{std::min(mostX, mostY), std::min(mostX, mostY)}
                            : wholeFourToThree(mostX, mostY);
    layout.scaleX = x;
    layout.scaleY = y;
    layout.width = FRAME_WIDTH * x;
    layout.height = FRAME_HEIGHT * y;
  } else {
    // The picture's shape: 4:3, or 16:10 with square pixels.
    const int across = shape.squarePixels ? 8 : 4, down = shape.squarePixels ? 5 : 3;
    if (static_cast<std::int64_t>(width) * down > static_cast<std::int64_t>(height) * across) {
      layout.height = height;
      layout.width = std::max(1, height * across / down);
    } else {
      layout.width = width;
      layout.height = std::max(1, width * down / across);
    }
    layout.scaleX = upscale(layout.width, FRAME_WIDTH, maxTexture);
    layout.scaleY = upscale(layout.height, FRAME_HEIGHT, maxTexture);
  }
  layout.x = (width - layout.width) / 2;
  layout.y = (height - layout.height) / 2;
  return layout;
}

}  // namespace platform

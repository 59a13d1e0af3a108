#include "platform/frame_layout.h"

#include <algorithm>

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
}  // namespace

FrameLayout layoutFrame(int outputWidth, int outputHeight, int maxTexture) {
  FrameLayout layout;
  const int width = std::max(outputWidth, 1);
  const int height = std::max(outputHeight, 1);
  if (static_cast<std::int64_t>(width) * 3 > static_cast<std::int64_t>(height) * 4) {
    layout.height = height;
    layout.width = std::max(1, height * 4 / 3);
  } else {
    layout.width = width;
    layout.height = std::max(1, width * 3 / 4);
  }
  layout.x = (width - layout.width) / 2;
  layout.y = (height - layout.height) / 2;
  layout.scaleX = upscale(layout.width, FRAME_WIDTH, maxTexture);
  layout.scaleY = upscale(layout.height, FRAME_HEIGHT, maxTexture);
  return layout;
}

}  // namespace platform

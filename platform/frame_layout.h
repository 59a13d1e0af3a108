// Where and how the 320x200 frame is drawn in a window or on a page's canvas:
// at 4:3, letterboxed, through an integer nearest-neighbour upscale and one
// smooth step.
#pragma once

namespace platform {

struct FrameLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the 4:3 picture inside the output
  int scaleX = 1, scaleY = 1;               // integer upscale before the smooth step
  friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// The layout in an output of this many pixels; maxTexture limits the upscaled
// picture's sides (0: no limit).
FrameLayout layoutFrame(int outputWidth, int outputHeight, int maxTexture);

}  // namespace platform

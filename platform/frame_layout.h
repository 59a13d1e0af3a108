// Where and how the 320x200 frame is drawn in a window or on a page's canvas:
// at 4:3 (or with square pixels at 16:10), letterboxed, through an integer
// nearest-neighbour upscale and one smooth step, or pixel-perfect in whole
// factors only.
#pragma once

namespace platform {

struct FrameLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the picture inside the output
  int scaleX = 1, scaleY = 1;               // integer upscale before the smooth step
  friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// How the player wants the picture.
struct FrameShape {
  // The frame's pixels square (16:10) instead of 1.2 times as high as wide (4:3).
  bool squarePixels = false;
  // Every frame pixel a block of whole output pixels (no smooth step): the
  // largest such picture whose shape comes as close to the wanted one as whole
  // pixels allow.
  bool integerScale = false;
  friend bool operator==(const FrameShape&, const FrameShape&) = default;
};

// The layout in an output of this many pixels; maxTexture limits the upscaled
// picture's sides (0: no limit).
FrameLayout layoutFrame(int outputWidth, int outputHeight, int maxTexture, FrameShape shape = {});

}  // namespace platform

// The cue of a paused game, drawn over the picture as it is presented and never
// into the game's frame: the picture dimmed, and "Paused" in white on a black
// box across its middle.
#pragma once

#include <cstdint>

#include "platform/frame_layout.h"
#include "platform/picture.h"

namespace platform {

// The size of one pixel of the word's 5 x 7 letters in a picture of this
// layout: a 160th of the picture's width, so that the word takes a fifth of it.
int pauseCueScale(const FrameLayout& layout);

// Dims the picture's pixels (inside the layout's rectangle of the output,
// whose rows are pitch bytes apart) to 3/8 and writes the word over them.
void drawPauseCue(const FrameLayout& layout, const PixelFormat& format, std::uint8_t* out,
                  int pitch);

}  // namespace platform

// The picture as a window or the page presents it, drawn in memory: for the
// screenshot of the screen as shown and for headless runs that check the
// presentation without a window.
#pragma once

#include <cstdint>

#include "platform/colours.h"
#include "platform/frame_layout.h"
#include "platform/overlay.h"
#include "platform/platform.h"
#include "platform/png_writer.h"

namespace platform {

// The frame presented in an output of width x height pixels: letterboxed in
// the shape, scaled as the window scales it, in the look's colours, and with
// the cue of a paused game over it when paused, and the host's messages over
// all (none by default: the game's screenshots never show them).
RgbImage presentedPicture(const std::uint8_t* frame, const Palette& palette, int width, int height,
                          FrameShape shape, const ColourLook& look, bool paused = false,
                          const Overlay& overlay = {});

}  // namespace platform

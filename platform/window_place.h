// Where and how large a window opens on its display: within the display's
// usable area, so that the player sees all of it, title bar included.
#pragma once

#include "platform/window_options.h"

namespace platform {

// A rectangle of the desktop, such as a display's usable area.
struct DesktopArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// Room kept for the window manager's title bar and borders, which are not
// known before the window is shown.
inline constexpr int DECORATION_ALLOWANCE_PIXELS = 64;

// The window's first place: a saved size as it is where it fits the usable
// area, else shrunk to fit with room for decorations; without one, the
// largest whole scale up to `scale` whose window fits with that room (at
// least 1), for a picture `pictureHeight` rows high at scale 1. A position
// is moved just enough to bring the window inside the area; none stays
// none. An area of no size clamps nothing.
WindowPlace openingPlace(const WindowPlace& asked, int scale, int pictureHeight,
                         const DesktopArea& usable);

}  // namespace platform

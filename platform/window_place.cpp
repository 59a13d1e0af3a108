/*
 * Works out the window's size first, then its position, since the position's limits depend on the
 * final width and height.
 */
#include "platform/window_place.h"

#include <algorithm>

#include "platform/platform.h"

namespace platform {

WindowPlace openingPlace(const WindowPlace& asked, int scale, int pictureHeight,
                         const DesktopArea& usable) {
  WindowPlace place = asked;
  const bool limited = usable.width > 0 && usable.height > 0;
  // Never less than the picture at scale 1, so the divisions below give at least 1.
  const int roomWidth = std::max(FRAME_WIDTH, usable.width - DECORATION_ALLOWANCE_PIXELS);
  const int roomHeight = std::max(pictureHeight, usable.height - DECORATION_ALLOWANCE_PIXELS);
  if (asked.width > 0 && asked.height > 0) {
    if (limited && (asked.width > usable.width || asked.height > usable.height)) {
      place.width = std::min(asked.width, roomWidth);
      place.height = std::min(asked.height, roomHeight);
    }
  } else {
    int fitting = scale;
    if (limited) {
      // Scale 3 in a 1000 x 800 area leaves 936 x 736; a 320 x 240 picture fits 2 times across, so
      // 2.
      fitting = std::min({scale, roomWidth / FRAME_WIDTH, roomHeight / pictureHeight});
    }
    fitting = std::max(fitting, 1);
    place.width = FRAME_WIDTH * fitting;
    place.height = pictureHeight * fitting;
  }
  if (place.positioned && limited) {
    // The inner max keeps clamp's bounds in order; a window wider than the area starts at its left
    // edge.
    place.x =
        std::clamp(place.x, usable.x, std::max(usable.x, usable.x + usable.width - place.width));
    place.y =
        std::clamp(place.y, usable.y, std::max(usable.y, usable.y + usable.height - place.height));
  }
  return place;
}

}  // namespace platform

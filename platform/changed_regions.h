// What changed between the frame shown and the frame now: the 8x8 cells that
// differ, merged into rectangles (runs of cells along a cell row, and runs of
// the same columns down the rows below), so that only those are scaled and
// pushed to the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace platform {

inline constexpr int CELL_PIXELS = 8;
inline constexpr int CELL_COLUMNS = FRAME_WIDTH / CELL_PIXELS;
inline constexpr int CELL_ROWS = FRAME_HEIGHT / CELL_PIXELS;
// More rectangles than this become their bounding box: past it, the cost of
// pushing each one outweighs the pixels saved.
inline constexpr std::size_t MOST_REGIONS = 64;

// The rectangles (in frame pixels, whole cells) where frame differs from shown;
// empty when nothing changed.
void findChangedRegions(const std::uint8_t* frame, const std::uint8_t* shown,
                        std::vector<Rect>& regions);

}  // namespace platform

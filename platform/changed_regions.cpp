#include "platform/changed_regions.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

bool cellDiffers(const std::uint8_t* frame, const std::uint8_t* shown, int offset) {
  for (int y = 0; y < CELL_PIXELS; ++y, offset += FRAME_WIDTH) {
    std::uint64_t a, b;
    std::memcpy(&a, frame + offset, sizeof a);
    std::memcpy(&b, shown + offset, sizeof b);
    if (a != b) return true;
  }
  return false;
}

}  // namespace

void findChangedRegions(const std::uint8_t* frame, const std::uint8_t* shown,
                        std::vector<Rect>& regions) {
  regions.clear();
  // The rectangles that reach down to the cell row above, which a run of the
  // same columns extends; at most one run in two columns.
  std::array<std::size_t, CELL_COLUMNS / 2> open{}, next{};
  std::size_t openCount = 0;
  for (int row = 0; row < CELL_ROWS; ++row) {
    const int top = row * CELL_PIXELS;
    // Most cell rows are unchanged: one compare of the whole band settles
    // them, where a cell at a time takes eight loads of each frame per cell.
    constexpr std::size_t BAND_BYTES = static_cast<std::size_t>(CELL_PIXELS) * FRAME_WIDTH;
    const std::size_t band = static_cast<std::size_t>(top) * FRAME_WIDTH;
    if (std::memcmp(frame + band, shown + band, BAND_BYTES) == 0) {
      openCount = 0;
      continue;
    }
    const auto differs = [&](int column) {
      return cellDiffers(frame, shown, top * FRAME_WIDTH + column * CELL_PIXELS);
    };
    std::size_t nextCount = 0;
    for (int column = 0; column < CELL_COLUMNS;) {
      if (!differs(column)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < CELL_COLUMNS && differs(column)) ++column;
      const Rect run{first * CELL_PIXELS, top, (column - first) * CELL_PIXELS, CELL_PIXELS};
      const auto above = std::find_if(open.begin(), open.begin() + openCount, [&](std::size_t i) {
        return regions[i].x == run.x && regions[i].width == run.width;
      });
      if (above != open.begin() + openCount) {
        regions[*above].height += CELL_PIXELS;
        next[nextCount++] = *above;
      } else {
        next[nextCount++] = regions.size();
        regions.push_back(run);
      }
    }
    open = next;
    openCount = nextCount;
  }
  if (regions.size() > MOST_REGIONS) {
    Rect box = regions.front();
    for (const Rect& r : regions) {
      const int right = std::max(box.x + box.width, r.x + r.width);
      const int bottom = std::max(box.y + box.height, r.y + r.height);
      box.x = std::min(box.x, r.x);
      box.y = std::min(box.y, r.y);
      box.width = right - box.x;
      box.height = bottom - box.y;
    }
    regions.assign(1, box);
  }
}

}  // namespace platform

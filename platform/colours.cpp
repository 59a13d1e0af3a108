#include "platform/colours.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pc/vga.h"

namespace platform {

namespace {

// Each palette moves the game's colours only as far as its vision needs: under
// its simulation (Machado, Oliveira and Fernandes 2009, at full severity) the
// colours of levels 1 ... 5 lie at least 20 apart in CIEDE2000 and all fifteen
// at least 10; in normal vision all lie at least 15 apart
// (tools/colourcheck.cpp measures them in the presented picture).
constexpr std::array<Rgb, BLOCK_COLOURS> PROTAN_COLOURS = {{
    {0, 0, 112},
    {8, 171, 4},
    {0, 168, 171},
    {135, 0, 15},
    {176, 45, 181},
    {173, 90, 10},
    {185, 185, 181},
    {85, 85, 85},
    {85, 85, 255},
    {81, 253, 78},
    {87, 254, 215},
    {255, 85, 85},
    {255, 100, 255},
    {255, 255, 162},
    {255, 255, 255},
}};
constexpr std::array<Rgb, BLOCK_COLOURS> DEUTAN_COLOURS = {{
    {0, 0, 154},
    {129, 204, 0},
    {23, 175, 173},
    {116, 0, 0},
    {167, 30, 161},
    {174, 87, 1},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {82, 255, 127},
    {85, 255, 255},
    {250, 88, 88},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};
constexpr std::array<Rgb, BLOCK_COLOURS> TRITAN_COLOURS = {{
    {0, 0, 170},
    {139, 162, 51},
    {0, 171, 171},
    {170, 0, 0},
    {186, 0, 179},
    {99, 81, 44},
    {173, 172, 172},
    {85, 85, 85},
    {85, 85, 255},
    {135, 242, 81},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {250, 249, 80},
    {255, 255, 255},
}};
constexpr std::array<Rgb, BLOCK_COLOURS> ALL_COLOURS = {{
    {0, 0, 169},
    {160, 204, 32},
    {48, 152, 147},
    {117, 0, 0},
    {176, 44, 255},
    {175, 96, 29},
    {179, 179, 178},
    {85, 85, 85},
    {85, 75, 183},
    {176, 255, 154},
    {51, 247, 254},
    {255, 85, 85},
    {254, 90, 255},
    {253, 249, 63},
    {255, 255, 252},
}};

// Marks that differ from each other in at least 4 of the 25 pixels. None
// covers more than 9, so that a light mark on a dark block and a dark mark on
// a light one differ in at least 7: a player who sees lightness alone still
// tells every pair apart.
constexpr std::array<std::array<std::string_view, 5>, BLOCK_COLOURS> MARKS = {{
    {".....", ".....", "..#..", ".....", "....."},  // a dot
    {".....", ".....", "#####", ".....", "....."},  // a bar across
    {"..#..", "..#..", "..#..", "..#..", "..#.."},  // a bar down
    {"..#..", "..#..", "#####", "..#..", "..#.."},  // a plus
    {"#....", ".#...", "..#..", "...#.", "....#"},  // a falling diagonal
    {"....#", "...#.", "..#..", ".#...", "#...."},  // a rising diagonal
    {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"},  // a cross
    {".....", ".###.", ".#.#.", ".###.", "....."},  // a ring
    {"#...#", ".....", ".....", ".....", "#...#"},  // four corners
    {"..#..", ".#.#.", "#...#", ".#.#.", "..#.."},  // a diamond
    {"#####", "..#..", "..#..", ".....", "....."},  // a T
    {"#...#", ".#.#.", "..#..", ".....", "....."},  // a chevron
    {"###..", "#....", "#....", ".....", "....."},  // the top left corner
    {".....", ".....", "....#", "....#", "..###"},  // the bottom right corner
    {".....", ".....", ".....", ".....", "#####"},  // a bar at the bottom
}};

std::uint32_t pixelOf(const Rgb& colour, const PixelFormat& format) {
  return format.black() | static_cast<std::uint32_t>(colour.red) << format.redShift |
         static_cast<std::uint32_t>(colour.green) << format.greenShift |
         static_cast<std::uint32_t>(colour.blue) << format.blueShift;
}

// Black marks on light blocks, white on dark: the mark differs from its block
// in lightness, which every vision keeps.
Rgb inkFor(const Rgb& colour) {
  const auto linear = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // Relative luminance 0.18 is a lightness (CIE L*) of about 50.
  const double luminance =
      0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
  return luminance > 0.18 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
}

// The output pixels (from the picture's left or top) whose centres lie in the
// frame's span [from, from + count) of a side of size frameSize drawn over
// outputSize pixels, each with the frame pixel of the span that it shows.
// The output pixels [first, second) that may have their centres in the span.
std::pair<std::int64_t, std::int64_t> spanReach(int from, int count, int frameSize,
                                                int outputSize) {
  const std::int64_t w = outputSize, f = frameSize;
  return {std::max<std::int64_t>(0, from * w / f - 1),
          std::min<std::int64_t>(w, (from + count) * w / f + 1)};
}

template <class Visit>
void forSpan(int from, int count, int frameSize, int outputSize, const Visit& visit) {
  const std::int64_t w = outputSize, f = frameSize;
  const auto [first, end] = spanReach(from, count, frameSize, outputSize);
  // Centre of output pixel i in frame units: (2i + 1) * f / (2w).
  for (std::int64_t i = first; i < end; ++i) {
    const std::int64_t twice = (2 * i + 1) * f - 2 * from * w;
    if (twice < 0 || twice >= 2 * count * w) continue;
    visit(static_cast<int>(i), static_cast<int>(twice / (2 * w)));
  }
}

}  // namespace

std::optional<ColourSetting> colourSettingNamed(std::string_view name) {
  ColourSetting setting;
  constexpr std::string_view PATTERNS = "patterns", SUFFIX = "+patterns";
  if (name == PATTERNS) {
    setting.patterns = true;
    return setting;
  }
  if (name.ends_with(SUFFIX)) {
    setting.patterns = true;
    name.remove_suffix(SUFFIX.size());
  }
  const std::pair<std::string_view, BlockPalette> names[] = {{"normal", BlockPalette::NORMAL},
                                                             {"protan", BlockPalette::PROTAN},
                                                             {"deutan", BlockPalette::DEUTAN},
                                                             {"tritan", BlockPalette::TRITAN},
                                                             {"all", BlockPalette::ALL}};
  for (const auto& [text, palette] : names) {
    if (name == text) {
      setting.palette = palette;
      return setting;
    }
  }
  return std::nullopt;
}

std::string colourSettingName(const ColourSetting& setting) {
  const char* names[] = {"normal", "protan", "deutan", "tritan", "all"};
  const std::string palette = names[static_cast<int>(setting.palette)];
  if (!setting.patterns) return palette;
  return setting.palette == BlockPalette::NORMAL ? "patterns" : palette + "+patterns";
}

const std::array<Rgb, BLOCK_COLOURS>& paletteColours(BlockPalette palette) {
  switch (palette) {
    case BlockPalette::PROTAN:
      return PROTAN_COLOURS;
    case BlockPalette::DEUTAN:
      return DEUTAN_COLOURS;
    case BlockPalette::TRITAN:
      return TRITAN_COLOURS;
    case BlockPalette::ALL:
    case BlockPalette::NORMAL:
      break;
  }
  return ALL_COLOURS;
}

const std::array<std::string_view, 5>& blockMark(int colour) {
  return MARKS[static_cast<std::size_t>(std::clamp(colour, 1, BLOCK_COLOURS) - 1)];
}

ColourView::ColourView(const ColourLook& look)
    : setting_(look.setting),
      calmFlashes_(look.calmFlashes),
      cells_(look.cells),
      cellColours_(static_cast<std::size_t>(look.cells.columns * look.cells.rows), 0) {}

void ColourView::setPalette(const Palette& palette, const PixelFormat& format) {
  pixels_ = pixelTable(palette, format);
  read_ = false;
  for (int n = 1; n <= BLOCK_COLOURS; ++n) {
    const int entry = cells_.firstColour + n - 1;
    Rgb colour{pc::widenComponent(palette[entry][0]), pc::widenComponent(palette[entry][1]),
               pc::widenComponent(palette[entry][2])};
    if (setting_.palette != BlockPalette::NORMAL) {
      colour = paletteColours(setting_.palette)[static_cast<std::size_t>(n - 1)];
    }
    blockPixels_[static_cast<std::size_t>(n)] = pixelOf(colour, format);
    inkPixels_[static_cast<std::size_t>(n)] = pixelOf(inkFor(colour), format);
  }
}

void ColourView::growToCells(std::vector<Rect>& regions) const {
  if (plain()) return;
  const int size = cells_.cellPixels;
  for (Rect& region : regions) {
    const int right = region.x + region.width, bottom = region.y + region.height;
    const int wellRight = cells_.x + cells_.columns * size;
    const int wellBottom = cells_.y + cells_.rows * size;
    if (region.x >= wellRight || right <= cells_.x || region.y >= wellBottom ||
        bottom <= cells_.y) {
      continue;
    }
    // Out to the cells that the region meets, never narrower than it was.
    const auto down = [&](int v, int origin) { return origin + (v - origin) / size * size; };
    const auto up = [&](int v, int origin) {
      return origin + (v - origin + size - 1) / size * size;
    };
    const int left = std::min(region.x, down(std::max(region.x, cells_.x), cells_.x));
    const int top = std::min(region.y, down(std::max(region.y, cells_.y), cells_.y));
    const int newRight = std::max(right, up(std::min(right, wellRight), cells_.x));
    const int newBottom = std::max(bottom, up(std::min(bottom, wellBottom), cells_.y));
    region = {left, top, newRight - left, newBottom - top};
  }
}

void ColourView::readFrame(const std::uint8_t* frame) {
  if (plain()) return;
  source_.resize(FRAME_BYTES);
  readRegion(frame, {0, 0, FRAME_WIDTH, FRAME_HEIGHT});
  read_ = true;
}

void ColourView::readChanged(const std::uint8_t* frame, const std::vector<Rect>& regions) {
  if (plain()) return;
  if (!read_) {
    readFrame(frame);
    return;
  }
  for (const Rect& region : regions) readRegion(frame, region);
}

void ColourView::readRegion(const std::uint8_t* frame, const Rect& region) {
  const int left = std::max(region.x, 0), top = std::max(region.y, 0);
  const int right = std::min(region.x + region.width, FRAME_WIDTH);
  const int bottom = std::min(region.y + region.height, FRAME_HEIGHT);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      source_[static_cast<std::size_t>(y * FRAME_WIDTH + x)] = pixels_[frame[y * FRAME_WIDTH + x]];
    }
  }
  const int size = cells_.cellPixels;
  const int wellRight = cells_.x + cells_.columns * size;
  const int wellBottom = cells_.y + cells_.rows * size;
  if (calmFlashes_) {
    // A flash paint anywhere in the well shows as the one the flash holds.
    const int low = std::min(cells_.flashFirst, cells_.flashLast);
    const int high = std::max(cells_.flashFirst, cells_.flashLast);
    const std::uint32_t held = pixels_[static_cast<std::size_t>(cells_.flashLast)];
    for (int y = std::max(top, cells_.y); y < std::min(bottom, wellBottom); ++y) {
      for (int x = std::max(left, cells_.x); x < std::min(right, wellRight); ++x) {
        const int entry = frame[y * FRAME_WIDTH + x];
        if (entry >= low && entry <= high) {
          source_[static_cast<std::size_t>(y * FRAME_WIDTH + x)] = held;
        }
      }
    }
  }
  // The cells that the region meets, each read whole: the region holds all
  // of each, as it was grown to whole cells.
  const auto first = [&](int from, int origin, int count) {
    return std::clamp((from - origin) / size, 0, count);
  };
  const auto last = [&](int to, int origin, int count) {
    return std::clamp((to - origin + size - 1) / size, 0, count);
  };
  if (right <= cells_.x || bottom <= cells_.y) return;
  for (int row = first(top, cells_.y, cells_.rows); row < last(bottom, cells_.y, cells_.rows);
       ++row) {
    for (int column = first(left, cells_.x, cells_.columns);
         column < last(right, cells_.x, cells_.columns); ++column) {
      const int x = cells_.x + column * size, y = cells_.y + row * size;
      const int entry = frame[(y + cells_.probe) * FRAME_WIDTH + x + cells_.probe];
      const bool block = entry >= cells_.firstColour && entry <= cells_.lastColour;
      const int colour = block ? entry - cells_.firstColour + 1 : 0;
      cellColours_[static_cast<std::size_t>(row * cells_.columns + column)] =
          static_cast<std::uint8_t>(colour);
      if (!block) continue;
      // The block's own colour wherever it shows in the cell: its inside, and
      // the bridges to its neighbours of the same colour.
      for (int v = y; v < y + size; ++v) {
        for (int u = x; u < x + size; ++u) {
          if (frame[v * FRAME_WIDTH + u] == entry) {
            source_[static_cast<std::size_t>(v * FRAME_WIDTH + u)] =
                blockPixels_[static_cast<std::size_t>(colour)];
          }
        }
      }
    }
  }
}

void ColourView::scale(FrameScaler& scaler, const std::uint8_t* frame, const Rect& output,
                       std::uint8_t* out, int pitch) {
  if (plain()) {
    scaler.scale(frame, pixels_, output, out, pitch);
    return;
  }
  scaler.scale(source_.data(), output, out, pitch);
  if (setting_.patterns) drawMarks(scaler.layout(), output, out, pitch);
}

void ColourView::drawMarks(const FrameLayout& layout, const Rect& output, std::uint8_t* out,
                           int pitch) const {
  const int size = cells_.cellPixels;
  for (int row = 0; row < cells_.rows; ++row) {
    for (int column = 0; column < cells_.columns; ++column) {
      const int colour = colourAt(row, column);
      if (colour == 0) continue;
      const auto& mark = blockMark(colour);
      const std::uint32_t ink = inkPixels_[static_cast<std::size_t>(colour)];
      const int x = cells_.x + column * size + cells_.interiorFrom;
      const int y = cells_.y + row * size + cells_.interiorFrom;
      // A cell whose mark cannot reach the output's rectangle is passed over.
      const auto [top, bottom] = spanReach(y, cells_.interiorPixels, FRAME_HEIGHT, layout.height);
      const auto [left, right] = spanReach(x, cells_.interiorPixels, FRAME_WIDTH, layout.width);
      if (layout.y + bottom <= output.y || layout.y + top >= output.y + output.height ||
          layout.x + right <= output.x || layout.x + left >= output.x + output.width) {
        continue;
      }
      forSpan(y, cells_.interiorPixels, FRAME_HEIGHT, layout.height, [&](int i, int markRow) {
        const int outY = layout.y + i;
        if (outY < output.y || outY >= output.y + output.height) return;
        auto* line =
            reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(outY) * pitch);
        const std::string_view marks = mark[static_cast<std::size_t>(markRow)];
        forSpan(x, cells_.interiorPixels, FRAME_WIDTH, layout.width, [&](int j, int markColumn) {
          const int outX = layout.x + j;
          if (outX < output.x || outX >= output.x + output.width) return;
          if (marks[static_cast<std::size_t>(markColumn)] == '#') line[outX] = ink;
        });
      });
    }
  }
}

}  // namespace platform

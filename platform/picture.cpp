/*
 * Scales a frame, of palette indexes or of finished pixels, into the layout's rectangle of the
 * output. The constructor works out once which two source pixels each output column and row reads
 * and how they are weighted, and the reverse: which output pixels read a given source pixel.
 * outputOf uses the reverse tables to turn a source rectangle into the output rectangle that
 * depends on it, and scale draws such a rectangle, blending across first and then down. For
 * indexed frames, pixelTable supplies the colours beforehand, and clearBars paints what lies round
 * the picture.
 */
#include "platform/picture.h"

#include <algorithm>
#include <cstring>

#include "pc/vga.h"

namespace platform {

namespace {

// The pitch counts bytes, so it is applied before the cast to 32-bit pixels.
std::uint32_t* row(std::uint8_t* out, int pitch, int y) {
  return reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * pitch);
}

}  // namespace

PixelTable pixelTable(const Palette& palette, const PixelFormat& format) {
  PixelTable table{};
  const int shifts[3] = {format.redShift, format.greenShift, format.blueShift};
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Starting from black keeps the bits that the format sets in every pixel.
    std::uint32_t pixel = format.black();
    for (int c = 0; c < 3; ++c) {
      pixel |= static_cast<std::uint32_t>(pc::widenComponent(palette[i][c])) << shifts[c];
    }
    table[i] = pixel;
  }
  return table;
}

// Output pixel i samples the upscaled picture (size * factor texels) at its
// centre, (i + 1/2) * upscaled / outputSize - 1/2, between texels a and a + 1
// (clamped to the edges), with the weight of the second rounded to 1/256.
std::vector<FrameScaler::Tap> FrameScaler::taps(int outputSize, int sourceSize, int factor) {
  // Worked in integers over the denominator 2 * outputSize. With 320 source pixels, factor 2 and
  // 960 output pixels, output pixel 2 has the numerator 5 * 640 - 960 = 2240 over 1920: texel 1,
  // remainder 320, weight 43. Texels 1 and 2 belong to source pixels 0 and 1, so it takes 43/256
  // of pixel 1.
  const std::int64_t upscaled = static_cast<std::int64_t>(sourceSize) * factor;
  const std::int64_t denominator = 2 * static_cast<std::int64_t>(outputSize);
  std::vector<Tap> result(static_cast<std::size_t>(outputSize));
  for (int i = 0; i < outputSize; ++i) {
    const std::int64_t numerator = (2 * i + 1) * upscaled - outputSize;
    std::int64_t texel = 0, weight = 0;
    // Output pixels at or before the centre of the first texel keep texel 0 alone.
    if (numerator > 0) {
      texel = numerator / denominator;
      weight = (512 * (numerator % denominator) + denominator) / (2 * denominator);
      // A fraction that rounds up to a whole is the next texel itself, which keeps weights within
      // 0 to 255.
      if (weight == 256) {
        ++texel;
        weight = 0;
      }
    }
    const std::int64_t next = std::min(texel + 1, upscaled - 1);
    Tap& tap = result[static_cast<std::size_t>(i)];
    tap.first = static_cast<std::uint16_t>(texel / factor);
    // A weight of 0 reads the first texel alone.
    tap.second = weight == 0 ? tap.first : static_cast<std::uint16_t>(next / factor);
    // Two texels of the same source pixel need no blending; the weight of 0 sends them down the
    // cheaper copying paths.
    tap.weight = static_cast<std::uint16_t>(tap.first == tap.second ? 0 : weight);
  }
  return result;
}

FrameScaler::FrameScaler(const FrameLayout& layout)
    : layout_(layout),
      columns_(taps(layout.width, FRAME_WIDTH, layout.scaleX)),
      rows_(taps(layout.height, FRAME_HEIGHT, layout.scaleY)) {
  const auto reach = [](const std::vector<Tap>& taps, int sourceSize, std::vector<int>& first,
                        std::vector<int>& last) {
    // An unread source pixel keeps this impossible span, first past the end and last at -1, which
    // any real reader replaces and which never widens a neighbour's span.
    first.assign(static_cast<std::size_t>(sourceSize), static_cast<int>(taps.size()));
    last.assign(static_cast<std::size_t>(sourceSize), -1);
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
      const Tap& tap = taps[static_cast<std::size_t>(i)];
      for (int s : {tap.first, tap.second}) {
        first[static_cast<std::size_t>(s)] = std::min(first[static_cast<std::size_t>(s)], i);
        last[static_cast<std::size_t>(s)] = std::max(last[static_cast<std::size_t>(s)], i);
      }
    }
  };
  reach(columns_, FRAME_WIDTH, firstColumn_, lastColumn_);
  // Holds, for one, when the output width is exactly the frame's width times scaleX, as every
  // sample then falls on a texel's centre.
  columnsNearest_ =
      std::all_of(columns_.begin(), columns_.end(), [](const Tap& tap) { return tap.weight == 0; });
  reach(rows_, FRAME_HEIGHT, firstRow_, lastRow_);
}

Rect FrameScaler::outputOf(const Rect& source) const {
  // An empty span would make the lookup of its last pixel go wrong.
  if (source.empty()) return {};
  const auto span = [](const std::vector<int>& first, const std::vector<int>& last, int from,
                       int count) {
    int low = first[static_cast<std::size_t>(from)];
    int high = last[static_cast<std::size_t>(from + count - 1)];
    // A source pixel that no output pixel reads (a picture smaller than the
    // frame) leaves the span to its neighbours.
    for (int s = from; s < from + count; ++s) {
      low = std::min(low, first[static_cast<std::size_t>(s)]);
      high = std::max(high, last[static_cast<std::size_t>(s)]);
    }
    return std::pair{low, high};
  };
  // Blending makes the result wider than the source pixel's own share: with 320 pixels, factor 2
  // and 960 across, source column 1 reaches output columns 2 to 6.
  const auto [left, right] = span(firstColumn_, lastColumn_, source.x, source.width);
  const auto [top, bottom] = span(firstRow_, lastRow_, source.y, source.height);
  // No output pixel reads any of the source, so there is nothing to redraw.
  if (right < left || bottom < top) return {};
  return {layout_.x + left, layout_.y + top, right - left + 1, bottom - top + 1};
}

namespace {

// blendPixels on a row: two pixels at a time, their four channels in the
// 16-bit lanes of a 64-bit word (a channel's sum stays under 65 536).
void blendRow(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t w,
              std::uint32_t* to, std::size_t width) {
  constexpr std::uint64_t LANES = 0x00FF00FF00FF00FFu;
  constexpr std::uint64_t HALF = 0x0080008000800080u;
  const std::uint64_t v = 256 - w;
  std::size_t i = 0;
  for (; i + 2 <= width; i += 2) {
    std::uint64_t a = 0, b = 0;
    // Copied with memcpy because a pair of 32-bit pixels need not be aligned for a 64-bit read.
    std::memcpy(&a, upper + i, sizeof a);
    std::memcpy(&b, lower + i, sizeof b);
    // Each lane reaches at most 255 * 256 + 128 = 65408, so no carry spills into the next channel.
    // HALF makes the division by 256 round to nearest.
    const std::uint64_t low = (((a & LANES) * v + (b & LANES) * w + HALF) >> 8) & LANES;
    // The other two channels are shifted down for the product, whose upper byte is already where
    // they belong; masking replaces the shift back.
    const std::uint64_t high = ((a >> 8 & LANES) * v + (b >> 8 & LANES) * w + HALF) & ~LANES;
    const std::uint64_t blended = low | high;
    std::memcpy(to + i, &blended, sizeof blended);
  }
  for (; i < width; ++i) to[i] = blendPixels(upper[i], lower[i], w);
}

}  // namespace

// Scales each source row across into one of two kept lines and blends those down into the output
// rows. pixelAt gives finished pixels, so colours are blended and never palette indexes. The
// output rectangle must lie inside the layout's, as it indexes the taps unchecked.
template <class PixelAt>
void FrameScaler::scaleFrom(const PixelAt& pixelAt, const Rect& output, std::uint8_t* out,
                            int pitch) {
  if (output.empty()) return;
  const int left = output.x - layout_.x;
  const auto width = static_cast<std::size_t>(output.width);
  for (auto& line : across_) line.resize(width);
  // Lines from an earlier call are dropped, since the frame, the left edge and the width may all
  // differ now.
  held_[0] = held_[1] = -1;
  // The line of a source row scaled across; the two lines are kept while the
  // next output row reads the same source rows.
  const auto lineFor = [&](int sourceRow) -> const std::uint32_t* {
    for (int k = 0; k < 2; ++k) {
      if (held_[k] == sourceRow) return across_[k].data();
    }
    // Rows only go down, so the higher of the two kept is the one still needed.
    const int k = held_[0] < held_[1] ? 0 : 1;
    held_[k] = sourceRow;
    std::uint32_t* line = across_[k].data();
    // The taps count from the picture's left edge, not the output's.
    const Tap* tap = columns_.data() + left;
    if (columnsNearest_) {
      // Whole factors across: each source pixel looked up once for its run.
      int column = -1;
      std::uint32_t pixel = 0;
      for (std::size_t i = 0; i < width; ++i, ++tap) {
        if (tap->first != column) {
          column = tap->first;
          pixel = pixelAt(sourceRow, column);
        }
        line[i] = pixel;
      }
      return line;
    }
    for (std::size_t i = 0; i < width; ++i, ++tap) {
      const std::uint32_t a = pixelAt(sourceRow, tap->first);
      line[i] = tap->weight == 0 ? a : blendPixels(a, pixelAt(sourceRow, tap->second), tap->weight);
    }
    return line;
  };
  for (int y = output.y; y < output.y + output.height; ++y) {
    const Tap& tap = rows_[static_cast<std::size_t>(y - layout_.y)];
    std::uint32_t* to = row(out, pitch, y) + output.x;
    if (tap.weight == 0) {
      // Output rows that repeat a source row find its line still held, so it is scaled across once
      // and only copied after that.
      std::memcpy(to, lineFor(tap.first), width * sizeof(std::uint32_t));
      continue;
    }
    const std::uint32_t* lower = lineFor(tap.second);
    // This cannot overwrite the lower line just fetched: that has the higher row number, and
    // lineFor replaces the other.
    const std::uint32_t* upper = lineFor(tap.first);
    blendRow(upper, lower, tap.weight, to, width);
  }
}

void FrameScaler::scale(const std::uint8_t* frame, const PixelTable& pixels, const Rect& output,
                        std::uint8_t* out, int pitch) {
  scaleFrom(
      [&](int y, int x) { return pixels[frame[static_cast<std::ptrdiff_t>(y) * FRAME_WIDTH + x]]; },
      output, out, pitch);
}

void FrameScaler::scale(const std::uint32_t* frame, const Rect& output, std::uint8_t* out,
                        int pitch) {
  scaleFrom([&](int y, int x) { return frame[static_cast<std::ptrdiff_t>(y) * FRAME_WIDTH + x]; },
            output, out, pitch);
}

// Leaves the picture's own pixels alone, so it may run before or after the scaling. The layout
// must lie within the output, or the fills beside the picture would run outside their row.
void clearBars(const FrameLayout& layout, int outputWidth, int outputHeight, std::uint32_t black,
               std::uint8_t* out, int pitch) {
  for (int y = 0; y < outputHeight; ++y) {
    std::uint32_t* line = row(out, pitch, y);
    if (y < layout.y || y >= layout.y + layout.height) {
      std::fill(line, line + outputWidth, black);
      continue;
    }
    std::fill(line, line + layout.x, black);
    std::fill(line + layout.x + layout.width, line + outputWidth, black);
  }
}

}  // namespace platform

/*
 * Draws an overlay's text boxes straight into the 32-bit pixels of the output. drawOverlay makes a
 * Painter for the one call, sizes each box with boxOf from its lines and passes both to
 * Painter::box, which paints the background and then each glyph as small squares. All of this ends
 * in fill, the one place that writes pixels and clips them to the layout's rectangle. The card
 * goes first, then the marker, then the notice, so a later part covers an earlier one where they
 * meet. Each byte of text is an index into the font, so UTF-8 has to go through cp437Text before
 * it gets here.
 */
#include "platform/overlay.h"

#include <algorithm>

#include "pc/utf8.h"
#include "platform/font.h"
#include "platform/keymap.h"

namespace platform {

namespace {

constexpr int GLYPH_PIXELS = 8;
// Round a box's text, and between a box and the picture's edge, in font pixels.
constexpr int PADDING = 2, MARGIN = 3;
// Between two lines of a box, in font pixels.
constexpr int LINE_GAP = 2;
constexpr std::uint32_t WHITE = 0xFFFFFFFFu;

// A box of the picture, clipped to it.
struct Box {
  // In output pixels, not font pixels. A box may reach past the picture, since only fill cuts it
  // down.
  int x, y, width, height;
};

// Keeps a reference to the layout and a bare pointer to the output, so both must outlive it.
class Painter {
 public:
  Painter(const FrameLayout& layout, const PixelFormat& format, std::uint8_t* out, int pitch)
      : layout_(layout),
        black_(format.black()),
        out_(out),
        pitch_(pitch),
        scale_(overlayScale(layout)) {}

  int scale() const { return scale_; }
  int lineHeight() const { return (GLYPH_PIXELS + LINE_GAP) * scale_; }
  // The margin and padding of both sides come off first: at width 320 and scale 1, (320 - 10) / 8
  // = 38 characters. It is at least 1, so that a tiny picture still gets a line to cut to.
  int columns() const {
    return std::max(1, (layout_.width - 2 * (MARGIN + PADDING) * scale_) / (GLYPH_PIXELS * scale_));
  }
  // The box round `lines` of at most `width` characters.
  Box boxOf(int left, int top, std::size_t lines, std::size_t width) const {
    // lineHeight counts a gap after each line, so the last one's is taken off again. At scale 1 a
    // line of 5 characters gives 44 by 12 pixels.
    return {left, top, (static_cast<int>(width) * GLYPH_PIXELS + 2 * PADDING) * scale_,
            static_cast<int>(lines) * lineHeight() - LINE_GAP * scale_ + 2 * PADDING * scale_};
  }
  void fill(const Box& box, std::uint32_t colour) {
    const int x0 = std::max(box.x, layout_.x);
    const int x1 = std::min(box.x + box.width, layout_.x + layout_.width);
    for (int y = std::max(box.y, layout_.y);
         y < std::min(box.y + box.height, layout_.y + layout_.height); ++y) {
      // A box wholly to one side of the picture has x0 past x1, which would hand std::fill a
      // reversed range.
      if (x0 < x1) std::fill(row(y) + x0, row(y) + x1, colour);
    }
  }
  // One line of text from (x, y), its background left as it is.
  void text(int x, int y, std::string_view bytes, std::uint32_t colour) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Where char is signed, a byte from 128 up would be a negative index without the cast.
      const auto& glyph = FONT_8X8[static_cast<std::uint8_t>(bytes[i])];
      const int left = x + static_cast<int>(i) * GLYPH_PIXELS * scale_;
      for (int r = 0; r < GLYPH_PIXELS; ++r) {
        for (int c = 0; c < GLYPH_PIXELS; ++c) {
          // The top bit of a glyph's row is its leftmost pixel.
          if ((glyph[r] >> (GLYPH_PIXELS - 1 - c) & 1) == 0) continue;
          fill({left + c * scale_, y + r * scale_, scale_, scale_}, colour);
        }
      }
    }
  }
  // A black box with the lines in white, each from the left or centred; the
  // marked line black on white.
  void box(const Box& box, const std::vector<std::string>& lines, bool centred, int marked) {
    fill(box, black_);
    const int inner = box.width - 2 * PADDING * scale_;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int width = static_cast<int>(lines[i].size()) * GLYPH_PIXELS * scale_;
      const int x = box.x + PADDING * scale_ + (centred ? (inner - width) / 2 : 0);
      const int y = box.y + PADDING * scale_ + static_cast<int>(i) * lineHeight();
      std::uint32_t colour = WHITE;
      if (static_cast<int>(i) == marked) {
        // The bar takes one font pixel above and below the glyphs, half the gap on each side, so
        // it touches no neighbouring line's text. It stops one font pixel short of the box's left
        // and right edges. A marked index of -1 matches no line.
        fill({box.x + scale_, y - scale_, box.width - 2 * scale_, (GLYPH_PIXELS + 2) * scale_},
             WHITE);
        colour = black_;
      }
      text(x, y, lines[i], colour);
    }
  }

 private:
  std::uint32_t* row(int y) {
    return reinterpret_cast<std::uint32_t*>(out_ + static_cast<std::ptrdiff_t>(y) * pitch_);
  }

  const FrameLayout& layout_;
  std::uint32_t black_;
  std::uint8_t* out_;
  int pitch_;
  int scale_;
};

std::size_t widest(const std::vector<std::string>& lines) {
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  return width;
}

}  // namespace

std::string cp437Text(std::string_view utf8) {
  std::string text;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t before = at;
    const auto character = pc::decodeUtf8Character(utf8, at);
    // Steps over a byte at which the decoder did not advance; the loop would never end otherwise.
    if (at == before) ++at;
    const auto code = character ? cp437FromUnicode(*character) : std::nullopt;
    text += code ? static_cast<char>(*code) : '?';
  }
  return text;
}

int overlayScale(const FrameLayout& layout) {
  // Rounded down: a width of 640 gives 2, 1000 gives 3, and below 320 it stays 1.
  return std::max(1, layout.width / 320);
}

std::vector<std::string> wrapText(std::string_view text, int columns) {
  // A limit of 0 could cut off nothing and would loop for ever, so counts below 1 are taken as 1.
  const auto limit = static_cast<std::size_t>(std::max(1, columns));
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (cut > limit) {
      // The search starts at the limit itself, so a word that exactly fills the line stays whole:
      // "ab cd" in 2 columns finds the blank at 2 and gives "ab" and "cd". A blank at 0 is passed
      // over, as it would make an empty line.
      const std::size_t blank = text.rfind(' ', limit);
      cut = blank != std::string_view::npos && blank > 0 ? blank : limit;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

void drawOverlay(const FrameLayout& layout, const PixelFormat& format, std::uint8_t* out, int pitch,
                 const Overlay& overlay) {
  Painter painter(layout, format, out, pitch);
  const int s = painter.scale();
  const int margin = MARGIN * s;
  if (!overlay.card.empty()) {
    std::vector<std::string> lines = overlay.card;
    for (std::string& line : lines) {
      // Lines of a card are cut off rather than wrapped, so that markedLine still counts the same
      // lines.
      line.resize(std::min(line.size(), static_cast<std::size_t>(painter.columns())));
    }
    Box box = painter.boxOf(0, 0, lines.size(), widest(lines));
    box.x = layout.x + (layout.width - box.width) / 2;
    // A card taller than the picture starts at its top edge and loses its last lines, not its
    // first.
    box.y = layout.y + std::max(0, (layout.height - box.height) / 2);
    painter.box(box, lines, true, overlay.markedLine);
  }
  if (!overlay.marker.empty()) {
    const std::vector<std::string> lines{overlay.marker};
    // Built at x = 0 because its width must be known before it can be set against the right
    // margin.
    Box box = painter.boxOf(0, layout.y + margin, 1, overlay.marker.size());
    box.x = layout.x + layout.width - margin - box.width;
    painter.box(box, lines, false, -1);
  }
  if (!overlay.notice.empty()) {
    // Beside a marker, the notice keeps to the room left of it.
    int columns = painter.columns();
    if (!overlay.marker.empty()) {
      // The box edges and margins come to 10 / 8 + 1 = 2 columns more than the marker's text: at
      // 38 columns, a marker of 6 characters leaves the notice 30.
      columns -=
          static_cast<int>(overlay.marker.size()) + 2 * (MARGIN + PADDING) / GLYPH_PIXELS + 1;
    }
    const std::vector<std::string> lines = wrapText(overlay.notice, std::max(1, columns));
    painter.box(painter.boxOf(layout.x + margin, layout.y + margin, lines.size(), widest(lines)),
                lines, false, -1);
  }
}

}  // namespace platform

#include "platform/overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"

namespace {

using platform::FrameLayout;
using platform::Overlay;

constexpr std::uint32_t PIXEL_GREY = 0xFF808080u, PIXEL_WHITE = 0xFFFFFFFFu, PIXEL_BLACK = 0xFF000000u;

// The lit pixels of a text in the font.
int bitsOf(const std::string& text) {
  int bits = 0;
  for (const char c : text) {
    for (const std::uint8_t row : platform::FONT_8X8[static_cast<std::uint8_t>(c)]) {
      for (int b = 0; b < 8; ++b) bits += row >> b & 1;
    }
  }
  return bits;
}

// An output of grey pixels with the overlay drawn: what changed, where.
struct Drawn {
  int white = 0, black = 0, other = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // of what changed
  bool outsideLayout = false;
};

Drawn draw(int width, int height, const FrameLayout& layout, const Overlay& overlay) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width * height), PIXEL_GREY);
  platform::drawOverlay(layout, {}, reinterpret_cast<std::uint8_t*>(out.data()), width * 4,
                        overlay);
  Drawn d;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = out[static_cast<std::size_t>(y * width + x)];
      if (p == PIXEL_GREY) continue;
      d.white += p == PIXEL_WHITE;
      d.black += p == PIXEL_BLACK;
      d.other += p != PIXEL_WHITE && p != PIXEL_BLACK;
      d.outsideLayout = d.outsideLayout || x < layout.x || y < layout.y ||
                        x >= layout.x + layout.width || y >= layout.y + layout.height;
      d.left = std::min(d.left, x);
      d.top = std::min(d.top, y);
      d.right = std::max(d.right, x);
      d.bottom = std::max(d.bottom, y);
    }
  }
  return d;
}

// A notice at the top left: a black box three font pixels in from the
// picture's corner, two round the text, the text white in the screen's font at
// a frame pixel's width; nothing else of the picture changes.
TEST(OverlayTest, ANoticeIsWhiteTextInABlackBoxAtTheTopLeft) {
  struct Case {
    const char* what;
    int width, height;
    FrameLayout layout;
    int scale;
  };
  const Case cases[] = {
      {"the default window", 960, 720, {0, 0, 960, 720, 3, 4}, 3},
      {"wide, with bars", 1920, 1080, {240, 0, 1440, 1080, 5, 6}, 4},
      {"the smallest", 320, 240, {0, 0, 320, 240, 1, 2}, 1},
  };
  const std::string text = "volume 45";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::overlayScale(c.layout), c.scale);
    Overlay overlay;
    overlay.notice = text;
    const Drawn d = draw(c.width, c.height, c.layout, overlay);
    const int s = c.scale;
    EXPECT_EQ(d.other, 0);
    EXPECT_FALSE(d.outsideLayout);
    EXPECT_EQ(d.white, bitsOf(text) * s * s);
    EXPECT_EQ(d.left, c.layout.x + 3 * s);
    EXPECT_EQ(d.top, c.layout.y + 3 * s);
    EXPECT_EQ(d.right - d.left + 1, (9 * 8 + 4) * s);
    EXPECT_EQ(d.bottom - d.top + 1, (8 + 4) * s);
    EXPECT_EQ(d.white + d.black, (9 * 8 + 4) * (8 + 4) * s * s);
  }
}

// A card across the middle, its marked line black on a white strip; a
// marker at the top right. A picture too small for them keeps every pixel
// drawn inside it.
TEST(OverlayTest, ACardIsCentredWithItsMarkedLineInvertedAndAllStaysInside) {
  Overlay card;
  card.card = {"High scores", "", "Ann                 1 00100", "Bo                  1 00050"};
  card.markedLine = 3;
  const FrameLayout layout{0, 0, 960, 720, 3, 4};
  const Drawn d = draw(960, 720, layout, card);
  EXPECT_EQ(d.other, 0);
  // 27 characters across, four lines.
  EXPECT_EQ(d.right - d.left + 1, (27 * 8 + 4) * 3);
  EXPECT_EQ(d.bottom - d.top + 1, (4 * 10 - 2 + 4) * 3);
  EXPECT_EQ((d.left + d.right + 1) / 2, 480);
  EXPECT_EQ((d.top + d.bottom + 1) / 2, 360);
  Overlay unmarked = card;
  unmarked.markedLine = -1;
  const Drawn plain = draw(960, 720, layout, unmarked);
  EXPECT_EQ(plain.white, bitsOf("High scores" + card.card[2] + card.card[3]) * 9);
  // The marked line: a strip across the box but one font pixel each side,
  // and a line high, white but for its text, which is black.
  const int strip = ((27 * 8 + 4) - 2) * 3 * 10 * 3;
  EXPECT_EQ(d.white, plain.white - bitsOf(card.card[3]) * 9 + strip - bitsOf(card.card[3]) * 9);

  Overlay marker;
  marker.marker = "Replay";
  const Drawn m = draw(960, 720, layout, marker);
  EXPECT_EQ(m.right, 960 - 1 - 9);
  EXPECT_EQ(m.top, 9);
  EXPECT_EQ(m.white, bitsOf("Replay") * 9);

  Overlay all = card;
  all.notice = "screenshot kelmoran-20261226-031500.png in /home/ann/Pictures/Screenshots";
  all.marker = "Replay";
  const Drawn tiny = draw(60, 40, {7, 5, 40, 30, 1, 1}, all);
  EXPECT_FALSE(tiny.outsideLayout);
  EXPECT_GT(tiny.white, 0);
}

TEST(OverlayTest, TextIsWrappedAtBlanksAndTakenInCodePage437) {
  struct Case {
    std::string text;
    int columns;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"volume 45", 40, {"volume 45"}},
      {"screenshot a.png in /home/ann/Pictures", 20, {"screenshot a.png in", "/home/ann/Pictures"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a  b", 1, {"a", "b"}},
      {"", 10, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::wrapText(c.text, c.columns), c.lines) << c.text;
  }
  EXPECT_EQ(platform::cp437Text("caf\xc3\xa9 \xe2\x82\xac \xff!"), "caf\x82 ? ?!");
}

}  // namespace

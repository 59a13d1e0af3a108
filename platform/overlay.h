// The host's messages over the picture: drawn into the output as the frame is
// presented, after it is scaled, and never into the game's frame, so that
// dumps, hashes and the game's screenshots stay the game's. Text is in the
// screen's own 8x8 font, one of its pixels a block as large as a frame
// pixel is wide.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_layout.h"
#include "platform/picture.h"

namespace platform {

struct Overlay {
  // Top left: a host key's notice, a screenshot saved, a silent start;
  // wrapped to the picture's width.
  std::string notice;
  // Top right: a word that stays, such as the marker of a replay.
  std::string marker;
  // A box across the middle, its lines centred; the marked line is shown
  // inverted. Empty for none.
  std::vector<std::string> card;
  int markedLine = -1;
  bool empty() const { return notice.empty() && marker.empty() && card.empty(); }
  friend bool operator==(const Overlay&, const Overlay&) = default;
};

// The text in code page 437, for the font: UTF-8 in, a '?' for each
// character the code page lacks or each byte that is no UTF-8.
std::string cp437Text(std::string_view utf8);

// The size of one pixel of the font in a picture of this layout: a frame
// pixel's width, at least 1.
int overlayScale(const FrameLayout& layout);

// The notice's lines: the text cut at blanks (or within a word longer than
// a line) into lines of at most `columns` characters.
std::vector<std::string> wrapText(std::string_view text, int columns);

// Draws the overlay's parts over the picture's pixels inside the layout's
// rectangle of the output (rows pitch bytes apart): white text in black
// boxes, each kept inside the picture.
void drawOverlay(const FrameLayout& layout, const PixelFormat& format, std::uint8_t* out, int pitch,
                 const Overlay& overlay);

}  // namespace platform

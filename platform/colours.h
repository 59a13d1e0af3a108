// Colours that every player tells apart: other colours for the well's blocks,
// chosen for players who see red, green or blue weakly, and a mark of its own
// inside the cells of each block colour. A comfort of the presentation only:
// the game's frame, its dumps, recordings and hashes never see it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame_layout.h"
#include "platform/picture.h"
#include "platform/platform.h"

namespace platform {

// The blocks' colours: the game's own, or a palette for protan, deutan or
// tritan vision, or one for all three.
enum class BlockPalette { NORMAL, PROTAN, DEUTAN, TRITAN, ALL };

struct ColourSetting {
  BlockPalette palette = BlockPalette::NORMAL;
  bool patterns = false;  // each block colour's mark inside its cells
  friend bool operator==(const ColourSetting&, const ColourSetting&) = default;
};

// "normal", "protan", "deutan", "tritan", "all", "patterns", or a palette's
// name with "+patterns" ("deutan+patterns"); nullopt for any other text.
std::optional<ColourSetting> colourSettingNamed(std::string_view name);
std::string colourSettingName(const ColourSetting& setting);
// What colourSettingNamed takes, for messages.
inline constexpr const char* COLOUR_SETTING_CHOICES =
    "normal, protan, deutan, tritan, all or patterns (or a palette+patterns)";

// Where the frame holds the well's cells, so that the presentation touches
// them and nothing else (not the status lines, the ticker or the logo, which
// are drawn in the same palette entries).
struct BlockCells {
  int x = 0, y = 0;  // the top-left pixel of cell (0, 0)
  int columns = 0, rows = 0;
  int cellPixels = 8;  // one cell's side, its gap included
  // The square inside a cell that shows its colour alone: from this pixel of
  // the cell, this many across and down.
  int interiorFrom = 1, interiorPixels = 5;
  // The pixel (probe, probe) of a cell whose entry names the block in it.
  int probe = 2;
  // The palette entries of the block colours, first ... last.
  int firstColour = 1, lastColour = 15;
  // The entries that the flash of a cleared group paints, one after the
  // other, from flashFirst down to flashLast, the one it holds.
  int flashFirst = 44, flashLast = 40;
  friend bool operator==(const BlockCells&, const BlockCells&) = default;
};

// A colour setting and the cells it applies to.
struct ColourLook {
  ColourSetting setting;
  BlockCells cells;
  // The flash of a cleared group shown in its last colour throughout, so that
  // it does not flicker three times.
  bool calmFlashes = false;
  friend bool operator==(const ColourLook&, const ColourLook&) = default;
};

inline constexpr int BLOCK_COLOURS = 15;

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 8-bit colours of the block colours 1 ... 15 in a palette other than
// NORMAL (whose colours are the frame's own palette entries).
const std::array<Rgb, BLOCK_COLOURS>& paletteColours(BlockPalette palette);

// The mark of block colour n (1 ... 15): rows of its interior from the top,
// '#' where the mark is, '.' where the block's colour shows.
const std::array<std::string_view, 5>& blockMark(int colour);

// The frame as the setting presents it: the block cells' pixels of their own
// colour in the palette's colours, and over them, at the output's resolution,
// each block colour's mark.
class ColourView {
 public:
  explicit ColourView(const ColourLook& look = {});

  const ColourSetting& setting() const { return setting_; }
  // Normal colours without marks or calm flashes: the frame is presented as
  // it is.
  bool plain() const { return setting_ == ColourSetting{} && !calmFlashes_; }

  // The frame's palette in this output format (again after either changes).
  void setPalette(const Palette& palette, const PixelFormat& format);
  // Grows the changed regions of the frame that meet the well to whole cells:
  // a cell's colour is read at one pixel and shown over all of it.
  void growToCells(std::vector<Rect>& regions) const;
  // Reads the frame's cells, before the regions of one presentation are scaled.
  void readFrame(const std::uint8_t* frame);
  // The same where the frame may have changed since the last read, in these
  // regions grown to whole cells (growToCells): the rest is as it was read.
  // The whole frame is read when it has not been since the palette was set.
  void readChanged(const std::uint8_t* frame, const std::vector<Rect>& regions);
  // As FrameScaler::scale after readFrame, with the block cells as the setting
  // shows them.
  void scale(FrameScaler& scaler, const std::uint8_t* frame, const Rect& output, std::uint8_t* out,
             int pitch);

 private:
  // The block colour in cell (row, column) of the frame read last, or 0.
  int colourAt(int row, int column) const {
    return cellColours_[static_cast<std::size_t>(row * cells_.columns + column)];
  }
  void drawMarks(const FrameLayout& layout, const Rect& output, std::uint8_t* out, int pitch) const;
  // Looks up the region's pixels and reads the cells that it meets.
  void readRegion(const std::uint8_t* frame, const Rect& region);

  ColourSetting setting_;
  bool calmFlashes_;
  BlockCells cells_;
  PixelTable pixels_{};
  std::array<std::uint32_t, BLOCK_COLOURS + 1> blockPixels_{}, inkPixels_{};
  std::vector<std::uint8_t> cellColours_;
  std::vector<std::uint32_t> source_;  // the frame's pixels looked up
  bool read_ = false;                  // source_ holds all of a frame in these pixels
};

}  // namespace platform

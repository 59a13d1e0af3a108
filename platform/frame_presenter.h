// How the frame reaches a host's picture: only what changed since the last
// presentation, scaled by the program's own scaler into the host's pixels, the
// cue of a pause drawn over it, and the rectangles drawn handed to the host to
// show. The host's side is PictureOutput: where to draw, and what to show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/colours.h"
#include "platform/frame_layout.h"
#include "platform/overlay.h"
#include "platform/picture.h"
#include "platform/platform.h"

namespace platform {

// A host's picture: a window's surface or texture, a page's canvas.
class PictureOutput {
 public:
  struct Pixels {
    std::uint8_t* pixels;
    int pitch, width, height;
    PixelFormat format;
    // These pixels hold nothing of the picture drawn last (they were made
    // again, for a new size or surface): draw all.
    bool fresh = false;
  };
  virtual ~PictureOutput() = default;
  // Where to draw now; the pixels keep what was drawn last unless fresh.
  // nullopt when there is nowhere to draw.
  virtual std::optional<Pixels> begin() = 0;
  // Shows these rectangles of the pixels; false when the picture was lost.
  virtual bool put(const std::vector<Rect>& rects) = 0;
};

class FramePresenter {
 public:
  // look: the colours and marks of the well's block cells as shown.
  explicit FramePresenter(FrameShape shape = {}, const ColourLook& look = {})
      : shape_(shape), colours_(look) {}

  // The palette of the frames to come; the whole picture is drawn anew.
  void setPalette(const Palette& palette);
  // Other colours and marks for the well's block cells; the whole picture is
  // drawn anew in them.
  void setLook(const ColourLook& look);
  // The count of the program's drawings into the frame, if it keeps one
  // (Host::attachFrameWrites): a frame not drawn into since it was last
  // found the same as the picture shown is not compared again.
  void attachWrites(const std::uint32_t* writes) { writes_ = writes; }
  // The frame differs from the picture shown (or that picture was lost).
  bool changed(const std::uint8_t* frame) const;
  // Draws what changed of the frame into the output and puts it; false (and
  // nothing done) when nothing changed or there was nowhere to draw.
  bool present(const std::uint8_t* frame, PictureOutput& output);
  // The picture shown was lost or its size changed: draw all of it next.
  void repaint() { repaintAll_ = true; }
  // While paused the picture is shown dimmed, with "Paused" over it; the
  // frame itself is never touched.
  void setPaused(bool paused);
  // The host's messages, drawn over the picture (and over the cue) as it is
  // presented; the frame itself is never touched. A change draws all anew.
  void setOverlay(const Overlay& overlay);

 private:
  FrameShape shape_;
  Palette palette_{};
  std::optional<PixelFormat> tablesFor_;
  ColourView colours_;
  std::array<std::uint8_t, FRAME_BYTES> shown_{};
  bool repaintAll_ = true;
  bool paused_ = false;
  Overlay overlay_;
  int outputWidth_ = 0, outputHeight_ = 0;
  std::optional<FrameScaler> scaler_;
  std::vector<Rect> regions_, put_;
  const std::uint32_t* writes_ = nullptr;
  // The count of drawings at which the frame was last the picture shown.
  mutable std::optional<std::uint32_t> sameAt_;
};

}  // namespace platform

/*
 * Keeps a copy of the frame last drawn and redraws only where the new one differs, unless a full
 * repaint is due. The setters draw nothing themselves: they store their value and raise
 * repaintAll_. The work happens in present, which asks the output for pixels, renews the scaler or
 * colour tables when size or format changed, draws, and hands over the rectangles. The copy is
 * replaced after drawing, since finding the changed regions needs the old one.
 */
#include "platform/frame_presenter.h"

#include <cstring>

#include "platform/changed_regions.h"
#include "platform/pause_cue.h"

namespace platform {

void FramePresenter::setPalette(const Palette& palette) {
  std::memcpy(palette_, palette, sizeof palette_);
  tablesFor_.reset();
  repaint();
}

void FramePresenter::setLook(const ColourLook& look) {
  // The new view has been given no palette yet; emptying tablesFor_ makes the next present set it
  // before anything is scaled.
  colours_ = ColourView(look);
  tablesFor_.reset();
  repaint();
}

bool FramePresenter::changed(const std::uint8_t* frame) const {
  if (repaintAll_) return true;
  // An equal count answers without comparing the frames; a comparison that finds them equal stores
  // the count for next time.
  if (writes_ != nullptr && sameAt_ == *writes_) return false;
  if (std::memcmp(shown_.data(), frame, shown_.size()) != 0) return true;
  if (writes_ != nullptr) sameAt_ = *writes_;
  return false;
}

void FramePresenter::setPaused(bool paused) {
  paused_ = paused;
  repaint();
}

void FramePresenter::setOverlay(const Overlay& overlay) {
  if (overlay == overlay_) return;
  overlay_ = overlay;
  repaint();
}

bool FramePresenter::present(const std::uint8_t* frame, PictureOutput& output) {
  if (!changed(frame)) return false;
  // With nowhere to draw, shown_ stays as it was, so the change is still pending at the next call.
  const std::optional<PictureOutput::Pixels> out = output.begin();
  if (!out) return false;
  if (out->fresh) repaintAll_ = true;
  if (!scaler_ || outputWidth_ != out->width || outputHeight_ != out->height) {
    outputWidth_ = out->width;
    outputHeight_ = out->height;
    scaler_.emplace(layoutFrame(outputWidth_, outputHeight_, 0, shape_));
    repaintAll_ = true;
  }
  if (tablesFor_ != out->format) {
    colours_.setPalette(palette_, out->format);
    tablesFor_ = out->format;
    repaintAll_ = true;
  }
  put_.clear();
  // The cue lies over all of the picture, and the messages anywhere on it.
  if (paused_ || !overlay_.empty()) repaintAll_ = true;
  const FrameLayout& layout = scaler_->layout();
  if (repaintAll_) {
    clearBars(layout, outputWidth_, outputHeight_, out->format.black(), out->pixels, out->pitch);
    colours_.readFrame(frame);
    colours_.scale(*scaler_, frame, {layout.x, layout.y, layout.width, layout.height}, out->pixels,
                   out->pitch);
    if (paused_) drawPauseCue(layout, out->format, out->pixels, out->pitch);
    if (!overlay_.empty()) drawOverlay(layout, out->format, out->pixels, out->pitch, overlay_);
    put_.push_back({0, 0, outputWidth_, outputHeight_});
  } else {
    findChangedRegions(frame, shown_.data(), regions_);
    // Growing comes first: readChanged expects regions of whole cells.
    colours_.growToCells(regions_);
    colours_.readChanged(frame, regions_);
    for (const Rect& region : regions_) {
      const Rect reached = scaler_->outputOf(region);
      colours_.scale(*scaler_, frame, reached, out->pixels, out->pitch);
      put_.push_back(reached);
    }
  }
  std::memcpy(shown_.data(), frame, shown_.size());
  if (writes_ != nullptr) sameAt_ = *writes_;
  repaintAll_ = false;
  // shown_ already equals the frame here, so only this flag gets a lost picture drawn again.
  if (!output.put(put_)) repaintAll_ = true;
  return true;
}

}  // namespace platform

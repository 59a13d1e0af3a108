/*
 * Draws one frame into a 32-bit buffer in memory and repacks it as 3-byte RGB. The layout decides
 * where the picture lies; the bars are cleared around it, the picture is scaled in, and then the
 * pause cue and the overlay are drawn in that order, so messages lie over the cue. The drawing
 * steps share one buffer and pitch.
 */
#include "platform/presented_picture.h"

#include <vector>

#include "platform/pause_cue.h"
#include "platform/picture.h"

namespace platform {

RgbImage presentedPicture(const std::uint8_t* frame, const Palette& palette, int width, int height,
                          FrameShape shape, const ColourLook& look, bool paused,
                          const Overlay& overlay) {
  constexpr PixelFormat FORMAT{16, 8, 0};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height));
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  const int pitch = width * 4;
  FrameScaler scaler(layoutFrame(width, height, 0, shape));
  const FrameLayout& layout = scaler.layout();
  ColourView colours(look);
  colours.setPalette(palette, FORMAT);
  colours.readFrame(frame);
  clearBars(layout, width, height, FORMAT.black(), bytes, pitch);
  colours.scale(scaler, frame, {layout.x, layout.y, layout.width, layout.height}, bytes, pitch);
  if (paused) drawPauseCue(layout, FORMAT, bytes, pitch);
  if (!overlay.empty()) drawOverlay(layout, FORMAT, bytes, pitch, overlay);
  // Written in place, not pushed a byte at a time: unoptimised or sanitized,
  // those calls were most of a picture's time.
  RgbImage image{width, height, std::vector<std::uint8_t>(out.size() * 3)};
  std::uint8_t* rgb = image.rgb.data();
  for (const std::uint32_t pixel : out) {
    // Takes red first, then green and blue, and drops the top byte: 0xFF102030 gives 10 20 30.
    for (const int shift : {FORMAT.redShift, FORMAT.greenShift, FORMAT.blueShift}) {
      *rgb++ = static_cast<std::uint8_t>(pixel >> shift);
    }
  }
  return image;
}

}  // namespace platform

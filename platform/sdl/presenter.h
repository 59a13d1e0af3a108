// How the frame reaches the window: only what changed since the last
// presentation, scaled by the program's own scaler, pushed through the window
// surface (no graphics context at all) or through SDL's renderer with vsync.
#pragma once

#include <memory>

#include "platform/frame_layout.h"
#include "platform/platform.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

enum class PresentPath { SURFACE, RENDERER };

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The palette of the frames to come; the whole picture is drawn anew.
  virtual void setPalette(const Palette& palette) = 0;
  // The frame differs from the picture shown (or that picture was lost).
  virtual bool changed(const std::uint8_t* frame) const = 0;
  // Shows what changed of the frame; false (and nothing done) when nothing did.
  virtual bool present(const std::uint8_t* frame) = 0;
  // When the last presentation was pushed to the screen (SDL's performance
  // counter), after its scaling: the moment that the pacing counts from.
  virtual std::uint64_t pushedAt() const = 0;
  // The picture on screen was lost or its size changed: draw all of it next.
  virtual void repaint() = 0;
  // While paused the picture is shown dimmed, with "Paused" over it; the frame
  // itself is never touched.
  virtual void setPaused(bool paused) = 0;
  // A window or render event that concerns the picture.
  virtual void handle(const SDL_Event& event) = 0;
};

// The presenter of the path on this window, drawing the picture in this
// shape; nullptr when the path cannot serve (no renderer, a window surface of
// a format other than 32 bits).
std::unique_ptr<Presenter> openPresenter(SDL_Window* window, PresentPath path, FrameShape shape);

}  // namespace platform

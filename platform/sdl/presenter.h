// Where the frame is shown in the window: the window surface (no graphics
// context at all) or SDL's renderer with vsync. The frame presenter of the
// host core draws what changed into its pixels; this puts those rectangles on
// the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/frame_presenter.h"

struct SDL_Window;
union SDL_Event;

namespace platform {

enum class PresentPath { SURFACE, RENDERER };

class WindowPicture : public PictureOutput {
 public:
  // When the last presentation was pushed to the screen (SDL's performance
  // counter), after its scaling: the moment that the pacing counts from.
  std::uint64_t pushedAt() const { return pushedAt_; }
  // Whether a window or render event lost the picture on screen (or changed
  // its size), so that all of it must be drawn again.
  virtual bool losesPicture(const SDL_Event& event) = 0;
  // The path and, for a renderer, its name and the GL renderer it draws on,
  // for --verbose.
  virtual std::string describe() const = 0;
  // It draws through GL that the CPU rasterizes (no graphics card): the
  // dearest path there is.
  virtual bool softwareGl() const { return false; }

 protected:
  void notePush();

 private:
  std::uint64_t pushedAt_ = 0;
};

// Whether a GL_RENDERER string names a rasterizer that runs on the CPU.
bool isSoftwareRasterizer(std::string_view glRenderer);

// The picture of the path on this window; nullptr when the path cannot serve
// (no renderer, a window surface of a format other than 32 bits).
std::unique_ptr<WindowPicture> openWindowPicture(SDL_Window* window, PresentPath path);

}  // namespace platform

// The host of a window run: an SDL window that shows the frame at 4:3, the
// keyboard, the real time of day and the speaker.
#pragma once

#include <memory>

#include "platform/frame_layout.h"
#include "platform/platform.h"
#include "platform/sound/gain.h"

namespace platform {

// How the picture reaches the screen. AUTO takes the window surface on X11,
// where SDL pushes it as a shared memory image without any GL context (the
// cheapest path, also without a graphics card), and the renderer elsewhere
// (Wayland, KMSDRM), where the window surface is itself a GL texture.
enum class Renderer { AUTO, SURFACE, GPU };

struct SdlHostOptions {
  int scale = 3;  // window of scale * 320 x scale * 240
  bool fullscreen = false;
  int volume = sound::DEFAULT_VOLUME;  // 0 ... 100
  bool mute = false;
  Renderer renderer = Renderer::AUTO;
  bool pauseOnFocusLoss = true;  // losing the focus or being minimised pauses
  FrameShape shape;              // square pixels, whole factors only
};

// Opens the window; throws std::runtime_error with SDL's reason when it cannot.
std::unique_ptr<Host> openSdlHost(const SdlHostOptions& options);

}  // namespace platform

// The host of a window run: an SDL window that shows the frame at 4:3, the
// keyboard, the real time of day and the speaker.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace platform {

struct SdlHostOptions {
  int scale = 3;  // window of scale * 320 x scale * 240
  bool fullscreen = false;
  bool mute = false;
};

// Opens the window; throws std::runtime_error with SDL's reason when it cannot.
std::unique_ptr<Host> openSdlHost(const SdlHostOptions& options);

}  // namespace platform

// The host of a window run: an SDL window that shows the frame at 4:3, the
// keyboard, the real time of day and the speaker.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/result.h"
#include "platform/window_options.h"

namespace platform {

// Whether SDL knows this key name (for the key bindings of the settings).
bool isKeyName(const std::string& name);

// Opens the window, or gives SDL's reason why it cannot.
Result<std::unique_ptr<Host>> openSdlHost(const SdlHostOptions& options);

}  // namespace platform

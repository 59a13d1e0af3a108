// The host of a window run: an SDL window that shows the frame at 4:3, the
// keyboard, the real time of day and the speaker.
#pragma once

#include <memory>
#include <string>

#include "platform/keypress.h"
#include "platform/platform.h"
#include "platform/result.h"
#include "platform/window_options.h"

namespace platform {

// Whether SDL knows this key name (for the key bindings of the settings).
bool isKeyName(const std::string& name);

// What the key of this name does of its own, pressed alone: a host's key, a
// keystroke, or the character it types (a TEXT press with that keystroke).
KeyPress ownPressOf(const std::string& name);

// Opens the window, or gives SDL's reason why it cannot.
Result<std::unique_ptr<Host>> openSdlHost(const SdlHostOptions& options);

}  // namespace platform

// The speaker of a window run: SDL's audio device, or, with no device or when
// muted, a silent tick source on the monotonic clock so that tunes keep their
// lengths.
#pragma once

#include <memory>

#include "platform/tones.h"

namespace platform {

// Opens SDL's audio subsystem and device (unless muted); falls back to the
// silent monotonic tick source when that fails.
std::unique_ptr<ToneDevice> openSpeaker(bool mute);

}  // namespace platform

// The speaker of a window run: SDL's audio device, or, with no device or when
// muted, a silent tick source on the monotonic clock so that tunes keep their
// lengths.
#pragma once

#include <functional>
#include <memory>

#include "platform/tones.h"

namespace platform {

// Opens SDL's audio subsystem and device (unless muted); falls back to the
// silent monotonic tick source when that fails. ticked, if given, is called on
// the speaker's own thread each time the handler has run (with the device's
// lock held), so that a sleep can end at a music tick.
std::unique_ptr<ToneDevice> openSpeaker(bool mute, std::function<void()> ticked = {});

}  // namespace platform

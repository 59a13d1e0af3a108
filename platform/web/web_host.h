// The host of the browser page: the frame on a canvas at its animation frames,
// keys from the page's key events, the speaker through Web Audio, the browser's
// local time. The program's loops block as they do everywhere; the host yields
// to the browser (Asyncify) where they poll or wait.
#pragma once

#include <functional>
#include <memory>

#include "platform/colours.h"
#include "platform/comforts.h"
#include "platform/platform.h"

namespace platform {

// look: the block cells' colours and marks, until the page changes them;
// playing: whether a game is being played, where the Start action pauses.
std::unique_ptr<Host> openWebHost(const ColourLook& look, const Comforts& comforts,
                                  std::function<bool()> playing);

}  // namespace platform

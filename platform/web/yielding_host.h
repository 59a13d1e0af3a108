// A scripted run in the page: the headless host on virtual time, which never
// waits, made to let the browser in every few milliseconds, so that a long
// script never freezes the tab. And the page told of the program's end, which
// comes after the page's call has returned once the run has yielded.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace platform {

// The inner host, yielding to the browser where the program polls or waits.
std::unique_ptr<Host> yieldingHost(Host& inner);

// Tells the page how the program ended.
void reportProgramEnd(int status);

}  // namespace platform

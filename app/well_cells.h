// The well's cells as the presentation sees them: where the frame holds them
// and which palette entries are the blocks' colours, so that a colour setting
// touches those cells and nothing else on the screen.
#pragma once

#include "platform/colours.h"

platform::BlockCells wellCells();

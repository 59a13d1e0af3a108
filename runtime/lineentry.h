// Line entry at the text cursor, with editing keys.
#pragma once

#include "runtime/text.h"

// Reads one line typed at the keyboard and returns it as one text item.
Text inputLine();

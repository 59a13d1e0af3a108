// Every program-long record of the game's folders back to its values at
// program start (resetGameSideRecords, the program's own), for a test case
// that must not see what an earlier one left.
#pragma once

#include "app/program.h"

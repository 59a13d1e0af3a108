// Opening one of the game's files for reading, whatever its name leads to.
#pragma once

#include "runtime/text.h"

// Opens an existing regular file for reading and returns its handle. Raises the
// run-time error of a failed open; a name that leads to something other than a
// regular file (a directory, a FIFO, a socket, a device) is refused at once,
// without waiting for a writer, with "Path/File access error".
int openDataFile(const Text& name);

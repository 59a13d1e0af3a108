// The messages of failed file operations, from the errors of Linux.
#pragma once

#include "runtime/text.h"

// Opening a file for reading (forWriting false) or for writing.
const char* openErrorMessage(int errorNumber, bool forWriting);
// The same for the file of that name: a missing file and a missing directory of
// its path give different messages, which only a look at the path can tell.
const char* openErrorMessage(int errorNumber, bool forWriting, const Text& name);
// Creating the new file of a rewrite.
const char* createErrorMessage(int errorNumber, const Text& name);
// A write (or the flush and rename that complete a rewrite).
const char* writeErrorMessage(int errorNumber);
// A read from a file that is open.
const char* readErrorMessage(int errorNumber);

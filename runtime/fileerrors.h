// The messages of failed file operations, from the errors of Linux.
#pragma once

// Opening a file for reading (forWriting false) or for writing.
const char* openErrorMessage(int errorNumber, bool forWriting);
// A write (or the flush and rename that complete a rewrite).
const char* writeErrorMessage(int errorNumber);

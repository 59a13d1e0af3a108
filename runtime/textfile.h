// Sequential text files in the current directory; one open at a time.
#pragma once

#include "runtime/text.h"

void openForReading(const Text& name);
void openForWriting(const Text& name);
Text readLine();
void writeText(const Text& t);
void endLine();
void closeFile();

// At program end and at a run-time error: closes the open file, if any, with
// its buffer written out.
void closeAllFiles();

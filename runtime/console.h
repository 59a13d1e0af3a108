// The program's standard output, as DOS's console: the bytes go to the host's
// standard output and are drawn as plain text at the text cursor of the
// graphics screen (carriage return, line feed and the bell act as on a console).
#pragma once

#include "runtime/text.h"

void writeConsole(const Text& bytes);

// The program's standard output and whether it runs at a terminal, alike for
// every host that runs in a Linux process of its own.
#pragma once

#include <string_view>

namespace platform {

// Writes the bytes to standard output and flushes them, so that they show at
// once, in order with the picture.
void writeStandardOutput(std::string_view bytes);

// Standard input or standard output is not a terminal.
bool standardStreamsRedirected();

}  // namespace platform

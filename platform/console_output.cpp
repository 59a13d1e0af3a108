/*
 * Passes bytes through stdio's stdout and asks isatty about both standard streams; either one
 * being no terminal counts as redirected.
 */
#include "platform/console_output.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

void writeStandardOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

bool standardStreamsRedirected() {
  return isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0;
}

}  // namespace platform

// The run-time errors and the end of the program as the services raise them.
#include "runtime/errors.h"

#include <string_view>

Text FileInUse;

namespace {

// FNV-1a over the file's own name, without its directory, so that the place is
// the same whatever the build directory.
std::uint16_t fileHash(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

}  // namespace

void raiseRuntimeError(const char* message, std::source_location where) {
  throw RuntimeError{message, fileHash(where.file_name()),
                     static_cast<std::uint16_t>(where.line())};
}

void endProgram() {
  throw ProgramEnd{0};
}

void breakProgram() {
  throw ProgramEnd{0, true};
}

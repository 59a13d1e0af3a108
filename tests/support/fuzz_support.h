// What the fuzz targets share: a scratch directory to run in, and a check that
// ends the run with a message when a rule is broken.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/files.h"

namespace fuzz {

// A broken rule: libFuzzer keeps the input that led here.
inline void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "rule broken: %s\n", rule);
  std::abort();
}

inline std::string_view bytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Files of a target live in a directory of its own, made once per process
// and removed at its end.
inline void enterScratchDirectory() {
  static const ScratchDirectory directory(ScratchDirectory::Enter::YES);
}

}  // namespace fuzz

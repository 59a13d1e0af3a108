// What the fuzz targets share: a scratch directory to run in, a virtual host,
// and a check that ends the run with a message when a rule is broken.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/headless/virtual_host.h"
#include "runtime/screen.h"
#include "runtime/services.h"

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
  static char directory[] = "/tmp/kelmoran-fuzz-XXXXXX";
  static bool entered = false;
  if (entered) return;
  require(mkdtemp(directory) != nullptr && chdir(directory) == 0, "a scratch directory");
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
  });
  entered = true;
}

inline void writeFile(const char* name, std::string_view bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<long>(bytes.size()));
}

// The services started afresh on a host of virtual time (or on the one given).
inline void startOn(platform::Host& host) {
  platform::setHost(&host);
  host.attachFrame(Screen.data(), &DEFAULT_PALETTE);
  startServices();
  setGraphicsMode();
}

}  // namespace fuzz

// Helpers for tests of what the game shows: reading text back from the screen,
// a virtual host that runs a hook as time moves, and a scratch directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/headless/virtual_host.h"
#include "runtime/music.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/host_fixture.h"

namespace view_test {

inline std::uint8_t pixel(int x, int y) {
  return Screen[static_cast<std::size_t>(320 * y + x)];
}

// The character shown in a text cell (row and column from 1), as white on black
// glyphs of the font; '?' for a cell that shows anything else.
inline char characterAt(int row, int column) {
  for (int code = 32; code < 127; ++code) {
    bool same = true;
    for (int y = 0; y < 8 && same; ++y) {
      for (int x = 0; x < 8 && same; ++x) {
        const bool set = (FONT_8X8[code][y] >> (7 - x)) & 1;
        same =
            pixel(8 * (column - 1) + x, 8 * (row - 1) + y) == (set ? TEXT_COLOUR : TEXT_BACKGROUND);
      }
    }
    if (same) return static_cast<char>(code);
  }
  return '?';
}

inline std::string textAt(int row, int column, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += characterAt(row, column + i);
  return text;
}

// A virtual host whose hook runs each time virtual time moves (every poll and
// every held frame), so a test can type keys and watch the program as it runs.
class ScriptedHost : public platform::VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  std::function<void()> onTime;

 protected:
  void timeMoved() override {
    if (onTime) onTime();
  }
};

// The services started on a scripted host, the screen in graphics mode.
class ScriptedFixture : public HostFixtureOn<ScriptedHost> {
 protected:
  void TearDown() override {
    host.onTime = nullptr;
    HostFixtureOn::TearDown();
  }
  void press(std::uint8_t character) { host.keys().push({character, 0}); }
};

// A fresh directory that is the current one while it lives.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelmoran-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace view_test

// The command line of the Linux program: display and host options only.
#pragma once

#include <optional>
#include <string>

struct Options {
  int scale = 3;  // window size in multiples of 320 x 240
  bool fullscreen = false;
  bool mute = false;
  bool headless = false;
  std::string script;  // with headless
  bool help = false;
  bool version = false;
};

inline constexpr int MAX_SCALE = 16;

// The options of argv[1 ...]; nullopt and the reason in error when they are
// not understood.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error);

// The usage text, for --help and after a bad command line.
std::string usageText();

#include "app/options.h"

#include <charconv>
#include <string_view>

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 == argc) {
        error = "option '" + std::string(arg) + "' needs a value";
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    if (arg == "--scale") {
      const auto n = value();
      if (!n) return std::nullopt;
      const auto [end, failure] = std::from_chars(n->data(), n->data() + n->size(), options.scale);
      if (failure != std::errc{} || end != n->data() + n->size() || options.scale < 1 ||
          options.scale > MAX_SCALE) {
        error = "bad scale '" + std::string(*n) + "' (1 ... " + std::to_string(MAX_SCALE) + ")";
        return std::nullopt;
      }
    } else if (arg == "--script") {
      const auto file = value();
      if (!file) return std::nullopt;
      options.script = *file;
    } else if (arg == "--fullscreen") {
      options.fullscreen = true;
    } else if (arg == "--mute") {
      options.mute = true;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
  }
  if (options.help || options.version) return options;
  if (options.headless && options.script.empty()) {
    error = "--headless needs --script FILE";
    return std::nullopt;
  }
  if (!options.headless && !options.script.empty()) {
    error = "--script works only with --headless";
    return std::nullopt;
  }
  return options;
}

std::string usageText() {
  return "usage: kelmoran [--scale N] [--fullscreen] [--mute]\n"
         "       kelmoran --headless --script FILE\n"
         "       kelmoran --help | --version\n"
         "\n"
         "  --scale N        open the window at N times 320x240 (default 3, at most " +
         std::to_string(MAX_SCALE) +
         ")\n"
         "  --fullscreen     start in fullscreen (Alt+Enter toggles)\n"
         "  --mute           no sound\n"
         "  --headless       run without window or sound, on virtual time\n"
         "  --script FILE    the commands of a headless run\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "The game reads klmoran.bin and hi.dat from the current directory.\n";
}

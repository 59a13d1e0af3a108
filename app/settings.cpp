#include "app/settings.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "app/options.h"
#include "platform/keymap.h"
#include "platform/result.h"
#include "platform/scancodes.h"
#include "platform/sdl/sdl_host.h"
#include "runtime/rewrite.h"

namespace {

namespace fs = std::filesystem;
using platform::SdlHostOptions;

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
// The window's size: from its minimum to far beyond any display.
constexpr int MIN_WIDTH = 320, MIN_HEIGHT = 240, MAX_SIZE = 16384;
constexpr int MAX_POSITION = 1 << 20;

// The game's keys that a key of the keyboard may stand for.
struct GameKey {
  const char* name;
  platform::Keystroke stroke;
};
const GameKey GAME_KEYS[] = {
    {"4", platform::characterKey('4')},    {"5", platform::characterKey('5')},
    {"6", platform::characterKey('6')},    {"space", platform::characterKey(' ')},
    {"enter", platform::characterKey(13)}, {"esc", platform::ESCAPE_KEY},
};

std::optional<int> wholeNumberIn(std::string_view text, int low, int high) {
  int number = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failure != std::errc{} || end != text.data() + text.size() || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

std::optional<bool> truthOf(std::string_view text) {
  for (const char* yes : {"true", "yes", "on"}) {
    if (text == yes) return true;
  }
  for (const char* no : {"false", "no", "off"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

// The key names of a list separated by commas, blanks around them dropped.
std::vector<std::string> keyNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    names.emplace_back(name);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return names;
}

struct Reading {
  SdlHostOptions& settings;
  std::vector<std::string> ignored;
  bool hasX = false, hasY = false;
};

// One setting: true when it is known, whatever its value; a bad value is noted.
bool readSetting(Reading& reading, std::string_view section, std::string_view name,
                 std::string_view value) {
  SdlHostOptions& settings = reading.settings;
  bool& hasX = reading.hasX;
  bool& hasY = reading.hasY;
  const auto bad = [&](const std::string& wanted) {
    reading.ignored.push_back("[" + std::string(section) + "] " + std::string(name) + " = '" +
                              std::string(value) + "' ignored, not " + wanted);
  };
  const auto number = [&](int& field, int low, int high) {
    const auto n = wholeNumberIn(value, low, high);
    if (n) field = *n;
    if (!n) bad("a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return n.has_value();
  };
  const auto truth = [&](bool& field) {
    if (const auto b = truthOf(value)) {
      field = *b;
    } else {
      bad("true or false");
    }
  };
  if (section == "window") {
    platform::WindowPlace& place = settings.place;
    if (name == "x" || name == "y") {
      // One corner of the window: a position needs both.
      if (number(name == "x" ? place.x : place.y, -MAX_POSITION, MAX_POSITION)) {
        (name == "x" ? hasX : hasY) = true;
      }
      place.positioned = hasX && hasY;
    } else if (name == "width") {
      number(place.width, MIN_WIDTH, MAX_SIZE);
    } else if (name == "height") {
      number(place.height, MIN_HEIGHT, MAX_SIZE);
    } else if (name == "fullscreen") {
      truth(settings.fullscreen);
    } else if (name == "integer_scale") {
      truth(settings.shape.integerScale);
    } else if (name == "square_pixels") {
      truth(settings.shape.squarePixels);
    } else if (name == "calm_flashes") {
      truth(settings.look.calmFlashes);
    } else if (name == "colours") {
      if (const auto colours = platform::colourSettingNamed(value)) {
        settings.look.setting = *colours;
      } else {
        bad(platform::COLOUR_SETTING_CHOICES);
      }
    } else {
      return false;
    }
  } else if (section == "sound") {
    if (name == "volume") {
      number(settings.volume, 0, platform::sound::MAX_VOLUME);
    } else if (name == "mute") {
      truth(settings.mute);
    } else {
      return false;
    }
  } else if (section == "pause") {
    if (name != "on_focus_loss") return false;
    truth(settings.pauseOnFocusLoss);
  } else if (section == "keys") {
    const GameKey* key = nullptr;
    for (const GameKey& candidate : GAME_KEYS) {
      if (name == candidate.name) key = &candidate;
    }
    if (key == nullptr) return false;
    for (const std::string& hostKey : keyNames(value)) {
      if (platform::isKeyName(hostKey)) {
        settings.keys.push_back({hostKey, key->stroke});
      } else {
        reading.ignored.push_back("[keys] " + std::string(name) + ": key '" + hostKey +
                                  "' ignored, not a key name");
      }
    }
  } else {
    return false;
  }
  return true;
}

int onSetting(void* user, const char* section, const char* name, const char* value) {
  auto& reading = *static_cast<Reading*>(user);
  if (!readSetting(reading, section, name, value)) {
    reading.ignored.push_back("[" + std::string(section) + "] " + name +
                              " ignored, not a setting of the game");
  }
  return 1;
}

void complain(const fs::path& file, const std::string& what) {
  std::cerr << "kelmoran: " << file.string() << ": " << what << '\n';
}

// The bytes of a regular file, or why it cannot be read.
platform::Result<std::string> readSmallFile(const fs::path& file) {
  // Without blocking on a FIFO, and refusing every kind of file but one.
  const int handle = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return platform::systemFailure(errno);
  const platform::Failure tooLarge =
      platform::failureOf("larger than " + std::to_string(MAX_FILE_BYTES / 1024) + " KiB");
  struct stat status {};
  platform::Result<std::string> bytes = std::string();
  if (fstat(handle, &status) != 0) {
    bytes = platform::systemFailure(errno);
  } else if (!S_ISREG(status.st_mode)) {
    bytes = platform::failureOf("not a regular file");
  } else if (static_cast<std::size_t>(status.st_size) > MAX_FILE_BYTES) {
    bytes = tooLarge;
  } else {
    char buffer[4096];
    for (ssize_t got; (got = read(handle, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        bytes = platform::systemFailure(errno);
        break;
      }
      bytes->append(buffer, static_cast<std::size_t>(got));
      if (bytes->size() > MAX_FILE_BYTES) {
        bytes = tooLarge;
        break;
      }
    }
  }
  close(handle);
  return bytes;
}

}  // namespace

std::vector<std::string> parseSettings(const std::string& text, SdlHostOptions& settings) {
  Reading reading{settings, {}};
  // A line that is no setting stops nothing: the parser goes on after it and
  // names the first such line.
  const int firstError = ini_parse_string(text.c_str(), onSetting, &reading);
  if (firstError > 0) {
    reading.ignored.push_back("line " + std::to_string(firstError) +
                              " ignored, not a setting (nor any line after it that is not one)");
  }
  return reading.ignored;
}

std::string settingsText(const SdlHostOptions& settings) {
  const auto truth = [](bool b) { return b ? "true" : "false"; };
  std::ostringstream text;
  text << "# Settings of Kelmoran, kept between window runs. The game writes this file\n"
          "# when its window closes; the command line overrides it for one run.\n"
          "\n[window]\n";
  if (settings.place.positioned) {
    text << "x = " << settings.place.x << "\ny = " << settings.place.y << '\n';
  }
  if (settings.place.width > 0 && settings.place.height > 0) {
    text << "width = " << settings.place.width << "\nheight = " << settings.place.height << '\n';
  }
  text << "fullscreen = " << truth(settings.fullscreen) << '\n'
       << "integer_scale = " << truth(settings.shape.integerScale) << '\n'
       << "square_pixels = " << truth(settings.shape.squarePixels) << '\n'
       << "# normal, protan, deutan, tritan, all, patterns, or a palette+patterns\n"
       << "colours = " << platform::colourSettingName(settings.look.setting) << '\n'
       << "calm_flashes = " << truth(settings.look.calmFlashes) << '\n'
       << "\n[sound]\nvolume = " << settings.volume << "\nmute = " << truth(settings.mute) << '\n'
       << "\n[pause]\non_focus_loss = " << truth(settings.pauseOnFocusLoss) << '\n'
       << "\n[keys]\n"
          "# Extra keys for the game's keys 4, 5, 6, space, enter and esc, by SDL key\n"
          "# name, separated by commas; for example: 4 = Left, Keypad 4\n";
  for (const GameKey& key : GAME_KEYS) {
    std::string list;
    for (const platform::KeyBinding& binding : settings.keys) {
      if (binding.gameKey == key.stroke) list += (list.empty() ? "" : ", ") + binding.hostKey;
    }
    if (!list.empty()) text << key.name << " = " << list << '\n';
  }
  return text.str();
}

void loadSettings(const fs::path& file, SdlHostOptions& settings) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(file, error))) return;
  const auto bytes = readSmallFile(file);
  if (!bytes) {
    complain(file, "cannot be read (" + bytes.failure().message + "), the defaults are used");
    return;
  }
  for (const std::string& line : parseSettings(*bytes, settings)) {
    complain(file, line);
  }
}

bool saveSettings(const fs::path& file, const SdlHostOptions& settings) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
  const int handle = mkostemp(temporary.data(), O_CLOEXEC);
  platform::Result<void> saved;
  if (handle < 0) {
    saved = platform::systemFailure(errno);
  } else {
    const std::string text = settingsText(settings);
    saved = writeAll(handle, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (saved && fsync(handle) != 0) saved = platform::systemFailure(errno);
    if (close(handle) != 0 && saved) saved = platform::systemFailure(errno);
    if (saved && rename(temporary.c_str(), file.c_str()) != 0) {
      saved = platform::systemFailure(errno);
    }
    if (!saved) unlink(temporary.c_str());
  }
  if (!saved) complain(file, "cannot be saved: " + saved.failure().message);
  return static_cast<bool>(saved);
}

platform::SdlHostOptions windowOptions(int argc, const char* const* argv, const fs::path& file) {
  Options base;
  loadSettings(file, base.window);
  auto options = *parseOptions(argc, argv, base);
  options.window.closing = [file, saved = base.window](const platform::WindowEnd& end) mutable {
    saved.place = end.place;
    saved.fullscreen = end.place.fullscreen;
    // The player's own choice, not that of one run's command line.
    if (end.soundChanged) {
      saved.volume = end.volume;
      saved.mute = end.mute;
    }
    saveSettings(file, saved);
  };
  return options.window;
}

#include "app/settings.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/options.h"
#include "platform/frame_layout.h"
#include "platform/keymap.h"
#include "platform/result.h"
#include "platform/scancodes.h"
#include "platform/sdl/sdl_host.h"
#include "runtime/rewrite.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyPress;
using platform::SdlHostOptions;

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
// The window's size: from its minimum to the largest displays made (8K); the
// window opens within the display's usable area besides.
constexpr int MIN_WIDTH = 320, MIN_HEIGHT = 240, MAX_WIDTH = 7680, MAX_HEIGHT = 4320;
constexpr int MAX_POSITION = 1 << 20;
// A file made afresh is the player's alone, as is usual for settings.
constexpr mode_t NEW_FILE_MODE = 0600;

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

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The key names of a list separated by commas, blanks around them dropped. A
// name in double quotes is taken whole, commas and blanks included (the comma
// key has no other spelling), a quote inside it doubled; a name that goes on
// after its closing quote is kept as written, which is no key name, and a
// quote that never closes is a character like any other.
std::vector<std::string> keyNames(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    list = trimmed(list);
    std::size_t from = 0;  // where the comma that ends the name is looked for
    if (!list.empty() && list.front() == '"') {
      std::string quoted;
      std::size_t i = 1;
      for (; i < list.size(); ++i) {
        if (list[i] != '"') {
          quoted += list[i];
        } else if (i + 1 < list.size() && list[i + 1] == '"') {
          quoted += list[++i];
        } else {
          break;
        }
      }
      const std::string_view after =
          i < list.size() ? trimmed(list.substr(i + 1)) : std::string_view(",");
      if (i < list.size() && (after.empty() || after.front() == ',')) {
        names.push_back(std::move(quoted));
        if (after.empty()) break;
        list = after.substr(1);
        continue;
      }
      if (i < list.size()) from = i + 1;
    }
    const std::size_t comma = list.find(',', from);
    names.emplace_back(trimmed(list.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
  }
  return names;
}

// A key name as a list writes it, so that it reads back alone: in double
// quotes (a quote inside doubled) where it holds a comma or a quote or has a
// blank at an end, else as it is.
std::string listedKeyName(const std::string& name) {
  if (!name.empty() && name.find_first_of(",\"") == std::string::npos && !isBlank(name.front()) &&
      !isBlank(name.back())) {
    return name;
  }
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Why a key of the keyboard may not stand for a game's key: the job of its
// own that the binding would take away, a key of the window's or another of
// the game's keys. A key bound to its own job changes nothing and may be.
std::optional<std::string> jobTakenBy(const std::string& hostKey, platform::Keystroke stroke) {
  const KeyPress own = platform::ownPressOf(hostKey);
  switch (own.kind) {
    case KeyPress::TEXT:
    case KeyPress::KEY:
      for (const GameKey& key : GAME_KEYS) {
        if (own.key.character == key.stroke.character && key.stroke.character != stroke.character) {
          return std::string("it is the game's ") + key.name + " key";
        }
      }
      return std::nullopt;
    case KeyPress::NONE:
      return std::nullopt;
    case KeyPress::PAUSE:
      return "it is the window's pause key";
    case KeyPress::SCREENSHOT:
      return "it is the window's screenshot key";
    case KeyPress::TOGGLE_FULLSCREEN:
    case KeyPress::TOGGLE_MUTE:
    case KeyPress::VOLUME_DOWN:
    case KeyPress::VOLUME_UP:
      return "it is a key of the window's";
  }
  return std::nullopt;
}

// One line of a settings text.
struct Line {
  std::string text;  // without its line feed; a carriage return before it stays
  bool isSetting = false, isHeader = false, isBad = false;
  std::string section;                       // the section the line is in (a header: its own)
  std::string name;                          // of a setting
  std::size_t valueBegin = 0, valueEnd = 0;  // the value's place in text
  std::string_view value() const {
    return std::string_view(text).substr(valueBegin, valueEnd - valueBegin);
  }
};

// The lines of a text: '#' or ';' first starts a comment line, "[NAME]" a
// section, "NAME = VALUE" is a setting, blanks around each part dropped, and
// any other line is no setting (nor is one with a zero byte). A byte order
// mark before the first line and a carriage return at a line's end are no
// part of it.
std::vector<Line> linesOf(const std::string& text) {
  std::vector<Line> lines;
  std::string section;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) feed = text.size();
    Line line;
    line.text = text.substr(start, feed - start);
    start = feed + 1;
    const std::string_view all(line.text);
    std::size_t first = lines.empty() && all.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::size_t end = all.size();
    if (end > first && all[end - 1] == '\r') --end;
    while (first < end && isBlank(all[first])) ++first;
    const std::string_view content = all.substr(first, end - first);
    if (content.find('\0') != std::string_view::npos) {
      line.isBad = true;
    } else if (content.empty() || content.front() == '#' || content.front() == ';') {
    } else if (content.front() == '[') {
      const std::size_t close = content.find(']');
      line.isBad = close == std::string_view::npos;
      if (!line.isBad) {
        line.isHeader = true;
        section = trimmed(content.substr(1, close - 1));
      }
    } else if (const std::size_t equals = content.find('=');
               equals != std::string_view::npos && !trimmed(content.substr(0, equals)).empty()) {
      line.isSetting = true;
      line.name = trimmed(content.substr(0, equals));
      line.valueBegin = first + equals + 1;
      while (line.valueBegin < end && isBlank(all[line.valueBegin])) ++line.valueBegin;
      line.valueEnd = end;
      while (line.valueEnd > line.valueBegin && isBlank(all[line.valueEnd - 1])) --line.valueEnd;
    } else {
      line.isBad = true;
    }
    line.section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

struct Reading {
  SdlHostOptions& settings;
  std::vector<std::string> ignored;
  bool hasX = false, hasY = false;
  bool classic = false;
};

// One setting: true when it is known, whatever its value; a bad value is noted.
bool readSetting(Reading& reading, std::string_view section, std::string_view name,
                 std::string_view value) {
  using platform::shown;
  SdlHostOptions& settings = reading.settings;
  bool& hasX = reading.hasX;
  bool& hasY = reading.hasY;
  const auto bad = [&](const std::string& wanted) {
    reading.ignored.push_back("[" + shown(section) + "] " + shown(name) + " = '" + shown(value) +
                              "' ignored, not " + wanted);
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
      number(place.width, MIN_WIDTH, MAX_WIDTH);
    } else if (name == "height") {
      number(place.height, MIN_HEIGHT, MAX_HEIGHT);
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
  } else if (section == "comforts") {
    if (name == "classic") {
      truth(reading.classic);
    } else if (const auto field = platform::comfortNamed(name)) {
      truth(settings.comforts.*(*field));
    } else {
      return false;
    }
  } else if (section == "keys") {
    const GameKey* key = nullptr;
    for (const GameKey& candidate : GAME_KEYS) {
      if (name == candidate.name) key = &candidate;
    }
    if (key == nullptr) return false;
    for (const std::string& hostKey : keyNames(value)) {
      const auto refuse = [&](const std::string& why) {
        reading.ignored.push_back("[keys] " + std::string(name) + ": key '" + shown(hostKey) +
                                  "' ignored, " + why);
      };
      if (!platform::isKeyName(hostKey)) {
        refuse("not a key name");
      } else if (const auto job = jobTakenBy(hostKey, key->stroke)) {
        refuse(*job);
      } else {
        settings.keys.push_back({hostKey, key->stroke});
      }
    }
  } else if (section == "gamepad") {
    if (name == "mappings") {
      settings.padMappings = value;
      return true;
    }
    const GameKey* key = nullptr;
    for (const GameKey& candidate : GAME_KEYS) {
      if (name == candidate.name) key = &candidate;
    }
    if (key == nullptr) return false;
    for (const std::string& buttonName : keyNames(value)) {
      const auto button = platform::padButtonNamed(buttonName);
      if (!button) {
        reading.ignored.push_back("[gamepad] " + std::string(name) + ": button '" +
                                  shown(buttonName) + "' ignored, not a button name");
      } else {
        std::erase_if(settings.padKeys,
                      [&](const platform::PadBinding& b) { return b.button == *button; });
        settings.padKeys.push_back({*button, key->stroke});
      }
    }
  } else {
    return false;
  }
  return true;
}

// The settings that the game writes, each as the text of its value; none for
// one that a file leaves out.
struct Owned {
  const char* section;
  const char* name;
  std::optional<std::string> (*value)(const SdlHostOptions&);
};
std::optional<std::string> truthText(bool b) {
  return b ? "true" : "false";
}
std::optional<std::string> keysOf(const SdlHostOptions& settings, platform::Keystroke stroke) {
  std::string list;
  for (const platform::KeyBinding& binding : settings.keys) {
    if (binding.gameKey == stroke) {
      list += (list.empty() ? "" : ", ") + listedKeyName(binding.hostKey);
    }
  }
  if (list.empty()) return std::nullopt;
  return list;
}
template <int I>
std::optional<std::string> keysOfGameKey(const SdlHostOptions& settings) {
  return keysOf(settings, GAME_KEYS[I].stroke);
}
std::optional<std::string> buttonsOf(const SdlHostOptions& settings, platform::Keystroke stroke) {
  std::string list;
  for (const platform::PadBinding& binding : settings.padKeys) {
    if (binding.gameKey == stroke) {
      list += (list.empty() ? "" : ", ") + std::string(platform::padButtonName(binding.button));
    }
  }
  if (list.empty()) return std::nullopt;
  return list;
}
template <int I>
std::optional<std::string> buttonsOfGameKey(const SdlHostOptions& settings) {
  return buttonsOf(settings, GAME_KEYS[I].stroke);
}
bool sized(const SdlHostOptions& s) {
  return s.place.width > 0 && s.place.height > 0;
}
const Owned OWNED[] = {
    {"window", "x",
     [](const SdlHostOptions& s) {
       return s.place.positioned ? std::optional(std::to_string(s.place.x)) : std::nullopt;
     }},
    {"window", "y",
     [](const SdlHostOptions& s) {
       return s.place.positioned ? std::optional(std::to_string(s.place.y)) : std::nullopt;
     }},
    {"window", "width",
     [](const SdlHostOptions& s) {
       return sized(s) ? std::optional(std::to_string(s.place.width)) : std::nullopt;
     }},
    {"window", "height",
     [](const SdlHostOptions& s) {
       return sized(s) ? std::optional(std::to_string(s.place.height)) : std::nullopt;
     }},
    {"window", "fullscreen", [](const SdlHostOptions& s) { return truthText(s.fullscreen); }},
    {"window", "integer_scale",
     [](const SdlHostOptions& s) { return truthText(s.shape.integerScale); }},
    {"window", "square_pixels",
     [](const SdlHostOptions& s) { return truthText(s.shape.squarePixels); }},
    {"window", "colours",
     [](const SdlHostOptions& s) {
       return std::optional(platform::colourSettingName(s.look.setting));
     }},
    {"window", "calm_flashes",
     [](const SdlHostOptions& s) { return truthText(s.look.calmFlashes); }},
    {"sound", "volume",
     [](const SdlHostOptions& s) { return std::optional(std::to_string(s.volume)); }},
    {"sound", "mute", [](const SdlHostOptions& s) { return truthText(s.mute); }},
    {"pause", "on_focus_loss",
     [](const SdlHostOptions& s) { return truthText(s.pauseOnFocusLoss); }},
    {"comforts", "fresh_name",
     [](const SdlHostOptions& s) { return truthText(s.comforts.freshName); }},
    {"comforts", "game_over",
     [](const SdlHostOptions& s) { return truthText(s.comforts.gameOverCard); }},
    {"comforts", "arrow_keys",
     [](const SdlHostOptions& s) { return truthText(s.comforts.arrowKeys); }},
    {"keys", "4", keysOfGameKey<0>},
    {"keys", "5", keysOfGameKey<1>},
    {"keys", "6", keysOfGameKey<2>},
    {"keys", "space", keysOfGameKey<3>},
    {"keys", "enter", keysOfGameKey<4>},
    {"keys", "esc", keysOfGameKey<5>},
    {"gamepad", "4", buttonsOfGameKey<0>},
    {"gamepad", "5", buttonsOfGameKey<1>},
    {"gamepad", "6", buttonsOfGameKey<2>},
    {"gamepad", "space", buttonsOfGameKey<3>},
    {"gamepad", "enter", buttonsOfGameKey<4>},
    {"gamepad", "esc", buttonsOfGameKey<5>},
    {"gamepad", "mappings",
     [](const SdlHostOptions& s) {
       return s.padMappings.empty() ? std::nullopt : std::optional(s.padMappings);
     }},
};

std::string withValue(const Line& line, const std::string& value) {
  std::string before = line.text.substr(0, line.valueBegin);
  if (line.valueBegin == line.valueEnd && before.ends_with('=')) before += ' ';
  return before + value + line.text.substr(line.valueEnd);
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

// The text of the settings file, none where there is no file, or why it cannot
// be taken whole: a file that cannot be read, or one with a zero byte, which
// is no text.
platform::Result<std::optional<std::string>> readSettingsFile(const fs::path& file) {
  struct stat named {};
  if (lstat(file.c_str(), &named) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
    return platform::systemFailure(errno);
  }
  auto bytes = readSmallFile(file);
  if (!bytes) return bytes.failure();
  if (const std::size_t zero = bytes->find('\0'); zero != std::string::npos) {
    const auto line =
        1 + std::count(bytes->begin(), bytes->begin() + static_cast<long>(zero), '\n');
    return platform::failureOf("a zero byte in line " + std::to_string(line));
  }
  return std::optional<std::string>(std::move(*bytes));
}

// A new file with the text renamed over target; old: the file it replaces,
// whose group and mode it takes. Nothing when the new file cannot have the
// group (the caller then writes in place).
std::optional<platform::Result<void>> replaceWhole(const std::string& target,
                                                   const std::string& text,
                                                   const struct stat* old) {
  std::string temporary = newFilePattern(target);
  const int handle = mkostemp(temporary.data(), O_CLOEXEC);
  if (handle < 0) return platform::Result<void>(platform::systemFailure(errno));
  struct stat created {};
  if (old != nullptr && (fstat(handle, &created) != 0 ||
                         (created.st_gid != old->st_gid &&
                          fchown(handle, static_cast<uid_t>(-1), old->st_gid) != 0))) {
    close(handle);
    unlink(temporary.c_str());
    return std::nullopt;
  }
  platform::Result<void> saved;
  if (fchmod(handle, old != nullptr ? old->st_mode & 07777 : NEW_FILE_MODE) != 0) {
    saved = platform::systemFailure(errno);
  }
  if (saved) {
    saved = writeAll(handle, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  if (saved && fsync(handle) != 0) saved = platform::systemFailure(errno);
  if (close(handle) != 0 && saved) saved = platform::systemFailure(errno);
  if (saved && rename(temporary.c_str(), target.c_str()) != 0) {
    saved = platform::systemFailure(errno);
  }
  if (!saved) unlink(temporary.c_str());
  if (saved) syncDirectoryOf(target);
  return saved;
}

// Writes the text as the file: through a symbolic link to its target, and in
// place where a new file renamed over the old one would not keep all of it
// (another owner, a second name, a directory we may not write).
platform::Result<void> writeSettingsFile(const fs::path& file, const std::string& text) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  std::string target = file.string();
  struct stat named {};
  char resolved[PATH_MAX];
  if (lstat(target.c_str(), &named) == 0 && S_ISLNK(named.st_mode) &&
      realpath(target.c_str(), resolved) != nullptr) {
    target = resolved;
  }
  const int old = open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (old < 0 && errno != ENOENT) return platform::systemFailure(errno);
  if (old < 0) return *replaceWhole(target, text, nullptr);
  struct stat status {};
  platform::Result<void> saved;
  if (fstat(old, &status) != 0) {
    saved = platform::systemFailure(errno);
  } else if (!S_ISREG(status.st_mode)) {
    saved = platform::failureOf("not a regular file");
  } else {
    std::optional<platform::Result<void>> renamed;
    if (renameKeepsAll(status, target)) renamed = replaceWhole(target, text, &status);
    saved = renamed ? *renamed : rewriteInPlace(old, text);
  }
  close(old);
  return saved;
}

}  // namespace

std::vector<std::string> parseSettings(const std::string& text, SdlHostOptions& settings) {
  Reading reading{settings, {}};
  const std::vector<Line> lines = linesOf(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.isBad) {
      reading.ignored.push_back("line " + std::to_string(i + 1) + " ignored, not a setting");
    } else if (line.isSetting && !readSetting(reading, line.section, line.name, line.value())) {
      reading.ignored.push_back("[" + platform::shown(line.section) + "] " +
                                platform::shown(line.name) + " ignored, not a setting of the game");
    }
  }
  // Classic wins over every comfort, wherever the file says it.
  if (reading.classic) settings.comforts = platform::CLASSIC;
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
  if (sized(settings)) {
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
       << "\n[comforts]\n"
          "# What the window adds to the DOS game: the name prompt takes only what is\n"
          "# typed at it, a game-over card with the table, the arrow keys as the game's\n"
          "# keys. classic = true turns them all off, as --classic does for one run.\n"
          "classic = false\n"
       << "fresh_name = " << truth(settings.comforts.freshName) << '\n'
       << "game_over = " << truth(settings.comforts.gameOverCard) << '\n'
       << "arrow_keys = " << truth(settings.comforts.arrowKeys) << '\n'
       << "\n[keys]\n"
          "# Extra keys for the game's keys 4, 5, 6, space, enter and esc, by SDL key\n"
          "# name, separated by commas; for example: 4 = Left, Keypad 4\n"
          "# A name in double quotes is taken whole, commas included, a quote in it\n"
          "# doubled: 5 = \",\", ;\n";
  for (const GameKey& key : GAME_KEYS) {
    if (const auto list = keysOf(settings, key.stroke)) text << key.name << " = " << *list << '\n';
  }
  text << "\n[gamepad]\n"
          "# A pad's buttons for the game's keys, in place of what they do by default\n"
          "# (the d-pad and the left stick move, a turns, b drops, start starts and\n"
          "# pauses, back is esc), separated by commas; for example: 5 = x, y\n"
          "# Buttons: a, b, x, y, back, guide, start, leftstick, rightstick,\n"
          "# leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright.\n"
          "# mappings = a file of SDL game controller mappings for pads SDL does not know\n";
  for (const GameKey& key : GAME_KEYS) {
    if (const auto list = buttonsOf(settings, key.stroke)) {
      text << key.name << " = " << *list << '\n';
    }
  }
  if (!settings.padMappings.empty()) text << "mappings = " << settings.padMappings << '\n';
  return text.str();
}

std::string editSettings(const std::string& text, const SdlHostOptions& settings) {
  SdlHostOptions given;
  static_cast<void>(parseSettings(text, given));
  const std::vector<Line> lines = linesOf(text);
  // Each line as it goes out (none: removed), and what is added after it.
  std::vector<std::optional<std::string>> kept;
  for (const Line& line : lines) kept.emplace_back(line.text);
  std::vector<std::vector<std::string>> added(lines.size());
  std::vector<std::pair<std::string, std::vector<std::string>>> newSections;
  bool changed = false;
  for (const Owned& owned : OWNED) {
    const auto wanted = owned.value(settings);
    if (wanted == owned.value(given)) continue;
    changed = true;
    std::vector<std::size_t> naming;
    std::optional<std::size_t> anchor;  // the section's last setting, or its header
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].section != owned.section) continue;
      if (lines[i].isHeader || lines[i].isSetting) anchor = i;
      if (lines[i].isSetting && lines[i].name == owned.name) naming.push_back(i);
    }
    // The last line that names a setting is the one that counts; a list of
    // keys may be spread over several, and is written in one.
    for (std::size_t i : naming) {
      if (!wanted || (i != naming.back() && (std::string_view(owned.section) == "keys" ||
                                             std::string_view(owned.section) == "gamepad")))
        kept[i].reset();
    }
    if (!wanted) continue;
    const std::string line = std::string(owned.name) + " = " + *wanted;
    if (!naming.empty()) {
      kept[naming.back()] = withValue(lines[naming.back()], *wanted);
    } else if (anchor) {
      added[*anchor].push_back(line);
    } else {
      const auto section = std::find_if(newSections.begin(), newSections.end(),
                                        [&](const auto& s) { return s.first == owned.section; });
      if (section == newSections.end()) {
        newSections.push_back({owned.section, {line}});
      } else {
        section->second.push_back(line);
      }
    }
  }
  if (!changed) return text;
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (kept[i]) out += *kept[i] + "\n";
    for (const std::string& line : added[i]) out += line + "\n";
  }
  for (const auto& [section, settingLines] : newSections) {
    if (!out.empty() && !out.ends_with("\n\n")) out += "\n";
    out += "[" + section + "]\n";
    for (const std::string& line : settingLines) out += line + "\n";
  }
  return out;
}

void loadSettings(const fs::path& file, SdlHostOptions& settings) {
  const auto text = readSettingsFile(file);
  if (!text) {
    complain(file, "cannot be read (" + text.failure().message +
                       "), the defaults are used and the file is left as it is");
    return;
  }
  if (!*text) return;
  for (const std::string& line : parseSettings(**text, settings)) {
    complain(file, line);
  }
}

bool updateSettings(const fs::path& file, const std::function<void(SdlHostOptions&)>& change) {
  const auto text = readSettingsFile(file);
  if (!text) {
    complain(file, "not saved, as it cannot be read (" + text.failure().message + ")");
    return false;
  }
  SdlHostOptions settings;
  if (*text) static_cast<void>(parseSettings(**text, settings));
  change(settings);
  const std::string edited = *text ? editSettings(**text, settings) : settingsText(settings);
  if (*text && edited == **text) return true;
  const auto saved = writeSettingsFile(file, edited);
  if (!saved) complain(file, "cannot be saved: " + saved.failure().message);
  return static_cast<bool>(saved);
}

bool saveSettings(const fs::path& file, const SdlHostOptions& settings) {
  return updateSettings(file, [&](SdlHostOptions& s) { s = settings; });
}

platform::SdlHostOptions windowOptions(int argc, const char* const* argv, const fs::path& file) {
  Options base;
  loadSettings(file, base.window);
  auto options = *parseOptions(argc, argv, base);
  // A window sized for the other shape of picture would show this one in
  // wide black bars: it takes the size of the picture it holds.
  platform::WindowPlace& place = options.window.place;
  bool sizedHere = options.scaled;
  if (options.window.shape != base.window.shape && sized(options.window)) {
    const auto picture = platform::layoutFrame(place.width, place.height, 0, options.window.shape);
    place.width = picture.width;
    place.height = picture.height;
    sizedHere = true;
  }
  options.window.closing = [file, sizedHere](const platform::WindowEnd& end) {
    updateSettings(file, [&](SdlHostOptions& saved) {
      // The size that one run's command line chose is not kept, unless the
      // player then gave the window a size of their own.
      const int width = saved.place.width, height = saved.place.height;
      saved.place = end.place;
      if (sizedHere && !end.resized) {
        saved.place.width = width;
        saved.place.height = height;
      }
      // Within what a file may say, so that the next run takes it.
      saved.place.x = std::clamp(saved.place.x, -MAX_POSITION, MAX_POSITION);
      saved.place.y = std::clamp(saved.place.y, -MAX_POSITION, MAX_POSITION);
      if (sized(saved)) {
        saved.place.width = std::clamp(saved.place.width, MIN_WIDTH, MAX_WIDTH);
        saved.place.height = std::clamp(saved.place.height, MIN_HEIGHT, MAX_HEIGHT);
      }
      saved.fullscreen = end.place.fullscreen;
      // The player's own choice, not that of one run's command line.
      if (end.soundChanged) {
        saved.volume = end.volume;
        saved.mute = end.mute;
      }
    });
  };
  return options.window;
}

// Scripts of headless runs: a text of timed commands (keys, screen dumps,
// screenshots, the end), one a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comforts.h"
#include "platform/headless/virtual_host.h"
#include "platform/keybuffer.h"
#include "platform/result.h"

namespace platform {

enum class ScriptAction { KEY, DUMP, SHOT, PRESENT, END };

struct ScriptCommand {
  // Virtual time at which the command runs, from the start of the run.
  std::int64_t atMicroseconds = 0;
  ScriptAction action = ScriptAction::END;
  Keystroke key;     // KEY
  std::string file;  // DUMP, SHOT and PRESENT
  int line = 0;      // where it was written
  // PRESENT: the size of the output, and whether the cue of a paused game lies
  // over it.
  int width = 0, height = 0;
  bool paused = false;
  friend bool operator==(const ScriptCommand&, const ScriptCommand&) = default;
};

struct Script {
  double startSeconds = DEFAULT_START_SECONDS;  // time of day at start
  Comforts comforts;                            // none unless the script asks
  std::vector<ScriptCommand> commands;          // in order of time
  std::int64_t endMicroseconds = 0;             // the time after the last wait
};

// The longest a script may run, in virtual time: every count of virtual time
// and of music ticks then stays far inside 64 bits.
inline constexpr std::int64_t SCRIPT_LIMIT_SECONDS = 30 * std::int64_t{SECONDS_PER_DAY};
// The largest script file: a script is a page of commands, and this bounds
// what a wrong file (a device, a log) can make the program read.
inline constexpr std::size_t SCRIPT_LIMIT_BYTES = 16 << 20;
// The largest side of a presented picture: a screen of 8K.
inline constexpr int PRESENT_LIMIT_PIXELS = 8192;

// Parses a script; the first error stops it, a failure with its line. Its
// waits may add up to limitSeconds at most.
Result<Script> parseScript(std::string_view text, std::int64_t limitSeconds = SCRIPT_LIMIT_SECONDS);

// The text of the script file at path, or the failure that names the file:
// it cannot be read, or it is larger than SCRIPT_LIMIT_BYTES.
Result<std::string> readScriptFile(const std::string& path);

}  // namespace platform

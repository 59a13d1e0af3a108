// The command line of the Linux program: display and host options only.
#pragma once

#include <string>
#include <variant>

#include "app/hall_protocol.h"
#include "platform/result.h"
#include "platform/window_options.h"

// What the command line asks for: a run, or the usage text, the version or the
// rules' export.
enum class Request { RUN, HELP, VERSION, RULES };

struct Options {
  Request request = Request::RUN;
  platform::SdlHostOptions window;  // the settings file's, then the command line's
  bool scaled = false;              // the command line chose the window's size
  bool headless = false;
  bool classic = false;  // every comfort off, whatever the settings say
  std::string script;    // with headless
  std::string record;    // the file to record the run in
  bool force = false;    // the recording may replace a file of that name
  std::string replay;    // the recording to replay
  int replayEntry = 0;   // the entry of the table whose game to replay, 1 ... 10
  int shareEntry = 0;    // the entry of the table whose game to send to a hall, 1 ... 10
  HallAddress hall = *hallAddress(DEFAULT_HALL_URL);
};

inline constexpr int MAX_SCALE = 16;

// The options of argv[1 ...], applied over `base` (so a caller's defaults
// stand where the command line is silent). Stops at --help or --version. A
// command line that is not understood fails with one line naming the option.
platform::Result<Options> parseOptions(int argc, const char* const* argv, Options base = {});

// The usage text of --help.
std::string usageText();

// Parses the command line and answers --help, --version, --export-rules and
// errors itself: the options of a run, or the status the program must end
// with at once (0, 1 when standard output cannot take the answer, 2 after an
// error).
std::variant<Options, int> readCommandLine(int argc, const char* const* argv);

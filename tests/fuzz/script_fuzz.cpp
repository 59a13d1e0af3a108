// The headless script parser over any text: a script or an error with its
// line; a script's commands come in the order of their lines and times, all
// before its end.
#include "fuzz_support.h"
#include "platform/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = platform::parseScript(fuzz::bytesOf(data, size));
  if (const auto* error = std::get_if<platform::ScriptError>(&parsed)) {
    fuzz::require(error->line >= 1, "an error names its line");
    fuzz::require(!error->message.empty(), "an error says what is wrong");
    return 0;
  }
  const auto& script = std::get<platform::Script>(parsed);
  fuzz::require(script.startSeconds >= 0 && script.startSeconds < 86400, "a time of day");
  std::int64_t time = 0;
  int line = 0;
  for (const platform::ScriptCommand& command : script.commands) {
    fuzz::require(command.atMicroseconds >= time, "commands in the order of time");
    fuzz::require(command.line >= line, "commands in the order of lines");
    time = command.atMicroseconds;
    line = command.line;
  }
  fuzz::require(script.endMicroseconds >= time, "every command before the end");
  return 0;
}

// The headless script parser over any text: a script or an error with its
// line, quoting the script only in part; a script's commands come in the order
// of their lines and times, all before its end, which is within the limit; no
// file name holds a zero byte.
#include "platform/headless/script.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = platform::parseScript(fuzz::bytesOf(data, size));
  if (!parsed) {
    const platform::Failure& error = parsed.failure();
    fuzz::require(error.line >= 1, "an error names its line");
    fuzz::require(!error.message.empty(), "an error says what is wrong");
    fuzz::require(error.message.size() <= 100, "an error quotes the script only in part");
    return 0;
  }
  const auto& script = *parsed;
  fuzz::require(script.startSeconds >= 0 && script.startSeconds < 86400, "a time of day");
  std::int64_t time = 0;
  int line = 0;
  for (const platform::ScriptCommand& command : script.commands) {
    fuzz::require(command.atMicroseconds >= time, "commands in the order of time");
    fuzz::require(command.line >= line, "commands in the order of lines");
    fuzz::require(command.file.find('\0') == std::string::npos, "no zero byte in a file name");
    time = command.atMicroseconds;
    line = command.line;
  }
  fuzz::require(script.endMicroseconds >= time, "every command before the end");
  fuzz::require(script.endMicroseconds <= platform::SCRIPT_LIMIT_SECONDS * 1000000,
                "a script runs at most its limit");
  return 0;
}

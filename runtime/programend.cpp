// The end of the program, after a service raised it.
#include "runtime/programend.h"

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "runtime/console.h"
#include "runtime/music.h"
#include "runtime/poll.h"
#include "runtime/textfile.h"

namespace {

// The pause before the key that ends an error report, so that a key still held
// from the game does not skip the message.
constexpr std::int32_t PROMPT_PAUSE_HUNDREDTHS = 50;

char hexDigit(unsigned value) {
  return "0123456789ABCDEF"[value & 15u];
}

std::string hexWord(std::uint16_t word) {
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4)
    text += hexDigit(static_cast<unsigned>(word >> shift));
  return text;
}

void promptForKey() {
  platform::Host& host = platform::host();
  writeConsole(std::string("\n") + RETURN_PROMPT);
  const std::int32_t start = host.clockHundredths();
  auto paused = [&] {
    return platform::hundredthsBetween(start, host.clockHundredths()) >= PROMPT_PAUSE_HUNDREDTHS;
  };
  // A closed window ends the waits: the stop sequence just goes on to its end.
  while (!paused()) {
    if (!endingTurn()) return;
    idleTurn();
  }
  host.keys().clear();
  for (;;) {
    if (!endingTurn()) return;
    platform::Keystroke key;
    if (host.keys().pop(key)) break;
    idleTurn();
  }
  writeConsole("\n");
}

// From the closing of the files on: what a run-time error and a break share.
void stopSequence() {
  closeAllFiles();
  endMusic();
  if (!platform::host().consoleRedirected()) promptForKey();
  platform::host().restoreDisplay();
}

}  // namespace

int finishProgram(const ProgramEnd& end) {
  if (end.byBreak) {
    writeConsole(BREAK_MARK);
    stopSequence();
  } else {
    closeAllFiles();
    endMusic();
    platform::host().restoreDisplay();
  }
  return end.status;
}

int reportRuntimeError(const RuntimeError& error) {
  writeConsole("\n" + error.message + IN_MODULE + MODULE_NAME + AT_ADDRESS +
               hexWord(error.segment) + ":" + hexWord(error.offset) + "\n");
  stopSequence();
  return RUNTIME_ERROR_STATUS;
}

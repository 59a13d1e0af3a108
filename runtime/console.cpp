// Standard output as the console of a graphics screen: the bytes go to the
// host's standard output unchanged and are drawn at the text cursor. A line
// feed is drawn as a terminal shows a Linux program's "\n": column 1 of the
// next row.
#include "runtime/console.h"

#include "platform/platform.h"
#include "runtime/music.h"
#include "runtime/screen.h"

namespace {
constexpr char BELL = 7;
}

void writeConsole(const Text& bytes) {
  for (char byte : bytes) {
    if (byte == '\r') {
      textCursor.column = 1;
    } else if (byte == '\n') {
      newLine();
    } else if (byte == BELL) {
      soundBell();
    } else {
      printCharacter(static_cast<std::uint8_t>(byte));
    }
  }
  platform::host().writeOutput(bytes);
}

// Line entry over any keystrokes, typed one at a time while it waits, from
// any starting cell: it returns a line of at most 255 bytes with no byte 26,
// or Ctrl-C or Ctrl-Break ends the program; the text cursor stays on screen.
#include <deque>
#include <limits>
#include <string>

#include "platform/scancodes.h"
#include "runtime/lineentry.h"
#include "runtime/screen.h"
#include "support/fuzz_support.h"
#include "support/host_start.h"
#include "support/timed_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TimedHost host;
  static std::deque<platform::Keystroke> pending;
  // Virtual time runs on from input to input: no deadline, and idles skip
  // ahead as the virtual host's do. The host types the next keystroke of the
  // input whenever the buffer is empty; once they run out, Enter.
  [[maybe_unused]] static const bool typing = [] {
    host.deadlineMicroseconds = std::numeric_limits<std::int64_t>::max();
    host.idleSkipsTime = true;
    host.onTimeMoved = [] {
      if (!host.keys().empty()) return;
      if (pending.empty()) {
        host.keys().push({13, scan::ENTER});
        return;
      }
      host.keys().push(pending.front());
      pending.pop_front();
    };
    return true;
  }();
  if (size < 2) return 0;
  startServicesOn(host);
  pending.clear();
  for (std::size_t i = 2; i + 1 < size; i += 2) pending.push_back({data[i], data[i + 1]});
  setTextCursor(static_cast<std::int16_t>(data[0] % TEXT_ROWS + 1),
                static_cast<std::int16_t>(data[1] % TEXT_COLUMNS + 1));
  try {
    const Text line = inputLine();
    fuzz::require(line.size() <= 255, "a line holds at most 255 bytes");
    fuzz::require(line.find('\x1a') == Text::npos, "no byte 26 in a line");
  } catch (const ProgramEnd&) {
    // Ctrl-C or Ctrl-Break
  }
  fuzz::require(textCursor.row >= 1 && textCursor.row <= TEXT_ROWS, "the cursor row is on screen");
  fuzz::require(textCursor.column >= 1 && textCursor.column <= TEXT_COLUMNS + 1,
                "the cursor column is on screen");
  return 0;
}

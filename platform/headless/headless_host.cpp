/*
 * Plays a script against virtual time. When time moves, the commands that have come due run in
 * order: keys go to the card or the key queue, and the others write files or end the run. The same
 * clock times the card, so its display depends on the script alone. A failed write is kept with
 * its script line and requests the quit.
 */
#include "platform/headless/headless_host.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/png_writer.h"
#include "platform/presented_picture.h"

namespace platform {

// The base is initialised before script_, so startSeconds is read before the move; the body uses
// the member because the parameter has been moved from.
HeadlessHost::HeadlessHost(Script script, const ColourLook& look)
    : VirtualHost(script.startSeconds), script_(std::move(script)), look_(look) {
  useComforts(script_.comforts);
}

void HeadlessHost::timeMoved() {
  // Commands due at the same time run in one call, but a requested quit holds back the rest.
  while (!quitRequested() && next_ < script_.commands.size() &&
         script_.commands[next_].atMicroseconds <= elapsedMicroseconds()) {
    run(script_.commands[next_++]);
  }
  // The end of the script ends the run, as closing the window would.
  if (next_ == script_.commands.size() && elapsedMicroseconds() >= script_.endMicroseconds) {
    requestQuit();
  }
}

// The next command, or the end of the script.
std::optional<std::int64_t> HeadlessHost::nextInputMicroseconds() const {
  if (next_ < script_.commands.size()) return script_.commands[next_].atMicroseconds;
  return script_.endMicroseconds;
}

void HeadlessHost::lineEntry(bool waiting) {
  VirtualHost::lineEntry(waiting);
  card_.lineEntry(waiting);
}

void HeadlessHost::gameOver() {
  if (comforts().gameOverCard) card_.gameOver(now());
}

void HeadlessHost::tableEntered(const std::vector<std::string>& rows, int marked) {
  if (comforts().gameOverCard) card_.table(rows, marked, now());
}

void HeadlessHost::run(const ScriptCommand& command) {
  Result<void> written;
  switch (command.action) {
    case ScriptAction::KEY:
      // The card is asked first: a key that takes it away is never pushed to the game.
      if (!card_.takeKey(now())) keys().push(command.key);
      return;
    case ScriptAction::END:
      requestQuit();
      return;
    case ScriptAction::DUMP: {
      std::FILE* file = std::fopen(command.file.c_str(), "wb");
      if (file == nullptr || std::fwrite(framePixels(), 1, FRAME_BYTES, file) !=
                                 static_cast<std::size_t>(FRAME_BYTES)) {
        written = systemFailure(errno);
      }
      // Closing flushes buffered bytes, so it can fail after a good fwrite; an earlier failure is
      // kept rather than replaced.
      if (file != nullptr && std::fclose(file) != 0 && written) written = systemFailure(errno);
      break;
    }
    case ScriptAction::SHOT:
      written = writePng(command.file, frameImage(framePixels(), *framePalette()));
      break;
    case ScriptAction::PRESENT: {
      Overlay overlay;
      overlay.card = card_.lines(now());
      overlay.markedLine = card_.markedLine();
      written = writePng(command.file,
                         presentedPicture(framePixels(), *framePalette(), command.width,
                                          command.height, {}, look_, command.paused, overlay));
      break;
    }
  }
  // Only the commands that write a file get here, as KEY and END have returned.
  if (!written) {
    Failure failure = during("cannot write '" + command.file + "'", written.failure());
    failure.line = command.line;
    written_ = std::move(failure);
    requestQuit();
  }
}

}  // namespace platform

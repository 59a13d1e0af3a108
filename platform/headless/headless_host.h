// The host of `--headless --script FILE` runs: virtual time, with the script's
// commands run as their time comes, and the program's output on stdout.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/colours.h"
#include "platform/console_output.h"
#include "platform/game_over_card.h"
#include "platform/headless/script.h"
#include "platform/headless/virtual_host.h"
#include "platform/result.h"

namespace platform {

class HeadlessHost : public VirtualHost {
 public:
  // look: the colours of the pictures that `present` writes.
  explicit HeadlessHost(Script script, const ColourLook& look = {});

  void writeOutput(std::string_view bytes) override { writeStandardOutput(bytes); }
  bool consoleRedirected() override { return standardStreamsRedirected(); }
  // With the game-over card, as the window has it: `present` shows it, and a
  // key of the script that takes it away goes no further.
  void lineEntry(bool waiting) override;
  void gameOver() override;
  void tableEntered(const std::vector<std::string>& rows, int marked) override;

  // Whether every dump and screenshot of the script was written, or the
  // failure, with its line of the script, of the one that was not: it ended
  // the run.
  const Result<void>& written() const { return written_; }

 protected:
  void timeMoved() override;
  std::optional<std::int64_t> nextInputMicroseconds() const override;

 private:
  void run(const ScriptCommand& command);
  std::uint64_t now() const { return static_cast<std::uint64_t>(elapsedMicroseconds()); }

  Script script_;
  ColourLook look_;
  std::size_t next_ = 0;
  GameOverCard card_;
  Result<void> written_;
};

}  // namespace platform

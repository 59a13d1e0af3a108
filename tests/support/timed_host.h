// The virtual host of the tests that act while the program runs: keystrokes
// typed once virtual time reaches their moment, a hook that runs each time
// virtual time moves (every poll and every held frame), a poll that may last
// as a paused window's does, a clock that may stand still, an interactive
// console, and a count of the times the program let it idle.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "platform/headless/virtual_host.h"

class TimedHost : public platform::VirtualHost {
 public:
  using VirtualHost::VirtualHost;

  // Types the key once the virtual time since start reaches the moment.
  void typeAt(std::int64_t microseconds, platform::Keystroke key) {
    pending_.emplace_back(microseconds, key);
  }
  // Called whenever virtual time has moved, before keys due are typed.
  std::function<void()> onTimeMoved;

  // A test that waits for keys that never come ends by a quit request here.
  std::int64_t deadlineMicroseconds = 60000000;
  // Set by a test: the next poll lasts this long, as when the window's host
  // holds a poll through a pause while the clock goes on.
  std::int64_t pauseMicroseconds = 0;
  // Where set, the time of day reads this and nothing else.
  std::optional<std::int32_t> clockReadingHundredths;
  bool interactive = false;
  // Whether an idle lets virtual time skip ahead as the virtual host's does;
  // else time moves by the polls alone, so that a test sees every moment.
  bool idleSkipsTime = false;
  int idles = 0;
  std::function<void()> onIdle;

  void poll() override {
    VirtualHost::poll();
    const std::int64_t pause = std::exchange(pauseMicroseconds, 0);
    if (pause > 0) advance(pause);
  }
  std::int32_t clockHundredths() override {
    return clockReadingHundredths ? *clockReadingHundredths : VirtualHost::clockHundredths();
  }
  bool consoleRedirected() override { return !interactive; }
  void idle() override {
    ++idles;
    if (onIdle) onIdle();
    if (idleSkipsTime) VirtualHost::idle();
  }

 protected:
  void timeMoved() override {
    if (elapsedMicroseconds() > deadlineMicroseconds) requestQuit();
    if (onTimeMoved) onTimeMoved();
    while (!pending_.empty() && pending_.front().first <= elapsedMicroseconds()) {
      keys().push(pending_.front().second);
      pending_.pop_front();
    }
  }

 private:
  std::deque<std::pair<std::int64_t, platform::Keystroke>> pending_;
};

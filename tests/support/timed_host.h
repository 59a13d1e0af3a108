// A virtual host whose keys arrive while the program waits: each keystroke is
// typed once virtual time reaches its moment. It can also play an interactive
// console and count the times the program let it idle.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "platform/headless/virtual_host.h"
#include "runtime/music.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/host_fixture.h"

class TimedHost : public platform::VirtualHost {
 public:
  // Types the key once the virtual time since start reaches the moment.
  void typeAt(std::int64_t microseconds, platform::Keystroke key) {
    pending_.emplace_back(microseconds, key);
  }
  // Called whenever virtual time has moved, before keys due are typed.
  std::function<void()> onTimeMoved;

  // A test that waits for keys that never come ends by a quit request here.
  std::int64_t deadlineMicroseconds = 60000000;
  bool interactive = false;
  int idles = 0;

  bool consoleRedirected() override { return !interactive; }
  std::function<void()> onIdle;
  void idle() override {
    ++idles;
    if (onIdle) onIdle();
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

// HostFixture on a timed host.
using TimedHostFixture = HostFixtureOn<TimedHost>;

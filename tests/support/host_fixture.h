// A test case that runs on a virtual host: the services started, the screen in
// graphics mode, virtual time at noon.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/headless/virtual_host.h"
#include "support/host_start.h"
#include "support/timed_host.h"

template <class HostType>
class HostFixtureOn : public ::testing::Test {
 protected:
  void SetUp() override { startServicesOn(host); }
  void TearDown() override { stopServices(); }

  // Puts keystrokes into the keyboard buffer, as if typed before the call under test.
  void type(std::string_view text) {
    for (char c : text) press(static_cast<std::uint8_t>(c));
  }
  void press(std::uint8_t character) { host.keys().push({character, 0}); }

  HostType host;
};

using HostFixture = HostFixtureOn<platform::VirtualHost>;

// HostFixture on a timed host, whose hooks are gone before the music stops.
class TimedHostFixture : public HostFixtureOn<TimedHost> {
 protected:
  void TearDown() override {
    host.onTimeMoved = nullptr;
    host.onIdle = nullptr;
    HostFixtureOn::TearDown();
  }
};

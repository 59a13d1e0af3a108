// A test case that runs on a virtual host: the services started, the screen in
// graphics mode, virtual time at noon.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/headless/virtual_host.h"
#include "runtime/music.h"
#include "runtime/screen.h"
#include "runtime/services.h"

template <class HostType>
class HostFixtureOn : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setHost(&host);
    host.attachFrame(Screen.data(), &DEFAULT_PALETTE);
    startServices();
    setGraphicsMode();
  }
  void TearDown() override {
    endMusic();
    platform::setHost(nullptr);
  }

  // Puts keystrokes into the keyboard buffer, as if typed before the call under test.
  void type(std::string_view text) {
    for (char c : text) host.keys().push({static_cast<std::uint8_t>(c), 0});
  }

  HostType host;
};

using HostFixture = HostFixtureOn<platform::VirtualHost>;

// A virtual host whose speaker is a real one: virtual time for everything but
// the speaker and its music ticks.
#pragma once

#include "platform/headless/virtual_host.h"

class SpeakerHost : public platform::VirtualHost {
 public:
  explicit SpeakerHost(platform::ToneDevice& speaker) : speaker_(speaker) {}
  platform::ToneDevice& tones() override { return speaker_; }

 private:
  platform::ToneDevice& speaker_;
};

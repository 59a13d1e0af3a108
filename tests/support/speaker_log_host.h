// A virtual host that logs what the player does to the speaker, tick by tick,
// and runs music ticks one at a time on request.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/headless/virtual_host.h"

struct SpeakerEvent {
  std::int64_t tick;  // music ticks that had run when the speaker changed
  bool on;
  std::uint16_t divisor;
  bool operator==(const SpeakerEvent&) const = default;
};

class SpeakerLogHost : public platform::VirtualHost {
 public:
  void setSpeaker(bool on, std::uint16_t divisor) override {
    events.push_back({handledTicks(), on, divisor});
    VirtualHost::setSpeaker(on, divisor);
  }
  // Lets virtual time pass until n more music ticks have run a handler.
  void runTicks(std::int64_t n) {
    const std::int64_t target = handledTicks() + n;
    while (handledTicks() < target && musicTimerRunning()) advance(50);
  }
  std::vector<SpeakerEvent> events;
};

// The replay host paced at the recorded clock: what the recording's clock does
// between two readings must not hold the replay up for longer than it says.
#include "platform/replay/replay_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/headless/virtual_host.h"
#include "support/child.h"

namespace {

using platform::replay::Event;
using platform::replay::Take;

// A recording of one poll and three clock readings, the second `change` after
// the first.
platform::replay::Recording clockRecording(std::int32_t change) {
  platform::replay::Recording recording;
  recording.events = {
      {Take::POLL, 0, 0}, {Take::CLOCK, 720000, 0}, {Take::CLOCK, change, 0}, {Take::CLOCK, 5, 0}};
  recording.runs = {{0, 4, 1}};
  recording.polls = 1;
  return recording;
}

TEST(PacedReplay, AClockSetBackPassesAtOnce) {
  struct Case {
    const char* name;
    std::int32_t change;
    std::int32_t reading;  // the second reading, by hand
  };
  const Case cases[] = {
      {"a second back", -100, 719900},
      {"summer time ends", -360000, 360000},
      {"a day back but a hundredth", -8639999, 720001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto recording = clockRecording(c.change);
    // In a child that an alarm ends, so that a replay that waits fails.
    const std::string readings = inChild([&] {
      alarm(30);
      platform::VirtualHost inner;
      platform::replay::ReplayHost replay(inner, recording, true);
      replay.poll();
      std::string text;
      for (int i = 0; i < 3; ++i) text += std::to_string(replay.clockHundredths()) + " ";
      return text;
    });
    EXPECT_EQ(readings,
              "720000 " + std::to_string(c.reading) + " " + std::to_string(c.reading + 5) + " ");
  }
}

}  // namespace

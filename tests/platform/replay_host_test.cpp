// The replay host paced at the recorded clock: what the recording's clock does
// between two readings must not hold the replay up for longer than it says.
#include "platform/replay/replay_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/headless/virtual_host.h"
#include "platform/replay/recording_host.h"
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

// The line entry's door passes through both hosts, and a fresh name drops
// the keys that the program has not taken, in the recording as in its replay,
// as the header of the recording says: so a replay takes the keys it took.
TEST(LineEntryDoor, AFreshNameDropsTheSameKeysRecordedAndReplayed) {
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh);
    const platform::Comforts comforts{fresh, false, false};
    platform::VirtualHost inner;
    inner.useComforts(comforts);
    std::uint8_t frame[platform::FRAME_BYTES] = {};
    const platform::Palette palette{};
    std::string file;
    std::string takenRecorded;
    {
      platform::replay::RecordingHost recorder(inner, {"1", 60, {}, comforts}, {}, -1);
      recorder.attachFrame(frame, &palette);
      inner.keys().push({'4', 0});
      recorder.poll();
      inner.keys().push({'6', 0});  // not yet taken by the recorder's poll
      recorder.lineEntry(true);
      EXPECT_TRUE(inner.lineEntryWaiting());
      inner.keys().push({'A', 0});
      recorder.poll();
      recorder.lineEntry(false);
      EXPECT_FALSE(inner.lineEntryWaiting());
      for (platform::Keystroke key; recorder.keys().pop(key);) takenRecorded += char(key.character);
      file = recorder.snapshot(0);
    }
    EXPECT_EQ(takenRecorded, fresh ? "A" : "46A");
    const auto recording = platform::replay::readRecording(file, "1");
    ASSERT_TRUE(recording) << recording.failure().message;
    EXPECT_EQ(recording->header.comforts, comforts);
    platform::VirtualHost viewer;
    platform::replay::ReplayHost replay(viewer, *recording, false);
    replay.attachFrame(frame, &palette);
    replay.poll();
    replay.lineEntry(true);
    EXPECT_TRUE(viewer.lineEntryWaiting());
    replay.poll();
    replay.lineEntry(false);
    std::string takenReplayed;
    for (platform::Keystroke key; replay.keys().pop(key);) takenReplayed += char(key.character);
    EXPECT_EQ(takenReplayed, takenRecorded);
  }
}

}  // namespace

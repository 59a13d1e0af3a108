// Recordings taken apart and put together again, so that a test can change one
// thing in a real recording and keep every check of the file intact.
#pragma once

#include <string>
#include <vector>

#include "platform/replay/recording_format.h"

namespace recordingedit {

using platform::replay::Event;
using platform::replay::Recording;

// Every event of the recording in order, repeats spelled out.
inline std::vector<Event> eventsOf(const Recording& recording) {
  std::vector<Event> events;
  for (const auto& run : recording.runs) {
    for (std::uint64_t i = 0; i < run.repeat; ++i) {
      events.insert(events.end(), recording.events.begin() + run.first,
                    recording.events.begin() + run.first + run.count);
    }
  }
  return events;
}

// The file of these events, with the header and end of `recording`.
inline std::string encode(const Recording& recording, const std::vector<Event>& events) {
  platform::replay::RecordingWriter writer;
  std::string file = writer.start(recording.header);
  for (const Event& event : events) writer.add(event);
  if (recording.end) return file + writer.finish(*recording.end);
  return file + writer.flush();
}

}  // namespace recordingedit

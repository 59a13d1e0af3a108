/*
 * Measures what changed since the last poll and turns it into a permitted sleep. At each poll
 * observe swaps the remembered frame, key count and clock for the present ones, the host adds the
 * times that are due, and decide stores the new quiet count for the next observe.
 */
#include "platform/idle_policy.h"

#include <algorithm>
#include <cstring>

#include "platform/pc_clock.h"

namespace platform {

IdleDecision decideIdle(const IdleInputs& in) {
  const bool clockMoved =
      systemTicksIn(in.clockMicroseconds) != systemTicksIn(in.lastClockMicroseconds);
  IdleDecision decision;
  // Seven quiet polls before this one make 8 and allow a sleep; a single change starts again from
  // 0.
  decision.quietPolls =
      in.frameChanged || in.keysChanged || clockMoved ? 0 : std::min(in.quietPolls + 1, PASS_POLLS);
  if (decision.quietPolls < PASS_POLLS) return decision;
  std::int64_t sleep = microsecondsToNextTick(in.clockMicroseconds);
  for (const auto& due :
       {in.microsecondsToFrame, in.microsecondsToRepeat, in.microsecondsToInput}) {
    if (due) sleep = std::min(sleep, *due);
  }
  // A due time already past is negative and becomes 0: no sleep, so no wait for a music tick
  // either.
  decision.sleepMicroseconds = std::max<std::int64_t>(sleep, 0);
  decision.untilMusicTick = in.musicTimerRunning && decision.sleepMicroseconds > 0;
  return decision;
}

IdleInputs IdleWatch::observe(const std::uint8_t* frame, const KeyBuffer& keys,
                              std::int64_t clockMicroseconds) {
  IdleInputs inputs;
  inputs.quietPolls = quietPolls_;
  // Without a write counter every poll compares; with one, the empty seenWrites_ makes the first
  // poll count as drawn.
  const bool drawn = writes_ == nullptr || seenWrites_ != *writes_;
  if (writes_ != nullptr) seenWrites_ = *writes_;
  if (frame != nullptr && drawn && std::memcmp(frame_.data(), frame, frame_.size()) != 0) {
    inputs.frameChanged = true;
    std::memcpy(frame_.data(), frame, frame_.size());
  }
  inputs.keysChanged = keys.changes() != keyChanges_;
  keyChanges_ = keys.changes();
  inputs.clockMicroseconds = clockMicroseconds;
  inputs.lastClockMicroseconds = clockMicroseconds_;
  clockMicroseconds_ = clockMicroseconds;
  return inputs;
}

IdleDecision IdleWatch::decide(const IdleInputs& inputs) {
  const IdleDecision decision = decideIdle(inputs);
  quietPolls_ = decision.quietPolls;
  return decision;
}

}  // namespace platform

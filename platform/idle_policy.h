// When a poll of the program may sleep, and for how long: one decision for
// every host. The game's loops never wait, so the host sleeps for them once a
// few polls in a row have found nothing new, and wakes when the next thing that
// could change what the program sees is due.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/keybuffer.h"
#include "platform/platform.h"

namespace platform {

// What a host knows at a poll. Times are microseconds.
struct IdleInputs {
  // Polls in a row before this one that found nothing new.
  int quietPolls = 0;
  // The frame changed since the last poll (the program drew something).
  bool frameChanged = false;
  // The key buffer changed since the last poll (a key came or was read). A key
  // that waits unread is no change.
  bool keysChanged = false;
  // The clock now and at the last poll, counted from a system tick (the time
  // of day, or virtual time).
  std::int64_t clockMicroseconds = 0;
  std::int64_t lastClockMicroseconds = 0;
  // A change of the frame waits for the display frame due in this long.
  std::optional<std::int64_t> microsecondsToFrame;
  // The music timer runs: its next tick may move the note queue.
  bool musicTimerRunning = false;
  // The next repeat of a held key, and the next input known in advance (the
  // keys of a script), are due in this long.
  std::optional<std::int64_t> microsecondsToRepeat;
  std::optional<std::int64_t> microsecondsToInput;
};

struct IdleDecision {
  // The quietPolls of the next poll.
  int quietPolls = 0;
  // How long the host may sleep (0: not at all), never past the next system
  // tick, so a stop signal is seen within 55 ms. An event from outside (a key,
  // the window) ends the sleep sooner.
  std::int64_t sleepMicroseconds = 0;
  // The sleep also ends at the next music tick.
  bool untilMusicTick = false;
  friend bool operator==(const IdleDecision&, const IdleDecision&) = default;
};

// A pass of the game's loop polls up to four times (ticker, fall clock, the
// step's clock, the key) and draws once, so polls that follow a change by
// fewer than this belong to a pass that made progress (a hard drop draws in
// every pass) and never sleep.
inline constexpr int PASS_POLLS = 8;
IdleDecision decideIdle(const IdleInputs& inputs);

// What a host saw at the last poll, so that it can tell what changed since.
class IdleWatch {
 public:
  // The count of the program's drawings into the frame, if it keeps one
  // (Host::attachFrameWrites): a frame not drawn into since the last poll is
  // not compared.
  void attachWrites(const std::uint32_t* writes) { writes_ = writes; }
  // The inputs of this poll that the watch knows: the quiet polls, the changes
  // since the last poll, the clock now and then. The host adds what is due.
  IdleInputs observe(const std::uint8_t* frame, const KeyBuffer& keys,
                     std::int64_t clockMicroseconds);
  // The decision for these inputs, remembered for the next poll.
  IdleDecision decide(const IdleInputs& inputs);

 private:
  std::array<std::uint8_t, FRAME_BYTES> frame_{};
  std::uint32_t keyChanges_ = 0;
  std::int64_t clockMicroseconds_ = 0;
  int quietPolls_ = 0;
  const std::uint32_t* writes_ = nullptr;
  std::optional<std::uint32_t> seenWrites_;  // the count at the last compare
};

}  // namespace platform

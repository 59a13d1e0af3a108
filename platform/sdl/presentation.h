// Where and how the 320x200 frame is drawn in a window: at 4:3, letterboxed,
// through an integer nearest-neighbour upscale and one smooth step.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

struct FrameLayout {
  int x = 0, y = 0, width = 0, height = 0;  // the 4:3 picture inside the output
  int scaleX = 1, scaleY = 1;               // integer upscale before the smooth step
  friend bool operator==(const FrameLayout&, const FrameLayout&) = default;
};

// The layout in an output of this many pixels; maxTexture limits the upscaled
// picture's sides (0: no limit).
FrameLayout layoutFrame(int outputWidth, int outputHeight, int maxTexture);

// The time of day in hundredths (0 ... 8639999) of a time given in microseconds
// since midnight, in whole system ticks as the PC's clock counts them.
std::int32_t hundredthsOfDay(std::int64_t microseconds);
// Microseconds from the given time of day to the next system tick.
std::int64_t microsecondsToNextTick(std::int64_t microseconds);

// Whether an idle poll may sleep. A pass of the game's loop polls a few times
// and draws once, so the polls that follow a change of the frame belong to a
// pass that made progress (a hard drop draws in every pass) and never sleep.
class IdleGate {
 public:
  static constexpr int PASS_POLLS = 8;
  void polled(bool frameChanged) {
    quietPolls_ = frameChanged ? 0 : std::min(quietPolls_ + 1, PASS_POLLS);
  }
  bool maySleep() const { return quietPolls_ == PASS_POLLS; }

 private:
  int quietPolls_ = PASS_POLLS;
};

}  // namespace platform

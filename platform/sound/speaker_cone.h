// The PC speaker as a listener hears it: timer channel 2 behind the gate, a
// band-limited square wave, a short fade where the gate opens and closes, the
// small cone's high-pass and low-pass. Its output swings from -1 to 1.
#pragma once

#include <cstdint>

#include "platform/pc_clock.h"

#include "platform/sound/band_limited.h"
#include "platform/sound/timer_channel.h"

namespace platform::sound {

inline constexpr std::int64_t SAMPLE_RATE_HZ = 48000;
class SpeakerCone {
 public:
  // The gate and the channel's count from time on, in timer periods. Times
  // never go back and never lie before the last rendered sample.
  void set(std::int64_t time, bool on, std::uint16_t divisor);
  // The next sample.
  double render();
  // Samples rendered so far.
  std::int64_t samples() const { return sample_; }
  // The gate is shut, the sound has died away and no edge is left to come:
  // every sample until the gate opens is restSample().
  bool resting() const;
  double restSample() const { return lowPass_; }
  // Renders count samples of rest at once: the same state as count calls of
  // render() while resting.
  void rest(std::int64_t count);

 private:
  // Feeds the channel's edges before time (in units of 1 / (TIMER_INPUT_HZ * SAMPLE_RATE_HZ) s).
  void takeEdgesBefore(std::int64_t units);

  static_assert(STEP_DELAY_SAMPLES < 64);
  TimerChannel channel_;
  BandLimitedSteps steps_;
  bool gate_ = false;
  std::uint64_t gateHistory_ = 0;
  double gain_ = 0.0;
  double lastInput_ = 0.0;
  double highPass_ = 0.0;
  double lowPass_ = 0.0;
  std::int64_t sample_ = 0;
};

}  // namespace platform::sound

// The speaker's sample stream with the music ticks inside it: one tick every
// 2048 timer periods, run in order between the samples, each at its exact place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sound/speaker_cone.h"

namespace platform::sound {

class SpeakerStream {
 public:
  explicit SpeakerStream(double volume = DEFAULT_VOLUME) : cone_(volume) {}

  // Renders count samples. Before each sample, onTick() runs for every music
  // tick that falls before it; setSpeaker() from inside onTick() takes effect at
  // that tick's time.
  template <typename OnTick>
  void render(float* out, std::size_t count, OnTick&& onTick) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t sampleUnits = cone_.samples() * TIMER_INPUT_HZ;
      while (nextTick_ * MUSIC_TICK_PERIODS * SAMPLE_RATE < sampleUnits) {
        now_ = nextTick_ * MUSIC_TICK_PERIODS;
        ++nextTick_;
        onTick();
      }
      out[i] = cone_.render();
    }
    now_ = cone_.samples() * TIMER_INPUT_HZ / SAMPLE_RATE;
  }

  // The gate and the count, at the current tick or, between renders, at the
  // next sample.
  void setSpeaker(bool on, std::uint16_t divisor) { cone_.set(now_, on, divisor); }

  // Music ticks run so far.
  std::int64_t ticks() const { return nextTick_ - 1; }

 private:
  SpeakerCone cone_;
  // Tick 0 falls at time 0, before any sample: the first tick is tick 1.
  std::int64_t nextTick_ = 1;
  std::int64_t now_ = 0;
};

}  // namespace platform::sound

// The speaker's sample stream with the music ticks inside it: one tick every
// 2048 timer periods, run in order between the samples, each at its exact place.
// The listener's volume and a pause of the music timer apply here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/sound/gain.h"
#include "platform/sound/speaker_cone.h"

namespace platform::sound {

class SpeakerStream {
 public:
  explicit SpeakerStream(double gain = volumeGain(DEFAULT_VOLUME)) : level_(gain), gain_(gain) {}

  // Renders count samples. Before each sample, onTick() runs for every music
  // tick that falls before it; setSpeaker() from inside onTick() takes effect at
  // that tick's time. While paused no tick runs and the sound fades out; the
  // ticks go on from where they stopped when the pause ends.
  template <typename OnTick>
  void render(float* out, std::size_t count, OnTick&& onTick) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!paused_) {
        const std::int64_t runUnits = (cone_.samples() - pausedSamples_) * TIMER_INPUT_HZ;
        while (nextTick_ * MUSIC_TICK_PERIODS * SAMPLE_RATE_HZ < runUnits) {
          // The tick's time on the cone's clock, which went on through pauses.
          now_ = (nextTick_ * MUSIC_TICK_PERIODS * SAMPLE_RATE_HZ +
                  pausedSamples_ * TIMER_INPUT_HZ + SAMPLE_RATE_HZ - 1) /
                 SAMPLE_RATE_HZ;
          ++nextTick_;
          onTick();
        }
      } else {
        ++pausedSamples_;
      }
      out[i] = static_cast<float>(cone_.render() * gain_.next());
    }
    now_ = cone_.samples() * TIMER_INPUT_HZ / SAMPLE_RATE_HZ;
  }

  // Renders count samples at once when nothing sounds and no glide is under
  // way, for a caller whose onTick() would do nothing: the same samples (the
  // silence the cone has come to) and the same clocks as render(). False, and nothing rendered,
  // when something sounds.
  bool renderRest(float* out, std::size_t count) {
    if (count == 0 || !cone_.resting() || !gain_.settled()) return false;
    const auto samples = static_cast<std::int64_t>(count);
    if (paused_) {
      pausedSamples_ += samples;
    } else {
      // The ticks that render() would run before the last of these samples.
      const std::int64_t runUnits =
          (cone_.samples() + samples - 1 - pausedSamples_) * TIMER_INPUT_HZ;
      while (nextTick_ * MUSIC_TICK_PERIODS * SAMPLE_RATE_HZ < runUnits) ++nextTick_;
    }
    std::fill(out, out + count, static_cast<float>(cone_.restSample() * gain_.next()));
    cone_.rest(samples);
    now_ = cone_.samples() * TIMER_INPUT_HZ / SAMPLE_RATE_HZ;
    return true;
  }

  // The gate and the count, at the current tick or, between renders, at the
  // next sample.
  void setSpeaker(bool on, std::uint16_t divisor) { cone_.set(now_, on, divisor); }

  // The amplitude of the cone's full swing (see volumeGain), muted or not.
  void setLevel(double gain, bool muted) {
    level_ = muted ? 0.0 : gain;
    gain_.setTarget(paused_ ? 0.0 : level_);
  }
  void setPaused(bool paused) {
    paused_ = paused;
    gain_.setTarget(paused_ ? 0.0 : level_);
  }

  // Paused, and the sound has faded out: every sample is silence and no tick
  // runs until the pause ends, however many are rendered.
  bool pausedSilent() const { return paused_ && gain_.settled() && gain_.target() == 0.0; }

  // Music ticks run so far.
  std::int64_t ticks() const { return nextTick_ - 1; }

 private:
  SpeakerCone cone_;
  double level_;
  SmoothGain gain_;
  bool paused_ = false;
  std::int64_t pausedSamples_ = 0;  // samples rendered while paused
  // Tick 0 falls at time 0, before any sample: the first tick is tick 1.
  std::int64_t nextTick_ = 1;
  std::int64_t now_ = 0;
};

}  // namespace platform::sound

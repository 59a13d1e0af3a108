// The listener's volume, applied after the cone's filters. Every change of the
// gain, a mute or a pause included, glides over a few milliseconds, so that it
// never clicks.
#pragma once

#include <algorithm>

namespace platform::sound {

inline constexpr int MAX_VOLUME = 100;
// About -18 dBFS at the peaks of the tunes: comfortable on headphones at a
// desktop's usual output level.
inline constexpr int DEFAULT_VOLUME = 40;
// One press of a volume key.
inline constexpr int VOLUME_STEP = 10;

// The amplitude of the cone's full swing at a volume of 0 ... MAX_VOLUME: the
// square of its share of the top, so that the steps sound about even; the top,
// half of full scale, leaves room for the cone's overshoot.
constexpr double volumeGain(int volume) {
  const double share = std::clamp(volume, 0, MAX_VOLUME) / static_cast<double>(MAX_VOLUME);
  return 0.5 * share * share;
}

// A gain that moves to its target at a fixed rate: the whole range from
// silence to the top in 5 ms (240 samples at 48 kHz).
class SmoothGain {
 public:
  static constexpr double STEP_PER_SAMPLE = volumeGain(MAX_VOLUME) / 240.0;

  explicit SmoothGain(double gain) : current_(gain), target_(gain) {}
  void setTarget(double target) { target_ = target; }
  double target() const { return target_; }
  // No glide under way: each next gain is the target.
  bool settled() const { return current_ == target_; }
  // The gain for the next sample.
  double next() {
    current_ = current_ < target_ ? std::min(target_, current_ + STEP_PER_SAMPLE)
                                  : std::max(target_, current_ - STEP_PER_SAMPLE);
    return current_;
  }

 private:
  double current_;
  double target_;
};

}  // namespace platform::sound

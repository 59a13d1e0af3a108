// Steps placed at exact sub-sample times and band-limited below the Nyquist
// frequency, so that a square wave of any period comes out without aliasing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform::sound {

inline constexpr int STEP_TAPS = 32;
inline constexpr int STEP_PHASES = 128;
// The output runs this many samples behind the steps, so that each step's
// ringing before its time fits in.
inline constexpr int STEP_DELAY_SAMPLES = STEP_TAPS / 2;

class BandLimitedSteps {
 public:
  // A step of delta at offset samples (0 <= offset < 1) after the sample
  // before the next one.
  void addStep(double offset, double delta);
  // The next sample of the sum of all steps so far.
  double next();
  // No step is still coming out: each next sample is the level itself.
  bool settled() const;
  double level() const { return level_; }
  // Moves on count samples while settled.
  void skip(std::int64_t count) {
    index_ = (index_ + static_cast<std::size_t>(count)) & (RING - 1);
  }

 private:
  static constexpr std::size_t RING = 64;
  static_assert(RING >= STEP_TAPS && (RING & (RING - 1)) == 0);
  std::array<double, RING> pending_{};
  std::size_t index_ = 0;
  double level_ = 0.0;
};

}  // namespace platform::sound

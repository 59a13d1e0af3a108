#include "platform/sound/band_limited.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::sound {

namespace {

// Passes up to about 18.5 kHz of the 24 kHz band; the Kaiser window keeps the
// stop band some 75 dB down, so the harmonics that would fold back stay unheard.
constexpr double CUTOFF = 18500.0 / 48000.0;
constexpr double KAISER_BETA = 7.5;

double besselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// The band-limited impulse, for each phase of a step between two samples; each
// row sums to 1 so that every step lands at exactly its size.
struct ImpulseTable {
  std::array<std::array<double, STEP_TAPS>, STEP_PHASES + 1> rows{};

  ImpulseTable() {
    const double half = STEP_TAPS / 2.0;
    for (int p = 0; p <= STEP_PHASES; ++p) {
      const double fraction = static_cast<double>(p) / STEP_PHASES;
      double sum = 0.0;
      for (int k = 0; k < STEP_TAPS; ++k) {
        const double x = k + 1 - fraction - half;
        const double arg = 2.0 * CUTOFF * x;
        const double sinc =
            x == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
        const double r = x / half;
        const double window =
            std::abs(r) >= 1.0 ? 0.0 : besselI0(KAISER_BETA * std::sqrt(1.0 - r * r));
        rows[p][k] = 2.0 * CUTOFF * sinc * window / besselI0(KAISER_BETA);
        sum += rows[p][k];
      }
      for (double& v : rows[p]) v /= sum;
    }
  }
};

const ImpulseTable& impulses() {
  static const ImpulseTable table;
  return table;
}

}  // namespace

void BandLimitedSteps::addStep(double offset, double delta) {
  const double position = std::clamp(offset, 0.0, 1.0) * STEP_PHASES;
  const int phase = std::min(static_cast<int>(position), STEP_PHASES - 1);
  const double blend = position - phase;
  const auto& before = impulses().rows[phase];
  const auto& after = impulses().rows[phase + 1];
  for (int k = 0; k < STEP_TAPS; ++k) {
    pending_[(index_ + k) & (RING - 1)] += delta * (before[k] + blend * (after[k] - before[k]));
  }
}

double BandLimitedSteps::next() {
  level_ += pending_[index_];
  pending_[index_] = 0.0;
  index_ = (index_ + 1) & (RING - 1);
  return level_;
}

bool BandLimitedSteps::settled() const {
  for (double pending : pending_) {
    if (pending != 0.0) return false;
  }
  return true;
}

}  // namespace platform::sound

#include "platform/sound/speaker_cone.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace platform::sound {

namespace {

// 2 ms: long enough to take the click out of a gate change, short against a note.
constexpr double FADE_STEP = 1.0 / 96.0;
// The cone passes nothing much below 100 Hz (and no DC) and rolls off gently above.
const double HIGH_PASS_POLE = std::exp(-2.0 * std::numbers::pi * 100.0 / SAMPLE_RATE_HZ);
const double LOW_PASS_COEFFICIENT =
    1.0 - std::exp(-2.0 * std::numbers::pi * 9000.0 / SAMPLE_RATE_HZ);

}  // namespace

void SpeakerCone::takeEdgesBefore(std::int64_t units) {
  const std::int64_t previousSample = (sample_ - 1) * TIMER_INPUT_HZ;
  while (channel_.running() && channel_.nextEdge() * SAMPLE_RATE_HZ < units) {
    const double offset =
        static_cast<double>(channel_.nextEdge() * SAMPLE_RATE_HZ - previousSample) / TIMER_INPUT_HZ;
    const bool wasHigh = channel_.high();
    const bool high = channel_.takeEdge();
    if (high != wasHigh) steps_.addStep(offset, high ? 2.0 : -2.0);
  }
}

void SpeakerCone::set(std::int64_t time, bool on, std::uint16_t divisor) {
  takeEdgesBefore(time * SAMPLE_RATE_HZ);
  if (!on) {
    gate_ = false;
  } else if (gate_) {
    channel_.setDivisor(divisor);
  } else {
    gate_ = true;
    channel_.start(time, divisor);
  }
}

double SpeakerCone::render() {
  takeEdgesBefore(sample_ * TIMER_INPUT_HZ);
  ++sample_;
  const double wave = steps_.next() - 1.0;
  // The gate as it was when the wave now coming out was made.
  gateHistory_ = gateHistory_ << 1 | (gate_ ? 1U : 0U);
  if ((gateHistory_ >> STEP_DELAY_SAMPLES) & 1U) {
    gain_ = std::min(1.0, gain_ + FADE_STEP);
  } else {
    gain_ = std::max(0.0, gain_ - FADE_STEP);
    // Faded out: the channel can rest until the gate opens again.
    if (gain_ == 0.0 && !gate_) channel_.halt();
  }
  const double input = gain_ * wave;
  highPass_ = HIGH_PASS_POLE * (highPass_ + input - lastInput_);
  lastInput_ = input;
  lowPass_ += LOW_PASS_COEFFICIENT * (highPass_ - lowPass_);
  return lowPass_;
}

bool SpeakerCone::resting() const {
  if (gate_ || channel_.running() || gateHistory_ != 0 || gain_ != 0.0 || !steps_.settled()) {
    return false;
  }
  // The filters die away into a value that no further sample changes (the
  // smallest numbers round to themselves): from then on all is the same.
  const double input = gain_ * (steps_.level() - 1.0);
  const double highPass = HIGH_PASS_POLE * (highPass_ + input - lastInput_);
  const double lowPass = lowPass_ + LOW_PASS_COEFFICIENT * (highPass - lowPass_);
  const auto same = [](double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  };
  return same(input, lastInput_) && same(highPass, highPass_) && same(lowPass, lowPass_);
}

void SpeakerCone::rest(std::int64_t count) {
  steps_.skip(count);
  sample_ += count;
}

}  // namespace platform::sound

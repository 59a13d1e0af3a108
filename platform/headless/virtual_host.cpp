/*
 * Keeps the virtual clock and runs the music ticks along it. poll, idle and holdFrame all move
 * time through advance, which calls the tick handler at each tick's own time and timeMoved once at
 * the end. The time of day is derived from the elapsed time and never from the machine's clock.
 */
#include "platform/headless/virtual_host.h"

#include <cmath>
#include <cstring>

#include "platform/idle_policy.h"

namespace platform {

// The remainder matters when rounding reaches midnight: 86399.999 seconds round to 8640000
// hundredths, which become 0.
VirtualHost::VirtualHost(double startSeconds)
    : startHundredths_(static_cast<std::int32_t>(std::lround(startSeconds * 100.0)) %
                       HUNDREDTHS_PER_DAY) {}

void VirtualHost::attachFrame(const std::uint8_t* pixels, const Palette* palette) {
  pixels_ = pixels;
  palette_ = palette;
}

void VirtualHost::poll() {
  advance(VIRTUAL_STEP_MICROSECONDS);
}

void VirtualHost::idle() {
  // Virtual time counts its system ticks from 0.
  IdleInputs inputs = idleWatch_.observe(pixels_, keys_, elapsed_);
  inputs.musicTimerRunning = musicTimerRunning();
  if (const auto input = nextInputMicroseconds()) inputs.microsecondsToInput = *input - elapsed_;
  const IdleDecision decision = idleWatch_.decide(inputs);
  std::int64_t wake = elapsed_ + decision.sleepMicroseconds;
  if (decision.untilMusicTick) wake = std::min(wake, microsecondsOfMusicTick(nextTick_));
  // The next poll is the first that reaches the wake time.
  const std::int64_t steps =
      (wake - elapsed_ + VIRTUAL_STEP_MICROSECONDS - 1) / VIRTUAL_STEP_MICROSECONDS;
  // Leaves the last step to the next poll. A wake 5500 microseconds ahead makes 6 steps: 5000 pass
  // here, and the poll reaches 6000.
  if (steps > 1) advance((steps - 1) * VIRTUAL_STEP_MICROSECONDS);
}

void VirtualHost::holdFrame() {
  advance(DISPLAY_FRAME_MICROSECONDS);
}

std::int32_t VirtualHost::clockHundredths() {
  return hundredthsInDay(startHundredths_ + hundredthsOfSystemTicks(systemTicksIn(elapsed_)));
}

void VirtualHost::writeOutput(std::string_view bytes) {
  output_.append(bytes);
}

void VirtualHost::setSpeaker(bool on, std::uint16_t divisor) {
  speakerOn_ = on;
  speakerDivisor_ = divisor;
}

void VirtualHost::advance(std::int64_t microseconds) {
  const std::int64_t end = elapsed_ + microseconds;
  for (std::int64_t tick = microsecondsOfMusicTick(nextTick_); tick <= end;
       tick = microsecondsOfMusicTick(nextTick_)) {
    // The handler sees the time of its own tick, not the end of the advance. Ticks are counted
    // without a handler too, so a timer started later does not catch up on old ones.
    elapsed_ = tick;
    ++nextTick_;
    if (handler_ != nullptr) {
      ++handledTicks_;
      handler_();
    }
  }
  elapsed_ = end;
  timeMoved();
}

void VirtualHost::lineEntry(bool waiting) {
  lineEntryWaiting_ = waiting;
  if (waiting && comforts_.freshName) keys_.clear();
}

}  // namespace platform

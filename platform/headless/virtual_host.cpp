#include "platform/headless/virtual_host.h"

#include <cmath>

namespace platform {

namespace {
// Music tick n falls at n * 2048 / 1193182 s; kept in integers so that long runs
// do not drift.
constexpr std::int64_t TICK_NUMERATOR = 2048LL * 1000000;
constexpr std::int64_t TICK_DENOMINATOR = 1193182;
constexpr std::int64_t SYSTEM_TICK_NUMERATOR = 65536LL * 1000000;
}  // namespace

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

void VirtualHost::holdFrame() {
  advance(VIRTUAL_FRAME_MICROSECONDS);
}

std::int32_t VirtualHost::clockHundredths() {
  const std::int64_t systemTicks = elapsed_ * TICK_DENOMINATOR / SYSTEM_TICK_NUMERATOR;
  const std::int64_t hundredths = systemTicks * SYSTEM_TICK_NUMERATOR / TICK_DENOMINATOR / 10000;
  return static_cast<std::int32_t>((startHundredths_ + hundredths) % HUNDREDTHS_PER_DAY);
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
  while (nextTick_ * TICK_NUMERATOR <= end * TICK_DENOMINATOR) {
    elapsed_ = nextTick_ * TICK_NUMERATOR / TICK_DENOMINATOR;
    ++nextTick_;
    if (handler_ != nullptr) {
      ++handledTicks_;
      handler_();
    }
  }
  elapsed_ = end;
  timeMoved();
}

}  // namespace platform

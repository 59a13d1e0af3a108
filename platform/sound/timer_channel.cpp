#include "platform/sound/timer_channel.h"

namespace platform::sound {

namespace {
// A count of 0 is the largest, 65536, as the timer counts.
std::int64_t countOf(std::uint16_t divisor) {
  return divisor == 0 ? 65536 : divisor;
}
}  // namespace

void TimerChannel::start(std::int64_t time, std::uint16_t divisor) {
  running_ = true;
  pending_ = divisor;
  nextEdge_ = time;
  nextHigh_ = true;
}

bool TimerChannel::takeEdge() {
  high_ = nextHigh_;
  const std::int64_t count = countOf(pending_);
  nextEdge_ += high_ ? (count + 1) / 2 : count / 2;
  nextHigh_ = !high_;
  return high_;
}

}  // namespace platform::sound

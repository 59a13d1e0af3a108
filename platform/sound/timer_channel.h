// Timer channel 2 in mode 3 as the speaker hears it: a square wave that is
// high for ceil(d / 2) and low for floor(d / 2) periods of the timer input.
// Times are counts of timer input periods.
#pragma once

#include <cstdint>

namespace platform::sound {

class TimerChannel {
 public:
  // The gate opens at time with a fresh count: the output goes high there.
  void start(std::int64_t time, std::uint16_t divisor);
  // A new count while running takes effect at the end of the current half-period.
  void setDivisor(std::uint16_t divisor) { pending_ = divisor; }
  // The gate closes: no more edges; the output holds its level.
  void halt() { running_ = false; }

  bool running() const { return running_; }
  bool high() const { return high_; }
  // The time of the next change of level (or of the forced high of a start).
  std::int64_t nextEdge() const { return nextEdge_; }
  // Moves past the next edge; returns the level after it.
  bool takeEdge();

 private:
  bool running_ = false;
  bool high_ = false;
  bool nextHigh_ = false;
  std::int64_t nextEdge_ = 0;
  std::uint16_t pending_ = 0;
};

}  // namespace platform::sound

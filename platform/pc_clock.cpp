/*
 * Converts between microseconds, timer ticks and hundredths in integers, multiplying before it
 * divides. Elapsed ticks and hundredths round down, moments of ticks round up.
 */
#include "platform/pc_clock.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::int64_t MICROSECONDS_PER_SECOND = 1000000;
constexpr std::int64_t MICROSECONDS_PER_HUNDREDTH = 10000;
// One system tick is SYSTEM_TICK_UNITS / TIMER_INPUT_HZ microseconds.
constexpr std::int64_t SYSTEM_TICK_UNITS = SYSTEM_TICK_PERIODS * MICROSECONDS_PER_SECOND;
constexpr std::int64_t MUSIC_TICK_UNITS = MUSIC_TICK_PERIODS * MICROSECONDS_PER_SECOND;
}  // namespace

std::int64_t systemTicksIn(std::int64_t microseconds) {
  return microseconds * TIMER_INPUT_HZ / SYSTEM_TICK_UNITS;
}

std::int64_t hundredthsOfSystemTicks(std::int64_t ticks) {
  return ticks * SYSTEM_TICK_UNITS / TIMER_INPUT_HZ / MICROSECONDS_PER_HUNDREDTH;
}

std::int32_t hundredthsOfDay(std::int64_t microseconds) {
  const std::int64_t hundredths = hundredthsOfSystemTicks(systemTicksIn(microseconds));
  // A time of a whole day or more stays at the last hundredth, 8639999.
  return static_cast<std::int32_t>(std::min<std::int64_t>(hundredths, HUNDREDTHS_PER_DAY - 1));
}

std::int64_t microsecondsToNextTick(std::int64_t microseconds) {
  const std::int64_t next = systemTicksIn(microseconds) + 1;
  // Rounded up so that the tick has come once the wait is over: from 0 it is 54926, for a tick at
  // about 54925.4.
  return (next * SYSTEM_TICK_UNITS + TIMER_INPUT_HZ - 1) / TIMER_INPUT_HZ - microseconds;
}

std::int64_t microsecondsOfMusicTick(std::int64_t tick) {
  // Tick 1 falls at about 1716.4 and gives 1717.
  return (tick * MUSIC_TICK_UNITS + TIMER_INPUT_HZ - 1) / TIMER_INPUT_HZ;
}

}  // namespace platform

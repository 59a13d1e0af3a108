// The PC's two clocks, both counted from the timer input (TIMER_INPUT_HZ): the
// system tick of the time of day (65 536 periods, about 18.2 Hz) and the music
// tick of the music timer (2048 periods, about 1.716 ms). Kept in integers so
// that long runs do not drift.
#pragma once

#include <cstdint>

namespace platform {

// The timer input as the hardware runs it: every clock, tick and tone of the
// program's PC.
inline constexpr std::int64_t TIMER_INPUT_HZ = 1193182;
inline constexpr std::int64_t SYSTEM_TICK_PERIODS = 65536;
inline constexpr std::int64_t MUSIC_TICK_PERIODS = 2048;
inline constexpr double MUSIC_TICK_SECONDS =
    static_cast<double>(MUSIC_TICK_PERIODS) / static_cast<double>(TIMER_INPUT_HZ);
// The time of day starts again from 0 at midnight.
inline constexpr std::int32_t SECONDS_PER_DAY = 86400;
inline constexpr std::int32_t HUNDREDTHS_PER_DAY = SECONDS_PER_DAY * 100;

// A count of hundredths as a time of day (0 ... 8639999): what is left of it
// after whole days, taken forwards for a count below zero.
constexpr std::int32_t hundredthsInDay(std::int64_t hundredths) {
  return static_cast<std::int32_t>((hundredths % HUNDREDTHS_PER_DAY + HUNDREDTHS_PER_DAY) %
                                   HUNDREDTHS_PER_DAY);
}
// The hundredths from one reading of the time of day to a later one, less
// than a day later: a later reading below the earlier one is past midnight.
constexpr std::int32_t hundredthsBetween(std::int32_t earlier, std::int32_t later) {
  return hundredthsInDay(std::int64_t{later} - earlier);
}

// Whole system ticks in this many microseconds.
std::int64_t systemTicksIn(std::int64_t microseconds);
// The hundredths of a second that this many system ticks last, rounded down.
std::int64_t hundredthsOfSystemTicks(std::int64_t ticks);

// The time of day in hundredths (0 ... 8639999) of a time given in microseconds
// since midnight, in whole system ticks as the PC's clock counts them.
std::int32_t hundredthsOfDay(std::int64_t microseconds);
// Microseconds from the given time (counted from a system tick) to the next
// system tick.
std::int64_t microsecondsToNextTick(std::int64_t microseconds);

// The moment of music tick n (counted from the start of the timer), in
// microseconds rounded up: the first whole microsecond at or after the tick.
std::int64_t microsecondsOfMusicTick(std::int64_t tick);

}  // namespace platform

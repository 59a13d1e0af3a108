// The speaker of a window run without a sound device: its music ticks come from
// the monotonic clock at the music tick's pace, counted from each start, and
// stand still while the program is paused.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/sdl/speaker.h"

namespace {

using Clock = std::chrono::steady_clock;

platform::ToneDevice* device = nullptr;
std::atomic<int> ticksLeft{0};

// Stops the timer from inside the handler, as the player does when its queue runs dry.
void countDown() {
  if (--ticksLeft == 0) device->stopMusicTimer();
}

// Seconds from the start of the timer until the handler has run ticks times.
double secondsForTicks(int ticks) {
  ticksLeft = ticks;
  const Clock::time_point start = Clock::now();
  device->lock();
  device->startMusicTimer(countDown);
  device->unlock();
  while (ticksLeft > 0) device->waitForTick();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(SilentSpeaker, TicksKeepTheirPaceFromEveryStart) {
  const std::unique_ptr<platform::Speaker> speaker = platform::openSilentSpeaker();
  device = speaker.get();
  // At once after opening, and again after the handler stopped the timer and
  // some time has passed: no tick comes early, none is made up for the pause.
  constexpr int TICKS = 58;
  EXPECT_GE(secondsForTicks(TICKS), TICKS * platform::MUSIC_TICK_SECONDS);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(secondsForTicks(TICKS), TICKS * platform::MUSIC_TICK_SECONDS);
  device = nullptr;
}

std::atomic<int> ticksSeen{0};
void count() {
  ++ticksSeen;
}

// Waits, up to a generous limit for a loaded machine, until the handler has run
// more than seen times.
int ticksBeyond(int seen) {
  const Clock::time_point start = Clock::now();
  while (ticksSeen.load() <= seen && Clock::now() - start < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ticksSeen.load();
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

TEST(SilentSpeaker, APauseHoldsTheTicksAndMakesNoneUpAfterwards) {
  const std::unique_ptr<platform::Speaker> speaker = platform::openSilentSpeaker();
  const Clock::time_point started = Clock::now();
  speaker->lock();
  speaker->startMusicTimer(count);
  speaker->unlock();
  ASSERT_GT(ticksBeyond(0), 0);
  speaker->setPaused(true);
  const Clock::time_point paused = Clock::now();
  const int atPause = ticksSeen.load();
  // 200 ms would be 116 ticks.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ticksSeen.load(), atPause);
  const Clock::time_point resumed = Clock::now();
  speaker->setPaused(false);
  ASSERT_GT(ticksBeyond(atPause), atPause);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int total = ticksSeen.load();
  const Clock::time_point now = Clock::now();
  // Ticks never come early, so however late the tick thread runs, no more can
  // have come than fit in the time the timer ran: the pause is not made up.
  const double running = secondsBetween(started, paused) + secondsBetween(resumed, now);
  EXPECT_LE(total, running / platform::MUSIC_TICK_SECONDS + 1);
  speaker->lock();
  speaker->stopMusicTimer();
  speaker->unlock();
}

}  // namespace

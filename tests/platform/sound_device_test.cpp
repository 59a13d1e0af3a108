// The speaker of a window run without sound: its music ticks come from the
// monotonic clock at the music tick's pace, counted from each start.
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

TEST(MutedSpeaker, TicksKeepTheirPaceFromEveryStart) {
  const std::unique_ptr<platform::ToneDevice> speaker = platform::openSpeaker(true);
  device = speaker.get();
  // At once after opening, and again after the handler stopped the timer and
  // some time has passed: no tick comes early, none is made up for the pause.
  constexpr int TICKS = 58;
  EXPECT_GE(secondsForTicks(TICKS), TICKS * platform::MUSIC_TICK_SECONDS);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(secondsForTicks(TICKS), TICKS * platform::MUSIC_TICK_SECONDS);
  device = nullptr;
}

}  // namespace

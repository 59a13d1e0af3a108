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

TEST(SilentSpeaker, APauseHoldsTheTicksAndMakesNoneUpAfterwards) {
  const std::unique_ptr<platform::Speaker> speaker = platform::openSilentSpeaker();
  speaker->lock();
  speaker->startMusicTimer(count);
  speaker->unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  speaker->setPaused(true);
  const int atPause = ticksSeen.load();
  EXPECT_GT(atPause, 0);
  // 200 ms would be 116 ticks.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ticksSeen.load(), atPause);
  speaker->setPaused(false);
  const Clock::time_point resumed = Clock::now();
  // A loaded machine may keep the tick thread waiting; a hung one fails.
  while (ticksSeen.load() == atPause && Clock::now() - resumed < std::chrono::seconds(2)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int after = ticksSeen.load() - atPause;
  const double seconds = std::chrono::duration<double>(Clock::now() - resumed).count();
  // The ticks go on at their pace, not in a burst of the 116 for the time
  // paused; a tick thread that lagged under load may still owe a few that fell
  // due before the pause.
  EXPECT_GT(after, 0);
  EXPECT_LE(after, seconds / platform::MUSIC_TICK_SECONDS + 10);
  speaker->lock();
  speaker->stopMusicTimer();
  speaker->unlock();
}

}  // namespace

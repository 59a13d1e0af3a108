// The speaker of a window run without a sound device: its music ticks come from
// the monotonic clock at the music tick's pace, counted from each start, and
// stand still while the program is paused. And the speaker on SDL's dummy
// device, which goes away while silent and comes back for the next tune.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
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

// The threads of this process.
long threads() {
  return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                       std::filesystem::directory_iterator());
}

// Silence puts the device away with its thread; the next tune's timer opens
// it again, and its ticks come at their pace from their start.
TEST(DeviceSpeaker, ClosesInSilenceAndOpensForTheNextTimer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const long before = threads();
  const std::unique_ptr<platform::Speaker> speaker = platform::openSpeaker(40, false);
  unsetenv("SDL_AUDIODRIVER");
  device = speaker.get();
  const long open = threads();
  ASSERT_GT(open, before) << "no audio thread: no device opened";
  // The device's ticks come a buffer of 512 samples at a time, and a buffer
  // or two may be asked for at once.
  const double paced = 58 * platform::MUSIC_TICK_SECONDS - 2 * 512 / 48000.0;
  // A note of 58 ticks, then silence until the device has gone.
  speaker->lock();
  speaker->setSpeaker(true, 2711);
  speaker->unlock();
  EXPECT_GE(secondsForTicks(58), paced);
  speaker->lock();
  speaker->setSpeaker(false, 2711);
  speaker->unlock();
  const Clock::time_point silent = Clock::now();
  while (threads() == open && Clock::now() - silent < std::chrono::seconds(10)) {
    speaker->rest();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LT(threads(), open);
  // The sound dies away in about 1.2 s, then half a second of it is waited.
  EXPECT_GE(secondsBetween(silent, Clock::now()), 1.5);
  EXPECT_GE(secondsForTicks(58), paced);
  EXPECT_EQ(threads(), open);
  device = nullptr;
}

std::atomic<int> ticksRun{0};
void countUp() {
  ++ticksRun;
}

// A pause that has faded out puts the device away too, in the middle of a
// tune; its end opens it again, and the ticks go on from where they stood.
TEST(DeviceSpeaker, ClosesInAPauseAndOpensAsItEnds) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::unique_ptr<platform::Speaker> speaker = platform::openSpeaker(40, false);
  unsetenv("SDL_AUDIODRIVER");
  const long open = threads();
  ticksRun = 0;
  speaker->lock();
  speaker->setSpeaker(true, 2711);
  speaker->startMusicTimer(countUp);
  speaker->unlock();
  while (ticksRun < 3) speaker->waitForTick();
  speaker->setPaused(true);
  const int atPause = ticksRun;
  const Clock::time_point paused = Clock::now();
  while (threads() == open && Clock::now() - paused < std::chrono::seconds(10)) {
    speaker->rest();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_LT(threads(), open);
  // At most the tick of the buffer under way when the pause came.
  EXPECT_LE(ticksRun - atPause, 1);
  const int beforeEnd = ticksRun;
  speaker->setPaused(false);
  EXPECT_EQ(threads(), open);
  for (int i = 0; i < 5; ++i) speaker->waitForTick();
  EXPECT_GE(ticksRun - beforeEnd, 3);
  speaker->lock();
  speaker->stopMusicTimer();
  speaker->setSpeaker(false, 2711);
  speaker->unlock();
}

platform::ToneDevice* actingDevice = nullptr;
std::atomic<int> actingTicksLeft{0};
// Sets the speaker at every 25th tick, as the player takes a note, and stops
// the timer at the last; the ticks between only count down.
void noteEveryTwentyFifthTick() {
  const int left = --actingTicksLeft;
  if (left == 0) {
    actingDevice->stopMusicTimer();
  } else if (left % 25 == 0) {
    actingDevice->setSpeaker(true, left % 50 == 0 ? 2711 : 1355);
  }
}

// The wake-up of a sleeping program comes after the ticks that set the
// speaker or stopped the timer, and after no other: 100 ticks with a note at
// every 25th give four. The device renders some six ticks a buffer, so the
// buffers 43 ms apart that hold them are each told once.
TEST(SpeakerWake, ComesOnlyAfterTicksThatSetTheSpeakerOrStopTheTimer) {
  struct Case {
    const char* name;
    bool device;
  };
  for (const Case c : {Case{"the silent tick source", false}, Case{"SDL's dummy device", true}}) {
    SCOPED_TRACE(c.name);
    std::atomic<int> wakes{0};
    const auto woken = [&wakes] { ++wakes; };
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::unique_ptr<platform::Speaker> speaker =
        c.device ? platform::openSpeaker(40, false, woken) : platform::openSilentSpeaker(woken);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(speaker->silent(), !c.device);
    actingDevice = speaker.get();
    actingTicksLeft = 100;
    speaker->lock();
    speaker->setSpeaker(true, 2711);
    speaker->startMusicTimer(noteEveryTwentyFifthTick);
    speaker->unlock();
    while (speaker->musicTimerRunning()) speaker->waitForTick();
    // The last wake comes just after the timer stopped; none comes later.
    const Clock::time_point stopped = Clock::now();
    while (wakes < 4 && Clock::now() - stopped < std::chrono::seconds(5)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(actingTicksLeft.load(), 0);
    EXPECT_EQ(wakes.load(), 4);
    speaker->lock();
    speaker->setSpeaker(false, 2711);
    speaker->unlock();
    actingDevice = nullptr;
  }
}

}  // namespace

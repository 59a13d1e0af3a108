// The PC speaker and the music timer, as the music player sees them: timer
// channel 2 sets the pitch, a tick handler runs on every music tick while the
// music timer runs, and "interrupts off" is a lock.
#pragma once

#include <cstdint>

#include "platform/pc_clock.h"

namespace platform {

// A handler changes what the program reads at its polls (the notes queued,
// whether sound is active) only at a tick where it also sets the speaker or
// stops the timer, as taking a note or ending playback does: a host may wake
// a program that sleeps at its polls at those ticks alone. waitForTick still
// returns at every tick.
using TickHandler = void (*)();

// Tells a device whether a run of the handler set the speaker or stopped the
// timer: the device's setSpeaker and stopMusicTimer call changed(), which
// counts only inside a run.
class HandlerRun {
 public:
  // Runs the handler; true when it set the speaker or stopped the timer.
  bool run(TickHandler handler) {
    inside_ = true;
    acted_ = false;
    handler();
    inside_ = false;
    return acted_;
  }
  void changed() { acted_ = acted_ || inside_; }

 private:
  bool inside_ = false;
  bool acted_ = false;
};

class ToneDevice {
 public:
  virtual ~ToneDevice() = default;

  // Interrupts off / on: the tick handler never runs while the lock is held.
  // Not recursive. The tick handler itself runs with the lock held.
  virtual void lock() = 0;
  virtual void unlock() = 0;

  // Installs the handler and runs the music timer: the handler is called once
  // per music tick, the first at the next tick. Called with the lock held.
  virtual void startMusicTimer(TickHandler handler) = 0;
  // Removes the handler; the system rate comes back. Called with the lock held,
  // from the program or from inside the handler.
  virtual void stopMusicTimer() = 0;
  // Whether a handler is installed: the note queue may move at every tick.
  // Called without the lock.
  virtual bool musicTimerRunning() const = 0;

  // Timer channel 2 and the speaker gate (bits 0 and 1 of port 61h): while on,
  // the speaker plays a square wave of TIMER_INPUT_HZ / divisor Hz. Called with the
  // lock held (always so from inside the handler).
  virtual void setSpeaker(bool on, std::uint16_t divisor) = 0;

  // Blocks until the handler has run once more or about one display frame has
  // passed, whichever comes first; returns at once if the music timer is off.
  // Called without the lock. Headless runs advance time in Host::poll instead,
  // and return at once here.
  virtual void waitForTick() = 0;
};

}  // namespace platform

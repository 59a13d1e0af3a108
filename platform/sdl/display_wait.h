// The window's own sleep on X: a poll of the display's connection beside an
// eventfd that the audio thread writes at a music tick, so that a tick wakes
// the program without a round trip through the X server, and a wake-up that
// brings nothing asks SDL for nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>

namespace platform {

class DisplayWait {
 public:
  // The wait for this window, or none where the window is not on X (there
  // SDL's own wait stands).
  static std::unique_ptr<DisplayWait> open(SDL_Window* window);
  ~DisplayWait();
  DisplayWait(const DisplayWait&) = delete;
  DisplayWait& operator=(const DisplayWait&) = delete;

  enum class Woken { TIMEOUT, DISPLAY, TICK };
  // One sleep of up to this long. DISPLAY: the connection brought something,
  // for SDL_PumpEvents to take.
  Woken sleep(std::int64_t microseconds);
  // The connection holds something for SDL_PumpEvents to take: one read that
  // finds nothing, against the dozen of a pump.
  bool ready();
  // Ends the sleep as a tick; called on the audio thread.
  void wake();

 private:
  DisplayWait(void* display, int displayFd, int tickFd, int (*pending)(void*));

  void* display_;
  int displayFd_;
  int tickFd_;
  int (*pending_)(void*);  // Xlib's XPending
};

}  // namespace platform

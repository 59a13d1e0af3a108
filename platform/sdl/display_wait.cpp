#include "platform/sdl/display_wait.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <ctime>

namespace platform {

std::unique_ptr<DisplayWait> DisplayWait::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  // Xlib as SDL loaded it: where SDL has not, there is no X connection.
  void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (xlib == nullptr) return nullptr;
  void* pending = dlsym(xlib, "XPending");
  dlclose(xlib);  // SDL keeps it loaded while the window is open
  if (pending == nullptr) return nullptr;
  const int tickFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (tickFd < 0) return nullptr;
  Display* display = info.info.x11.display;
  return std::unique_ptr<DisplayWait>(new DisplayWait(display, ConnectionNumber(display), tickFd,
                                                      reinterpret_cast<int (*)(void*)>(pending)));
}

DisplayWait::DisplayWait(void* display, int displayFd, int tickFd, int (*pending)(void*))
    : display_(display), displayFd_(displayFd), tickFd_(tickFd), pending_(pending) {}

DisplayWait::~DisplayWait() {
  close(tickFd_);
}

DisplayWait::Woken DisplayWait::sleep(std::int64_t microseconds) {
  // Xlib may hold events read off the connection by another call (the
  // presentation's XSync): those wake no poll. XPending sends what is
  // buffered and takes them, or what the socket has.
  if (ready()) return Woken::DISPLAY;
  pollfd fds[2] = {{displayFd_, POLLIN, 0}, {tickFd_, POLLIN, 0}};
  const timespec timeout{static_cast<std::time_t>(microseconds / 1000000),
                         static_cast<long>(microseconds % 1000000 * 1000)};
  if (ppoll(fds, 2, &timeout, nullptr) <= 0) return Woken::TIMEOUT;
  if (fds[1].revents != 0) {
    // A tick that came after its sleep had ended leaves a count, which ends
    // the next sleep once, early: harmless, the program polls and sleeps again.
    eventfd_t ticks = 0;
    eventfd_read(tickFd_, &ticks);
  }
  if (fds[0].revents != 0) return Woken::DISPLAY;
  return fds[1].revents != 0 ? Woken::TICK : Woken::TIMEOUT;
}

bool DisplayWait::ready() {
  return pending_(display_) > 0;
}

void DisplayWait::wake() {
  eventfd_write(tickFd_, 1);
}

}  // namespace platform

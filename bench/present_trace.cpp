// Preloaded into the window program by bench/present_cpu.sh: notes the time of
// every presentation (the window surface's update or the renderer's present)
// and, at exit, writes to $KELMORAN_PRESENT_LOG one line per presentation: the
// CLOCK_REALTIME nanoseconds at its start. The preload and the log's name are
// taken out of the environment at load, so that a program that SDL starts
// (dbus-launch) neither traces nor overwrites the log when it exits.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// SDL's types, only ever passed on.
struct SDL_Window;
struct SDL_Rect;
struct SDL_Renderer;

namespace {

std::string takeVariable(const char* name) {
  const char* value = std::getenv(name);
  std::string taken = value != nullptr ? value : "";
  unsetenv(name);
  return taken;
}

struct Trace {
  std::mutex mutex;
  std::vector<std::int64_t> starts;
  std::string path = takeVariable("KELMORAN_PRESENT_LOG");
  Trace() { unsetenv("LD_PRELOAD"); }
  ~Trace() {
    if (path.empty()) return;
    if (std::FILE* file = std::fopen(path.c_str(), "w")) {
      for (const std::int64_t start : starts)
        std::fprintf(file, "%lld\n", static_cast<long long>(start));
      std::fclose(file);
    }
  }
  void note() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const std::lock_guard<std::mutex> guard(mutex);
    starts.push_back(now.tv_sec * 1000000000LL + now.tv_nsec);
  }
};

Trace trace;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real =
      next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  trace.note();
  return real(window, rects, count);
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = next<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  trace.note();
  real(renderer);
}

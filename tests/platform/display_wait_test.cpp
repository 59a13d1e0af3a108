// The window's own sleep on a real X server (a private Xvfb): what ends it,
// and the events that Xlib read off the connection before it began.
#include "platform/sdl/display_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using platform::DisplayWait;
using Woken = DisplayWait::Woken;
using Clock = std::chrono::steady_clock;

// Long enough that a sleep which ran its course is told from one that ended.
constexpr std::int64_t LONG_SLEEP_MICROSECONDS = 10000000;

// A private Xvfb, with SDL's video on it and one shown window, for the suite.
class DisplayWaitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    server_ = fork();
    if (server_ == 0) {
      close(channel[0]);
      const std::string fd = std::to_string(channel[1]);
      // It tries display numbers that are taken, and says so.
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(channel[1]);
    std::string display;
    char c = 0;
    while (read(channel[0], &c, 1) == 1 && c != '\n') display += c;
    close(channel[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("wait", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
  }
  static void TearDownTestSuite() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
  }

  void SetUp() override {
    ASSERT_NE(window_, nullptr);
    // What came of the window's mapping and the cases before is SDL's.
    syncDisplay();
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    wait_ = DisplayWait::open(window_);
    ASSERT_NE(wait_, nullptr);
  }

  // Moves the pointer within the window: the server answers with an event.
  static void provokeEvent() {
    static int x = 10;
    x = x == 10 ? 20 : 10;
    SDL_WarpMouseInWindow(window_, x, x);
  }

  // A round trip to the server through Xlib itself, which reads what events
  // have come on the way into Xlib's queue, as the presentation's XSync does.
  static void syncDisplay() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(xlib, nullptr);
    const auto sync = reinterpret_cast<int (*)(void*, int)>(dlsym(xlib, "XSync"));
    dlclose(xlib);
    ASSERT_NE(sync, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
    sync(info.info.x11.display, 0);
  }

  // The sleep's end and how long it took.
  std::pair<Woken, Clock::duration> timedSleep(std::int64_t microseconds) {
    const Clock::time_point start = Clock::now();
    const Woken woken = wait_->sleep(microseconds);
    return {woken, Clock::now() - start};
  }

  static pid_t server_;
  static SDL_Window* window_;
  std::unique_ptr<DisplayWait> wait_;
};

pid_t DisplayWaitTest::server_ = 0;
SDL_Window* DisplayWaitTest::window_ = nullptr;

TEST_F(DisplayWaitTest, RunsItsCourseWhenNothingComes) {
  const auto [woken, took] = timedSleep(30000);
  EXPECT_EQ(woken, Woken::TIMEOUT);
  EXPECT_GE(took, std::chrono::microseconds(30000));
}

TEST_F(DisplayWaitTest, ATickFromAnotherThreadEndsIt) {
  std::thread ticker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    wait_->wake();
  });
  const auto [woken, took] = timedSleep(LONG_SLEEP_MICROSECONDS);
  ticker.join();
  EXPECT_EQ(woken, Woken::TICK);
  EXPECT_LT(took, std::chrono::microseconds(LONG_SLEEP_MICROSECONDS));
  // The tick is taken: the next sleep waits again.
  EXPECT_EQ(timedSleep(20000).first, Woken::TIMEOUT);
}

// The pointer moved by another client while the sleep runs: the server's
// event comes on the connection.
TEST_F(DisplayWaitTest, AnEventOfTheServerEndsIt) {
  const pid_t mover = fork();
  if (mover == 0) {
    usleep(50000);
    execlp("xdotool", "xdotool", "mousemove", "30", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(mover, 0);
  const auto [woken, took] = timedSleep(LONG_SLEEP_MICROSECONDS);
  int status = 0;
  waitpid(mover, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool failed";
  EXPECT_EQ(woken, Woken::DISPLAY);
  EXPECT_LT(took, std::chrono::microseconds(LONG_SLEEP_MICROSECONDS));
  SDL_PumpEvents();
  SDL_Event event;
  EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 1);
}

// Xlib has read the event off the socket already, so the connection is not
// readable: only a look into Xlib's queue sees it, and SDL takes it.
TEST_F(DisplayWaitTest, AnEventReadBeforeTheSleepEndsItAtOnce) {
  provokeEvent();
  syncDisplay();
  EXPECT_TRUE(wait_->ready());
  const auto [woken, took] = timedSleep(LONG_SLEEP_MICROSECONDS);
  EXPECT_EQ(woken, Woken::DISPLAY);
  EXPECT_LT(took, std::chrono::microseconds(LONG_SLEEP_MICROSECONDS));
  SDL_PumpEvents();
  SDL_Event event;
  EXPECT_EQ(SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 1);
  EXPECT_FALSE(wait_->ready());
}

}  // namespace

#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <time.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "pc/utf8.h"
#include "platform/console_output.h"
#include "platform/idle_policy.h"
#include "platform/keymap.h"
#include "platform/png_writer.h"
#include "platform/screenshot.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/speaker.h"
#include "platform/stop_signals.h"
#include "platform/typematic.h"

namespace platform {

namespace {

// The local time of day in microseconds since midnight.
std::int64_t localMicroseconds() {
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  tm local{};
  localtime_r(&time.tv_sec, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000000LL +
         time.tv_nsec / 1000;
}

PresentPath presentPath(Renderer renderer) {
  if (renderer == Renderer::AUTO) {
    const char* driver = SDL_GetCurrentVideoDriver();
    renderer =
        driver != nullptr && std::strcmp(driver, "x11") == 0 ? Renderer::SURFACE : Renderer::GPU;
  }
  return renderer == Renderer::SURFACE ? PresentPath::SURFACE : PresentPath::RENDERER;
}

// The window's centre lies on one of the displays, so that a place saved on
// a display that has since gone is not taken.
bool onSomeDisplay(const WindowPlace& place) {
  const SDL_Point centre{place.x + place.width / 2, place.y + place.height / 2};
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&centre, &bounds)) {
      return true;
    }
  }
  return false;
}

Failure sdlFailure(const char* what) {
  return failureOf(std::string(what) + ": " + SDL_GetError());
}

// How long a notice stays in the title bar.
constexpr std::int64_t NOTICE_MICROSECONDS = 3000000;

class SdlHost final : public Host {
 public:
  ~SdlHost() override;
  // Opens the window, the presenter and the speaker.
  Result<void> open(const SdlHostOptions& options);

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override;
  void poll() override;
  void idle() override;
  void holdFrame() override;
  std::int32_t clockHundredths() override;
  KeyBuffer& keys() override { return keys_; }
  bool quitRequested() override { return closed_ || stopSignalled(); }
  void writeOutput(std::string_view bytes) override { writeStandardOutput(bytes); }
  bool consoleRedirected() override { return standardStreamsRedirected(); }
  ToneDevice& tones() override { return *speaker_; }
  void restoreDisplay() override;
  int refreshHz() override { return refreshHz_; }

 private:
  void handle(const SDL_Event& event);
  void handleKeyDown(const SDL_KeyboardEvent& key);
  void handleWindowEvent(const SDL_Event& event);
  bool paused() const { return keyPaused_ || focusPaused_; }
  // Halts the program, with the music timer and the speaker, until the pause ends.
  void holdPaused();
  void changeVolume(int step);
  void takeScreenshot();
  // A line in the title bar for a moment.
  void notify(std::string text);
  void updateTitle();
  void setIcon(const std::string& file);
  void handleEvents();
  void repeatKey();
  void toggleFullscreen();
  bool frameChanged() const {
    return pixels_ != nullptr && presenter_ && presenter_->changed(pixels_);
  }
  void presentIfDue();
  // Shows what changed and sets when the next presentation is due.
  void present();
  // Handles events until the deadline (SDL performance counter), or only until
  // the first event.
  void waitUntil(Uint64 deadline, bool untilEvent);
  Uint64 now() const { return SDL_GetPerformanceCounter(); }
  Uint64 counts(std::int64_t microseconds) const {
    return static_cast<Uint64>(microseconds) * SDL_GetPerformanceFrequency() / 1000000;
  }
  // Microseconds from now to a time of the performance counter (0 if past).
  std::int64_t microsecondsUntil(Uint64 time) const {
    const Uint64 current = now();
    return time <= current ? 0
                           : static_cast<std::int64_t>((time - current) * 1000000 /
                                                       SDL_GetPerformanceFrequency());
  }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;

  const std::uint8_t* pixels_ = nullptr;
  const Palette* palette_ = nullptr;
  int refreshHz_ = 60;
  Uint64 framePeriod_ = 0;
  Uint64 nextFrame_ = 0;  // one display period after the last presentation was pushed

  IdleWatch idleWatch_;
  // The audio thread wakes a sleep that waits for the next music tick.
  Uint32 tickEvent_ = 0;
  std::atomic<bool> wakeOnTick_{false};

  Uint64 pumpedAt_ = 0;  // when the display was last asked for events
  KeyBuffer keys_;
  Typematic typematic_{SDL_GetPerformanceFrequency()};
  bool closed_ = false;
  bool dropText_ = false;  // the last key press was delivered by itself, or was a repeat
  bool fullscreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;
  bool keyPaused_ = false;    // by the Pause key, until the next key
  bool focusPaused_ = false;  // by a loss of the focus, until it comes back
  bool pauseOnFocusLoss_ = true;
  bool squarePixels_ = false;  // screenshots as shown
  std::string title_ = "Kelmoran";
  std::string notice_;
  Uint64 noticeEnds_ = 0;
  std::map<SDL_Keycode, Keystroke> bindings_;  // extra keys for the game's keys
  WindowPlace windowed_;                       // where the window was before fullscreen
  std::function<void(const WindowEnd&)> closing_;
  bool soundChanged_ = false;  // by a key, since the start

  int volume_ = sound::DEFAULT_VOLUME;
  bool muted_ = false;
  std::unique_ptr<Speaker> speaker_;
};

Result<void> SdlHost::open(const SdlHostOptions& options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The class that the menu entry's StartupWMClass names, whatever the
  // program's file is called.
  setenv("SDL_VIDEO_X11_WMCLASS", "kelmoran", 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "kelmoran", 1);
  // The window surface of X11 is a shared memory image pushed without GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return sdlFailure("cannot start SDL video");
  }
  // With no display to reach, SDL settles for a driver that shows nothing, and
  // the game would run where nobody sees it; that is only wanted on request.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && SDL_GetHint("SDL_VIDEODRIVER") == nullptr) {
    return failureOf("cannot start SDL video: no display to show the window on");
  }
  catchStopSignals();

  // The picture's own shape: 4:3, or 320 x 200 with square pixels.
  const int pictureHeight = options.shape.squarePixels ? FRAME_HEIGHT : FRAME_WIDTH * 3 / 4;
  const bool sized = options.place.width > 0 && options.place.height > 0;
  windowedWidth_ = sized ? options.place.width : FRAME_WIDTH * options.scale;
  windowedHeight_ = sized ? options.place.height : pictureHeight * options.scale;
  windowed_ = {options.place.positioned, options.place.x, options.place.y,
               windowedWidth_,           windowedHeight_, false};
  if (windowed_.positioned && !onSomeDisplay(windowed_)) windowed_.positioned = false;
  fullscreen_ = options.fullscreen;
  const int x = windowed_.positioned ? windowed_.x : SDL_WINDOWPOS_CENTERED;
  const int y = windowed_.positioned ? windowed_.y : SDL_WINDOWPOS_CENTERED;
  // Hidden until the presenter is made: SDL makes a window anew for an OpenGL
  // renderer, and the player (or a test looking for the window) would see the
  // first one come and go.
  window_ = SDL_CreateWindow("Kelmoran", x, y, windowedWidth_, windowedHeight_,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                 (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window_ == nullptr) return sdlFailure("cannot open the window");
  setIcon(options.iconFile);
  SDL_SetWindowMinimumSize(window_, FRAME_WIDTH, pictureHeight);
  presenter_ = openPresenter(window_, presentPath(options.renderer), options.shape);
  if (!presenter_) presenter_ = openPresenter(window_, PresentPath::RENDERER, options.shape);
  if (!presenter_) return sdlFailure("cannot draw in the window");
  SDL_ShowWindow(window_);

  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    refreshHz_ = mode.refresh_rate;
  framePeriod_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refreshHz_);
  SDL_StartTextInput();

  tickEvent_ = SDL_RegisterEvents(1);
  pauseOnFocusLoss_ = options.pauseOnFocusLoss;
  for (const KeyBinding& binding : options.keys) {
    bindings_.emplace(SDL_GetKeyFromName(binding.hostKey.c_str()), binding.gameKey);
  }
  squarePixels_ = options.shape.squarePixels;
  volume_ = options.volume;
  muted_ = options.mute;
  speaker_ = openSpeaker(volume_, muted_, [this] {
    if (!wakeOnTick_.exchange(false)) return;
    SDL_Event event{};
    event.type = tickEvent_;
    SDL_PushEvent(&event);
  });
  // Told only of a window that was opened.
  closing_ = options.closing;
  return {};
}

SdlHost::~SdlHost() {
  speaker_.reset();
  restoreDisplay();
  SDL_Quit();
}

void SdlHost::attachFrame(const std::uint8_t* pixels, const Palette* palette) {
  pixels_ = pixels;
  palette_ = palette;
  presenter_->setPalette(*palette);
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      handleWindowEvent(event);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      if (presenter_) presenter_->handle(event);
      break;
    case SDL_KEYDOWN:
      handleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      typematic_.release(event.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT: {
      if (dropText_) break;
      const auto codePoints = pc::decodeUtf8(event.text.text);
      if (!codePoints) break;
      for (char32_t codePoint : *codePoints) {
        if (const auto code = cp437FromUnicode(codePoint)) {
          typematic_.deliver(characterKey(*code));
          keys_.push(characterKey(*code));
        }
      }
      break;
    }
    default:
      break;
  }
}

void SdlHost::handleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      focusPaused_ = pauseOnFocusLoss_;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
      focusPaused_ = false;
      break;
    default:
      break;
  }
  if (presenter_) presenter_->handle(event);
}

void SdlHost::handleKeyDown(const SDL_KeyboardEvent& key) {
  // The desktop's repeats, and the text they type, give way to our own.
  if (key.repeat != 0) {
    dropText_ = true;
    return;
  }
  KeyPress press = mapKeyDown(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
  // A key of the settings' bindings types the game's key in place of its own,
  // unless it is held with Ctrl, Alt or the logo key or is a key of the host.
  const auto bound = bindings_.find(key.keysym.sym);
  if (bound != bindings_.end() && (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0 &&
      (press.kind == KeyPress::TEXT || press.kind == KeyPress::KEY ||
       press.kind == KeyPress::NONE)) {
    press = {KeyPress::KEY, bound->second};
  }
  dropText_ = press.kind != KeyPress::TEXT;
  switch (press.kind) {
    case KeyPress::TEXT:
    case KeyPress::KEY:
    case KeyPress::NONE:
      // As on the PC, the key that ends a pause goes no further.
      if (paused()) {
        if (isModifierKey(key.keysym.scancode)) return;
        keyPaused_ = focusPaused_ = false;
        dropText_ = true;
        return;
      }
      typematic_.press(key.keysym.scancode, now());
      if (press.kind != KeyPress::KEY) return;
      // Ctrl-Break, like the PC's Pause key, never repeats.
      if (press.key != CTRL_BREAK) typematic_.deliver(press.key);
      keys_.push(press.key);
      return;
    case KeyPress::TOGGLE_FULLSCREEN:
      toggleFullscreen();
      return;
    case KeyPress::PAUSE:
      keyPaused_ = !paused();
      focusPaused_ = false;
      return;
    case KeyPress::TOGGLE_MUTE:
      muted_ = !muted_;
      soundChanged_ = true;
      speaker_->setLevel(volume_, muted_);
      notify(muted_ ? "sound off" : "sound on");
      return;
    case KeyPress::VOLUME_DOWN:
      changeVolume(-sound::VOLUME_STEP);
      return;
    case KeyPress::VOLUME_UP:
      changeVolume(sound::VOLUME_STEP);
      return;
    case KeyPress::SCREENSHOT:
      takeScreenshot();
      return;
  }
}

// A volume key also turns the sound back on.
void SdlHost::changeVolume(int step) {
  volume_ = std::clamp(volume_ + step, 0, sound::MAX_VOLUME);
  muted_ = false;
  soundChanged_ = true;
  speaker_->setLevel(volume_, muted_);
  notify("volume " + std::to_string(volume_));
}

void SdlHost::takeScreenshot() {
  if (pixels_ == nullptr) return;
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  const Result<Screenshot> shot =
      writeScreenshots(screenshotFolder([](const char* name) -> std::optional<std::string> {
                         const char* value = std::getenv(name);
                         return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
                       }),
                       local, pixels_, *palette_, squarePixels_);
  if (!shot) {
    std::fprintf(stderr, "kelmoran: no screenshot: %s\n", shot.failure().message.c_str());
    notify("no screenshot (the terminal says why)");
    return;
  }
  notify("screenshot " + shot->shown.filename().string() + " in " +
         shot->shown.parent_path().string());
}

void SdlHost::notify(std::string text) {
  notice_ = std::move(text);
  noticeEnds_ = now() + counts(NOTICE_MICROSECONDS);
  updateTitle();
}

void SdlHost::updateTitle() {
  std::string title = "Kelmoran";
  if (noticeEnds_ != 0 && now() < noticeEnds_) {
    title += " - " + notice_;
  } else if (paused()) {
    title += " - paused";
  }
  if (title == title_ || window_ == nullptr) return;
  title_ = std::move(title);
  SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlHost::setIcon(const std::string& file) {
  if (file.empty()) return;
  Result<RgbaImage> icon = readPng(file);
  if (!icon) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon->rgba.data(), icon->width, icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void SdlHost::holdPaused() {
  speaker_->setPaused(true);
  presenter_->setPaused(true);
  while (paused() && !quitRequested()) {
    updateTitle();
    presentIfDue();
    // The title's notice ends within a tenth of a second.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 100) == 1) handle(event);
  }
  speaker_->setPaused(false);
  presenter_->setPaused(false);
  updateTitle();
}

void SdlHost::handleEvents() {
  // Asking the display for events costs a system call or more; the polls of a
  // busy pass come microseconds apart, so the display is asked at most once a
  // millisecond and what SDL already holds is handled in between.
  const Uint64 current = now();
  if (current - pumpedAt_ >= counts(1000)) {
    SDL_PumpEvents();
    pumpedAt_ = current;
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(event);
  }
}

// Pushes the repeats of the held key that fell due; a full buffer drops them.
void SdlHost::repeatKey() {
  for (std::uint64_t repeats = typematic_.due(now()); repeats > 0; --repeats) {
    if (!keys_.push(typematic_.stroke())) break;
  }
}

void SdlHost::toggleFullscreen() {
  if (window_ == nullptr) return;
  if (!fullscreen_) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    windowed_.positioned = true;
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  }
  fullscreen_ = !fullscreen_;
  presenter_->repaint();
}

void SdlHost::presentIfDue() {
  if (window_ != nullptr && now() >= nextFrame_ && frameChanged()) present();
}

void SdlHost::present() {
  if (window_ == nullptr || pixels_ == nullptr) return;
  // Paced from the moment the last presentation was pushed, before a wait for
  // vsync: that wait returns at the refresh, and the next push is due just
  // before the next one.
  // Nothing changed, or there was nowhere to draw (the next try comes a
  // display period on, so that a poll never spins on a frame it cannot show).
  nextFrame_ =
      presenter_->present(pixels_) ? presenter_->pushedAt() + framePeriod_ : now() + framePeriod_;
}

void SdlHost::waitUntil(Uint64 deadline, bool untilEvent) {
  while (!quitRequested()) {
    const std::int64_t left = microsecondsUntil(deadline);
    if (left == 0) return;
    // SDL waits in whole milliseconds; the rest is slept without events, so
    // that the wait ends when the deadline is due, not up to 1 ms later.
    if (left < 1000) {
      std::this_thread::sleep_for(std::chrono::microseconds(left));
      handleEvents();
      return;
    }
    SDL_Event event;
    const int got = SDL_WaitEventTimeout(&event, static_cast<int>(left / 1000));
    pumpedAt_ = now();  // the wait asked the display
    if (got == 1) {
      handle(event);
      handleEvents();
      if (untilEvent) return;
    }
  }
}

void SdlHost::poll() {
  handleEvents();
  if (paused()) holdPaused();
  updateTitle();
  repeatKey();
  presentIfDue();
}

void SdlHost::idle() {
  IdleInputs inputs = idleWatch_.observe(pixels_, keys_, localMicroseconds());
  if (window_ != nullptr && frameChanged()) {
    inputs.microsecondsToFrame = microsecondsUntil(nextFrame_);
  }
  inputs.musicTimerRunning = speaker_->musicTimerRunning();
  if (const auto repeat = typematic_.deadline())
    inputs.microsecondsToRepeat = microsecondsUntil(*repeat);
  const IdleDecision decision = idleWatch_.decide(inputs);
  if (decision.sleepMicroseconds == 0) return;
  wakeOnTick_ = decision.untilMusicTick;
  waitUntil(now() + counts(decision.sleepMicroseconds), true);
  wakeOnTick_ = false;
  repeatKey();
  presentIfDue();
}

void SdlHost::holdFrame() {
  handleEvents();
  if (window_ == nullptr || pixels_ == nullptr) return;
  // The paint before keeps its display frame, then this one is shown and
  // keeps its own; a paint that changed nothing is held as long.
  waitUntil(nextFrame_, false);
  present();
  waitUntil(nextFrame_, false);
}

std::int32_t SdlHost::clockHundredths() {
  return hundredthsOfDay(localMicroseconds());
}

void SdlHost::restoreDisplay() {
  if (window_ != nullptr && closing_) {
    WindowPlace place = windowed_;
    if (!fullscreen_) {
      SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
      SDL_GetWindowPosition(window_, &place.x, &place.y);
      place.positioned = true;
    }
    place.width = windowedWidth_;
    place.height = windowedHeight_;
    place.fullscreen = fullscreen_;
    std::exchange(closing_, nullptr)({place, soundChanged_, volume_, muted_});
  }
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace

bool isKeyName(const std::string& name) {
  return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

Result<std::unique_ptr<Host>> openSdlHost(const SdlHostOptions& options) {
  auto host = std::make_unique<SdlHost>();
  if (auto opened = host->open(options); !opened) return opened.failure();
  return std::unique_ptr<Host>(std::move(host));
}

}  // namespace platform

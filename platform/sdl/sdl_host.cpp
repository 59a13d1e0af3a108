#include "platform/sdl/sdl_host.h"

#include <SDL.h>

#include <time.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "pc/utf8.h"
#include "platform/console_output.h"
#include "platform/host_core.h"
#include "platform/keymap.h"
#include "platform/png_writer.h"
#include "platform/screenshot.h"
#include "platform/sdl/display_wait.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/speaker.h"
#include "platform/stop_signals.h"
#include "platform/window_place.h"

namespace platform {

namespace {

// The local time of day in microseconds since midnight.
std::int64_t localTimeMicroseconds() {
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

// The display under the window's centre, if any, so that a place saved on a
// display that has since gone is not taken.
std::optional<int> displayUnder(const WindowPlace& place) {
  const SDL_Point centre{place.x + place.width / 2, place.y + place.height / 2};
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(display, &bounds) == 0 && SDL_PointInRect(&centre, &bounds)) {
      return display;
    }
  }
  return std::nullopt;
}

Failure sdlFailure(const char* what) {
  return failureOf(std::string(what) + ": " + SDL_GetError());
}

class SdlHost final : public HostCore {
 public:
  explicit SdlHost(const SdlHostOptions& options)
      : HostCore({options.volume, options.mute}, options.pauseOnFocusLoss, options.shape,
                 options.look),
        look_(options.look) {
    useComforts(options.comforts);
  }
  ~SdlHost() override;
  // Opens the window, its picture and the speaker.
  Result<void> open(const SdlHostOptions& options);

  void holdFrame() override;
  bool quitRequested() override { return closed_ || stopSignalled(); }
  void writeOutput(std::string_view bytes) override { writeStandardOutput(bytes); }
  bool consoleRedirected() override { return standardStreamsRedirected(); }
  ToneDevice& tones() override { return *speaker_; }
  void restoreDisplay() override;
  int refreshHz() override { return refreshHz_; }

 private:
  std::uint64_t monotonicMicroseconds() override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  std::int64_t localMicroseconds() override { return localTimeMicroseconds(); }
  void takeEvents() override;
  void waitForEvents(std::int64_t microseconds, bool untilMusicTick) override;
  void presentIfDue() override {
    if (window_ != nullptr && now() >= nextFrame_ && frameChanged()) present();
  }
  std::optional<std::int64_t> microsecondsToFrame() override {
    if (window_ == nullptr || !frameChanged()) return std::nullopt;
    return microsecondsUntil(nextFrame_);
  }
  void setSoundLevel(const SoundLevel& level) override {
    speaker_->setLevel(level.volume, level.muted);
  }
  void setSoundPaused(bool paused) override { speaker_->setPaused(paused); }
  // A stop signal wakes no wait.
  std::int64_t pauseWaitMicroseconds() override { return 100000; }
  // The title bar: a notice, or whether the program is paused.
  void showStatus() override;

  void handle(const SDL_Event& event);
  // Handles the events that SDL holds; false when there were none.
  bool handleQueued();
  // A pad came: it is opened, and its buttons and stick are heard.
  void openPad(int deviceIndex);
  void closePad(SDL_JoystickID instance);
  void handleKeyDown(const SDL_KeyboardEvent& key);
  void handleWindowEvent(const SDL_Event& event);
  void takeScreenshot();
  void setIcon(const std::string& file);
  void toggleFullscreen();
  // Where the window's frame is: SDL gives the corner of its inside, the
  // title bar and borders are around it.
  void framePosition(WindowPlace& place) const;
  // Shows what changed and sets when the next presentation is due.
  void present();
  // Handles events until the deadline (SDL performance counter), or only until
  // the first event.
  void waitUntil(Uint64 deadline, bool untilEvent);
  // SDL's own wait falls back to polling every millisecond while a pad is
  // attached, as the pads' input comes from fds of their own.
  bool waitsOnDisplay() const { return displayWait_ && pads_.empty(); }
  // SDL's pump also does what no event on the connection announces (a pad
  // plugged in, a change of focus that it holds back for a moment), so on X
  // it runs at least this often while the program polls or sleeps.
  bool pumpDue() const { return now() - pumpedAt_ >= counts(PUMP_PERIOD_MICROSECONDS); }
  static constexpr std::int64_t PUMP_PERIOD_MICROSECONDS = 50000;
  // SDL takes what the display and its other sources have.
  void pumpEvents();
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
  std::unique_ptr<WindowPicture> picture_;

  int refreshHz_ = DISPLAY_REFRESH_HZ;
  Uint64 framePeriod_ = 0;
  Uint64 nextFrame_ = 0;  // one display period after the last presentation was pushed

  // The audio thread wakes a sleep that waits for the next music tick: on X
  // through an eventfd beside the display's connection (an event pushed to
  // SDL would go to the X server and back), elsewhere by an event of SDL's.
  enum class TickWake { NONE, DISPLAY_WAIT, SDL_EVENT };
  Uint32 tickEvent_ = 0;
  std::atomic<TickWake> wakeOnTick_{TickWake::NONE};
  std::unique_ptr<DisplayWait> displayWait_;

  Uint64 askedAt_ = 0;   // when the display was last asked for events
  Uint64 pumpedAt_ = 0;  // when SDL last took them
  bool closed_ = false;
  bool fullscreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;
  int openedWidth_ = 0, openedHeight_ = 0;  // a change of size is the player's
  bool squarePixels_ = false;               // screenshots as shown
  ColourLook look_;                         // the colours of the screen and its screenshots
  std::string title_ = "Kelmoran";
  std::map<SDL_Keycode, Keystroke> bindings_;  // extra keys for the game's keys
  WindowPlace windowed_;                       // where the window was before fullscreen
  std::function<void(const WindowEnd&)> closing_;

  std::unique_ptr<Speaker> speaker_;
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

// The button of SDL's game controllers, which SDL's mappings give in the
// standard layout (the buttons beyond the d-pad are nothing here).
std::optional<PadButton> padButtonOf(Uint8 button) {
  if (button >= PAD_BUTTON_COUNT) return std::nullopt;
  return static_cast<PadButton>(button);
}
static_assert(static_cast<int>(PadButton::A) == SDL_CONTROLLER_BUTTON_A &&
              static_cast<int>(PadButton::BACK) == SDL_CONTROLLER_BUTTON_BACK &&
              static_cast<int>(PadButton::START) == SDL_CONTROLLER_BUTTON_START &&
              static_cast<int>(PadButton::LEFT_SHOULDER) == SDL_CONTROLLER_BUTTON_LEFTSHOULDER &&
              static_cast<int>(PadButton::DPAD_RIGHT) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT &&
              PAD_BUTTON_COUNT == SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1);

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
  WindowPlace asked = options.place;
  const std::optional<int> display =
      asked.positioned
          ? displayUnder({true, asked.x, asked.y, sized ? asked.width : FRAME_WIDTH * options.scale,
                          sized ? asked.height : pictureHeight * options.scale})
          : std::nullopt;
  if (!display) asked.positioned = false;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(display.value_or(0), &usable) != 0) usable = {};
  windowed_ =
      openingPlace(asked, options.scale, pictureHeight, {usable.x, usable.y, usable.w, usable.h});
  windowed_.fullscreen = false;
  windowedWidth_ = openedWidth_ = windowed_.width;
  windowedHeight_ = openedHeight_ = windowed_.height;
  fullscreen_ = options.fullscreen;
  // A position is that of the window's frame, as a window manager places a
  // new window by its frame's corner: the window comes back where it was.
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
  picture_ = openWindowPicture(window_, presentPath(options.renderer));
  // Left to choose, the program never draws through GL that the CPU
  // rasterizes: its threads cost many times the window surface, which the
  // platform may have even where SDL would draw it through GL.
  if (picture_ && options.renderer == Renderer::AUTO && picture_->softwareGl()) {
    if (options.verbose) {
      std::fprintf(stderr, "kelmoran: %s rasterizes on the CPU; trying the window surface\n",
                   picture_->describe().c_str());
    }
    picture_.reset();
    picture_ = openWindowPicture(window_, PresentPath::SURFACE);
  }
  if (!picture_) picture_ = openWindowPicture(window_, PresentPath::RENDERER);
  if (!picture_) return sdlFailure("cannot draw in the window");
  if (options.verbose) {
    std::fprintf(stderr, "kelmoran: video driver %s, the picture through %s\n", driver.c_str(),
                 picture_->describe().c_str());
  }
  SDL_ShowWindow(window_);

  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
    refreshHz_ = mode.refresh_rate;
  framePeriod_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refreshHz_);
  SDL_StartTextInput();

  // Pads are a comfort: without them the window plays on. SDL reads the
  // mappings of SDL_GAMECONTROLLERCONFIG itself; those of the settings' file
  // come on top.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0 && !options.padMappings.empty() &&
      SDL_GameControllerAddMappingsFromFile(options.padMappings.c_str()) < 0) {
    std::fprintf(stderr, "kelmoran: gamepad mappings '%s' not read: %s\n",
                 options.padMappings.c_str(), SDL_GetError());
  }
  for (const PadBinding& binding : options.padKeys) {
    bindPadButton(binding.button, binding.gameKey);
  }
  if (options.playing) watchPlay(options.playing);

  tickEvent_ = SDL_RegisterEvents(1);
  for (const KeyBinding& binding : options.keys) {
    bindings_.emplace(SDL_GetKeyFromName(binding.hostKey.c_str()), binding.gameKey);
  }
  squarePixels_ = options.shape.squarePixels;
  displayWait_ = DisplayWait::open(window_);
  speaker_ = openSpeaker(soundLevel().volume, soundLevel().muted, [this] {
    const TickWake wake = wakeOnTick_.exchange(TickWake::NONE);
    if (wake == TickWake::NONE) return;
    if (wake == TickWake::DISPLAY_WAIT) {
      displayWait_->wake();
      return;
    }
    SDL_Event event{};
    event.type = tickEvent_;
    SDL_PushEvent(&event);
  });
  if (speaker_->silent()) {
    std::fputs("kelmoran: no sound device: playing silent\n", stderr);
    notify("no sound device: playing silent");
  }
  // Told only of a window that was opened.
  closing_ = options.closing;
  return {};
}

SdlHost::~SdlHost() {
  for (const auto& [instance, pad] : pads_) SDL_GameControllerClose(pad);
  speaker_.reset();
  restoreDisplay();
  SDL_Quit();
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
      if (picture_ && picture_->losesPicture(event)) repaint();
      break;
    case SDL_KEYDOWN:
      handleKeyDown(event.key);
      break;
    case SDL_KEYUP:
      keyUp(event.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT: {
      const auto codePoints = pc::decodeUtf8(event.text.text);
      if (!codePoints) break;
      for (char32_t codePoint : *codePoints) text(codePoint);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
      pointerDown();
      break;
    case SDL_CONTROLLERDEVICEADDED:
      openPad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closePad(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (const auto button = padButtonOf(event.cbutton.button)) {
        padButton(*button, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        padAxis(PadAxis::LEFT_X, event.caxis.value);
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        padAxis(PadAxis::LEFT_Y, event.caxis.value);
      }
      break;
    default:
      break;
  }
}

void SdlHost::openPad(int deviceIndex) {
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (pad == nullptr) return;
  const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // A pad that is open already says nothing new.
  if (!pads_.emplace(instance, pad).second) {
    SDL_GameControllerClose(pad);
    return;
  }
  padAdded();
}

void SdlHost::closePad(SDL_JoystickID instance) {
  const auto pad = pads_.find(instance);
  if (pad == pads_.end()) return;
  SDL_GameControllerClose(pad->second);
  pads_.erase(pad);
  padRemoved();
}

void SdlHost::handleWindowEvent(const SDL_Event& event) {
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      focusChanged(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
      focusChanged(true);
      break;
    default:
      break;
  }
  if (picture_ && picture_->losesPicture(event)) repaint();
}

void SdlHost::handleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  const Uint16 mod = key.keysym.mod;
  KeyDown down = keyDownOf(key.keysym.scancode, sym, mod);
  down.desktopRepeat = key.repeat != 0;
  // A key of the settings' bindings, unless held with Ctrl, Alt or the logo key.
  const auto bound = bindings_.find(sym);
  if (bound != bindings_.end() && (mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0) {
    down.bound = bound->second;
  }
  switch (keyDown(down)) {
    case KeyPress::TOGGLE_FULLSCREEN:
      toggleFullscreen();
      break;
    case KeyPress::SCREENSHOT:
      takeScreenshot();
      break;
    default:
      break;
  }
}

void SdlHost::takeScreenshot() {
  if (frame() == nullptr) return;
  const std::time_t seconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&seconds, &local);
  const Result<Screenshot> shot =
      writeScreenshots(screenshotFolder([](const char* name) -> std::optional<std::string> {
                         const char* value = std::getenv(name);
                         return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
                       }),
                       local, frame(), *palette(), squarePixels_, look_);
  if (!shot) {
    std::fprintf(stderr, "kelmoran: no screenshot: %s\n", shot.failure().message.c_str());
    notify("no screenshot (the terminal says why)");
    return;
  }
  notify("screenshot " + shot->shown.filename().string() + " in " +
         shot->shown.parent_path().string());
}

void SdlHost::showStatus() {
  std::string title = "Kelmoran";
  if (const std::string_view shown = notice(); !shown.empty()) {
    title += " - ";
    title += shown;
  } else if (paused()) {
    title += " - paused";
  } else if (replayView() == ReplayView::ENDED) {
    title += " - end of the replay";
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

void SdlHost::takeEvents() {
  // Asking the display for events costs a system call or more; the polls of a
  // busy pass come microseconds apart, so the display is asked at most once a
  // millisecond and what SDL already holds is handled in between. On X a
  // look at the connection is one call where SDL's pump is a dozen.
  const Uint64 current = now();
  if (current - askedAt_ >= counts(1000)) {
    askedAt_ = current;
    if (!waitsOnDisplay() || pumpDue() || displayWait_->ready()) pumpEvents();
  }
  handleQueued();
}

void SdlHost::pumpEvents() {
  SDL_PumpEvents();
  pumpedAt_ = askedAt_ = now();
}

bool SdlHost::handleQueued() {
  bool handled = false;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(event);
    handled = true;
  }
  return handled;
}

void SdlHost::toggleFullscreen() {
  if (window_ == nullptr) return;
  if (!fullscreen_) {
    SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    framePosition(windowed_);
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  }
  fullscreen_ = !fullscreen_;
  repaint();
}

void SdlHost::framePosition(WindowPlace& place) const {
  SDL_GetWindowPosition(window_, &place.x, &place.y);
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
    place.x -= left;
    place.y -= top;
  }
  place.positioned = true;
}

void SdlHost::present() {
  if (window_ == nullptr || frame() == nullptr) return;
  // Paced from the moment the last presentation was pushed, before a wait for
  // vsync: that wait returns at the refresh, and the next push is due just
  // before the next one.
  // Nothing changed, or there was nowhere to draw (the next try comes a
  // display period on, so that a poll never spins on a frame it cannot show).
  nextFrame_ = presentFrame(*picture_) ? picture_->pushedAt() + framePeriod_ : now() + framePeriod_;
}

void SdlHost::waitUntil(Uint64 deadline, bool untilEvent) {
  while (!quitRequested()) {
    const std::int64_t left = microsecondsUntil(deadline);
    if (left == 0) return;
    if (waitsOnDisplay()) {
      const DisplayWait::Woken woken = displayWait_->sleep(left);
      if (woken == DisplayWait::Woken::DISPLAY || pumpDue()) pumpEvents();
      // What the connection brought may be nothing of SDL's (a reply, an
      // event it drops): that sleep goes on.
      const bool handled = handleQueued();
      if (untilEvent && (handled || woken == DisplayWait::Woken::TICK)) return;
      continue;
    }
    // SDL waits in whole milliseconds: rounded up, the wait is one sleep that
    // ends at the deadline or within a millisecond after it, never before.
    SDL_Event event;
    const int got = SDL_WaitEventTimeout(&event, static_cast<int>((left + 999) / 1000));
    pumpedAt_ = askedAt_ = now();  // the wait asked the display
    if (got == 1) {
      handle(event);
      takeEvents();
      if (untilEvent) return;
    }
  }
}

void SdlHost::waitForEvents(std::int64_t microseconds, bool untilMusicTick) {
  speaker_->rest();
  if (untilMusicTick) {
    wakeOnTick_ = waitsOnDisplay() ? TickWake::DISPLAY_WAIT : TickWake::SDL_EVENT;
  }
  waitUntil(now() + counts(microseconds), true);
  wakeOnTick_ = TickWake::NONE;
}

void SdlHost::holdFrame() {
  takeEvents();
  if (window_ == nullptr || frame() == nullptr) return;
  // The paint before keeps its display frame, then this one is shown and
  // keeps its own; a paint that changed nothing is held as long.
  waitUntil(nextFrame_, false);
  present();
  waitUntil(nextFrame_, false);
}

void SdlHost::restoreDisplay() {
  if (window_ != nullptr && closing_) {
    WindowPlace place = windowed_;
    if (!fullscreen_) {
      SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
      framePosition(place);
    }
    place.width = windowedWidth_;
    place.height = windowedHeight_;
    place.fullscreen = fullscreen_;
    const bool resized = windowedWidth_ != openedWidth_ || windowedHeight_ != openedHeight_;
    std::exchange(closing_, nullptr)(
        {place, soundChanged(), soundLevel().volume, soundLevel().muted, resized});
  }
  picture_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

}  // namespace

bool isKeyName(const std::string& name) {
  return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

KeyPress ownPressOf(const std::string& name) {
  const SDL_Keycode sym = SDL_GetKeyFromName(name.c_str());
  const KeyDown down = keyDownOf(SDL_GetScancodeFromName(name.c_str()), sym, KMOD_NONE);
  KeyPress press = mapKeyPress(down.usage, down.character, down.modifiers);
  if (press.kind == KeyPress::TEXT && sym > 0 && sym < 128) {
    press.key = characterKey(static_cast<std::uint8_t>(sym));
  }
  return press;
}

Result<std::unique_ptr<Host>> openSdlHost(const SdlHostOptions& options) {
  auto host = std::make_unique<SdlHost>(options);
  if (auto opened = host->open(options); !opened) return opened.failure();
  return std::unique_ptr<Host>(std::move(host));
}

}  // namespace platform

#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <time.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/frame_layout.h"
#include "platform/idle_policy.h"
#include "platform/keymap.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/speaker.h"
#include "platform/typematic.h"

namespace platform {

namespace {

volatile std::sig_atomic_t stopSignalled = 0;

void onStopSignal(int) {
  stopSignalled = 1;
}

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The local time of day in microseconds since midnight.
std::int64_t localMicroseconds() {
  timespec time{};
  clock_gettime(CLOCK_REALTIME, &time);
  tm local{};
  localtime_r(&time.tv_sec, &local);
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000000LL +
         time.tv_nsec / 1000;
}

[[noreturn]] void failSdl(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

class SdlHost final : public Host {
 public:
  explicit SdlHost(const SdlHostOptions& options);
  ~SdlHost() override;

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override;
  void poll() override;
  void idle() override;
  void holdFrame() override;
  std::int32_t clockHundredths() override;
  KeyBuffer& keys() override { return keys_; }
  bool quitRequested() override { return closed_ || stopSignalled != 0; }
  void writeOutput(std::string_view bytes) override;
  bool consoleRedirected() override {
    return isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0;
  }
  ToneDevice& tones() override { return *speaker_; }
  void restoreDisplay() override;

 private:
  void handle(const SDL_Event& event);
  void handleEvents();
  void repeatKey();
  void toggleFullscreen();
  bool frameChanged() const;
  void presentIfDue();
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
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* upscaled_ = nullptr;
  int upscaledWidth_ = 0, upscaledHeight_ = 0;
  int maxTexture_ = 0;
  bool targets_ = false;

  const std::uint8_t* pixels_ = nullptr;
  std::array<std::uint32_t, 256> colours_{};
  std::array<std::uint8_t, FRAME_BYTES> shown_{};
  bool mustPresent_ = true;  // nothing shown yet, or the window lost its picture
  Uint64 framePeriod_ = 0;
  Uint64 presentedAt_ = 0;
  Uint64 nextFrame_ = 0;

  IdleWatch idleWatch_;
  // The audio thread wakes a sleep that waits for the next music tick.
  Uint32 tickEvent_ = 0;
  std::atomic<bool> wakeOnTick_{false};

  KeyBuffer keys_;
  Typematic typematic_{SDL_GetPerformanceFrequency()};
  bool closed_ = false;
  bool dropText_ = false;  // the last key press was delivered by itself, or was a repeat
  bool fullscreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;

  std::unique_ptr<ToneDevice> speaker_;
};

SdlHost::SdlHost(const SdlHostOptions& options) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) failSdl("cannot start SDL video");
  installStopSignals();

  windowedWidth_ = FRAME_WIDTH * options.scale;
  windowedHeight_ = FRAME_WIDTH * 3 / 4 * options.scale;
  fullscreen_ = options.fullscreen;
  window_ = SDL_CreateWindow("Kelmoran", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             windowedWidth_, windowedHeight_,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                 (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window_ == nullptr) failSdl("cannot open the window");
  SDL_SetWindowMinimumSize(window_, FRAME_WIDTH, FRAME_WIDTH * 3 / 4);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) failSdl("cannot draw in the window");
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
  targets_ = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              FRAME_WIDTH, FRAME_HEIGHT);
  if (source_ == nullptr) failSdl("cannot make the frame texture");
  SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);

  SDL_DisplayMode mode{};
  const int refresh = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0
                          ? mode.refresh_rate
                          : 60;
  framePeriod_ = SDL_GetPerformanceFrequency() / static_cast<Uint64>(refresh);
  SDL_StartTextInput();

  tickEvent_ = SDL_RegisterEvents(1);
  speaker_ = openSpeaker(options.mute, [this] {
    if (!wakeOnTick_.exchange(false)) return;
    SDL_Event event{};
    event.type = tickEvent_;
    SDL_PushEvent(&event);
  });
}

SdlHost::~SdlHost() {
  speaker_.reset();
  restoreDisplay();
  SDL_Quit();
}

void SdlHost::attachFrame(const std::uint8_t* pixels, const Palette* palette) {
  pixels_ = pixels;
  for (std::size_t i = 0; i < colours_.size(); ++i) {
    const auto widen = [&](std::size_t c) {
      return static_cast<std::uint32_t>(((*palette)[i][c] * 255 + 31) / 63);
    };
    colours_[i] = 0xFF000000u | widen(0) << 16 | widen(1) << 8 | widen(2);
  }
  mustPresent_ = true;
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) closed_ = true;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        mustPresent_ = true;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      mustPresent_ = true;
      break;
    case SDL_KEYDOWN: {
      // The desktop's repeats, and the text they type, give way to our own.
      if (event.key.repeat != 0) {
        dropText_ = true;
        break;
      }
      const KeyPress press =
          mapKeyDown(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod);
      dropText_ = press.kind != KeyPress::TEXT;
      typematic_.press(event.key.keysym.scancode, now());
      // Ctrl-Break, like the PC's Pause key, never repeats.
      if (press.kind == KeyPress::KEY && press.key != CTRL_BREAK) typematic_.deliver(press.key);
      if (press.kind == KeyPress::KEY) keys_.push(press.key);
      if (press.kind == KeyPress::TOGGLE_FULLSCREEN) toggleFullscreen();
      break;
    }
    case SDL_KEYUP:
      typematic_.release(event.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT: {
      if (dropText_) break;
      const auto codePoints = decodeUtf8(event.text.text);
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

void SdlHost::handleEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) == 1) handle(event);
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
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
  }
  fullscreen_ = !fullscreen_;
  mustPresent_ = true;
}

bool SdlHost::frameChanged() const {
  return mustPresent_ || std::memcmp(shown_.data(), pixels_, shown_.size()) != 0;
}

void SdlHost::presentIfDue() {
  if (window_ != nullptr && pixels_ != nullptr && now() >= nextFrame_ && frameChanged()) present();
}

void SdlHost::present() {
  std::memcpy(shown_.data(), pixels_, shown_.size());
  mustPresent_ = false;
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(source_, nullptr, &texels, &pitch) == 0) {
    for (int y = 0; y < FRAME_HEIGHT; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
      const std::uint8_t* from = shown_.data() + y * FRAME_WIDTH;
      for (int x = 0; x < FRAME_WIDTH; ++x) row[x] = colours_[from[x]];
    }
    SDL_UnlockTexture(source_);
  }

  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const FrameLayout layout = layoutFrame(outputWidth, outputHeight, maxTexture_);
  const SDL_Rect target{layout.x, layout.y, layout.width, layout.height};
  SDL_Texture* picture = source_;
  const int width = FRAME_WIDTH * layout.scaleX, height = FRAME_HEIGHT * layout.scaleY;
  const bool exact = width == layout.width && height == layout.height;
  if (targets_ && !exact) {
    if (upscaled_ == nullptr || upscaledWidth_ != width || upscaledHeight_ != height) {
      if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
      upscaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    width, height);
      if (upscaled_ != nullptr) SDL_SetTextureScaleMode(upscaled_, SDL_ScaleModeLinear);
      upscaledWidth_ = width;
      upscaledHeight_ = height;
    }
    if (upscaled_ != nullptr && SDL_SetRenderTarget(renderer_, upscaled_) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      picture = upscaled_;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, picture, nullptr, &target);
  SDL_RenderPresent(renderer_);
  // With vsync the present returns at a refresh; the next one is a period on.
  // Due a little early, so that its present just meets that refresh.
  presentedAt_ = now();
  nextFrame_ = presentedAt_ + framePeriod_ - framePeriod_ / 8;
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
    if (SDL_WaitEventTimeout(&event, static_cast<int>(left / 1000)) == 1) {
      handle(event);
      handleEvents();
      if (untilEvent) return;
    }
  }
}

void SdlHost::poll() {
  handleEvents();
  repeatKey();
  presentIfDue();
}

void SdlHost::idle() {
  IdleInputs inputs = idleWatch_.observe(pixels_, keys_, localMicroseconds());
  if (window_ != nullptr && pixels_ != nullptr && frameChanged()) {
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
  present();
  // Kept for one refresh period, a millisecond less so that the next paint
  // meets the next refresh.
  waitUntil(presentedAt_ + framePeriod_ - counts(1000), false);
}

std::int32_t SdlHost::clockHundredths() {
  return hundredthsOfDay(localMicroseconds());
}

void SdlHost::writeOutput(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void SdlHost::restoreDisplay() {
  if (upscaled_ != nullptr) SDL_DestroyTexture(upscaled_);
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  upscaled_ = source_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

}  // namespace

std::unique_ptr<Host> openSdlHost(const SdlHostOptions& options) {
  return std::make_unique<SdlHost>(options);
}

}  // namespace platform

#include "platform/sdl/speaker.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/platform.h"
#include "platform/ticked_stream.h"

namespace platform {

namespace {

// One display frame: a waiter never sleeps longer than that.
constexpr std::chrono::microseconds TICK_WAIT_LIMIT{DISPLAY_FRAME_MICROSECONDS};
// At most 512 samples a buffer, so that the sound follows the picture closely.
constexpr Uint16 BUFFER_SAMPLES = 512;

// ALSA's library writes its faults on standard error: eight lines of them on
// a machine without a sound card, before SDL says there is no device. SDL
// loads the library by name, which gives the one already loaded here, so the
// handler set here is the one SDL's calls meet. The library stays loaded.
void quietAlsaFault(const char*, int, const char*, int, const char*, ...) {}
void quietenAlsa() {
  static const bool quietened = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (alsa == nullptr) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    const auto setHandler =
        reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr) setHandler(&quietAlsaFault);
    return true;
  }();
  static_cast<void>(quietened);
}

// The speaker on SDL's audio device: the music ticks run inside the audio
// callback, so the mutex that it renders under is the interrupt flag.
class DeviceSpeaker final : public Speaker {
 public:
  explicit DeviceSpeaker(std::function<void()> ticked) : ticked_(std::move(ticked)) {}
  DeviceSpeaker(const DeviceSpeaker&) = delete;
  DeviceSpeaker& operator=(const DeviceSpeaker&) = delete;

  ~DeviceSpeaker() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (initialized_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // False when there is no audio device to open.
  bool open(int volume, bool muted) {
    stream_.setLevel(volume, muted);
    quietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    initialized_ = true;
    // SDL's disk driver starts its file anew at each open: there the device
    // stays open, so that the file holds the whole run.
    const char* driver = SDL_GetCurrentAudioDriver();
    mayClose_ = driver == nullptr || std::strcmp(driver, "disk") != 0;
    if (!openDevice()) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void lock() override { mutex_.lock(); }
  // A device opened under the lock starts once it is let go: SDL holds a lock
  // of its own around the callback, which takes this one.
  void unlock() override {
    const bool start = std::exchange(startPending_, false);
    mutex_.unlock();
    if (start) SDL_PauseAudioDevice(device_, 0);
  }
  // With the lock held, as the program calls them; a closed device is opened
  // for the timer or the note.
  void startMusicTimer(TickHandler handler) override {
    wake();
    stream_.startMusicTimer(handler);
  }
  void stopMusicTimer() override { stream_.stopMusicTimer(); }
  bool musicTimerRunning() const override { return stream_.musicTimerRunning(); }
  void setSpeaker(bool on, std::uint16_t divisor) override {
    if (on) wake();
    stream_.setSpeaker(on, divisor);
  }

  void setLevel(int volume, bool muted) override {
    std::lock_guard<std::mutex> guard(mutex_);
    stream_.setLevel(volume, muted);
  }
  // A device closed during the pause opens again as it ends.
  void setPaused(bool paused) override {
    lock();
    if (!paused) wake();
    stream_.setPaused(paused);
    unlock();
  }

  void waitForTick() override {
    std::unique_lock<std::mutex> guard(tickMutex_);
    if (!stream_.musicTimerRunning()) return;
    const std::uint64_t seen = ticks_;
    tickSignal_.wait_for(guard, TICK_WAIT_LIMIT,
                         [&] { return ticks_ != seen || !stream_.musicTimerRunning(); });
  }

  void rest() override {
    if (!mayClose_ || device_ == 0 || restingBuffers_.load() < CLOSE_AFTER_BUFFERS) return;
    {
      // Only this thread starts a sound, the timer or the end of a pause, so
      // a device found resting here stays silent until it is closed. While
      // paused the timer stands still: no tick is lost with the device.
      std::lock_guard<std::mutex> guard(mutex_);
      if ((stream_.musicTimerRunning() && !stream_.pausedSilent()) ||
          restingBuffers_.load() < CLOSE_AFTER_BUFFERS) {
        return;
      }
    }
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    restingBuffers_ = 0;
  }

 private:
  // Half a second of buffers of silence that has died away, or of a pause
  // that has faded out.
  static constexpr int CLOSE_AFTER_BUFFERS =
      static_cast<int>(sound::SAMPLE_RATE_HZ / 2 / BUFFER_SAMPLES);

  bool openDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(sound::SAMPLE_RATE_HZ);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = BUFFER_SAMPLES;
    wanted.callback = &DeviceSpeaker::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    return device_ != 0;
  }

  // Opens the closed device again, to start when the caller lets the lock
  // go. Where it has gone, SDL's dummy driver takes over, so that the ticks
  // keep the tunes' lengths and the game its pace without sound.
  void wake() {
    if (device_ != 0) return;
    if (!openDevice()) {
      std::fprintf(stderr, "kelmoran: the sound device has gone (%s); playing on without sound\n",
                   SDL_GetError());
      SDL_AudioQuit();
      mayClose_ = false;
      if (SDL_AudioInit("dummy") != 0 || !openDevice()) return;
    }
    startPending_ = true;
  }

  static void callback(void* self, Uint8* stream, int bytes) {
    static_cast<DeviceSpeaker*>(self)->fill(reinterpret_cast<float*>(stream),
                                            static_cast<std::size_t>(bytes) / sizeof(float));
  }

  void fill(float* out, std::size_t count) {
    bool ticked = false;
    bool acted = false;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ticked = stream_.render(out, count);
      acted = stream_.handlerActed();
      restingBuffers_ = stream_.rested() ? restingBuffers_.load() + 1 : 0;
    }
    if (ticked) {
      {
        std::lock_guard<std::mutex> guard(tickMutex_);
        ++ticks_;
      }
      tickSignal_.notify_all();
      if (acted && ticked_) ticked_();
    }
  }

  std::function<void()> ticked_;
  bool initialized_ = false;
  bool mayClose_ = false;
  bool startPending_ = false;  // opened under the lock, started as it is let go
  // Written by the program's thread only, while no callback runs.
  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;  // the stream's, held by the callback while it renders
  TickedStream stream_;
  std::atomic<int> restingBuffers_{0};  // rendered in a row as silence with no tick
  std::mutex tickMutex_;
  std::condition_variable tickSignal_;
  std::uint64_t ticks_ = 0;
};

// No sound, but the same ticks from the monotonic clock, so that tunes keep
// their lengths and the game its pace. A mutex is the interrupt flag.
class ClockSpeaker final : public Speaker {
 public:
  explicit ClockSpeaker(std::function<void()> ticked)
      : ticked_(std::move(ticked)), thread_([this] { run(); }) {}
  ClockSpeaker(const ClockSpeaker&) = delete;
  ClockSpeaker& operator=(const ClockSpeaker&) = delete;

  ~ClockSpeaker() override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      quit_ = true;
    }
    signal_.notify_all();
    thread_.join();
  }

  void lock() override { mutex_.lock(); }
  void unlock() override { mutex_.unlock(); }

  // A start restarts the timer: the first tick comes one tick later.
  void startMusicTimer(TickHandler handler) override {
    handler_ = handler;
    start_ = Clock::now();
    count_ = 1;
    signal_.notify_all();
  }
  void stopMusicTimer() override {
    handler_ = nullptr;
    run_.changed();
  }
  bool musicTimerRunning() const override { return handler_ != nullptr; }
  void setSpeaker(bool, std::uint16_t) override { run_.changed(); }
  void setLevel(int, bool) override {}
  bool silent() const override { return true; }

  // The ticks due are counted from start_, which a pause moves on by its length.
  void setPaused(bool paused) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
      pausedAt_ = Clock::now();
    } else {
      start_ += Clock::now() - pausedAt_;
      signal_.notify_all();
    }
  }

  void waitForTick() override {
    std::unique_lock<std::mutex> guard(mutex_);
    if (handler_ == nullptr) return;
    const std::uint64_t seen = ticks_;
    signal_.wait_for(guard, TICK_WAIT_LIMIT, [&] { return ticks_ != seen || handler_ == nullptr; });
  }

 private:
  using Clock = std::chrono::steady_clock;

  void run() {
    std::unique_lock<std::mutex> guard(mutex_);
    while (!quit_) {
      if (handler_ == nullptr || paused_) {
        signal_.wait(guard, [&] { return quit_ || (handler_ != nullptr && !paused_); });
        continue;
      }
      const auto due = start_ + std::chrono::microseconds(microsecondsOfMusicTick(count_));
      if (Clock::now() < due) {
        signal_.wait_until(guard, due);
        continue;
      }
      ++count_;
      const bool acted = run_.run(handler_);
      ++ticks_;
      signal_.notify_all();
      if (acted && ticked_) ticked_();
    }
  }

  std::function<void()> ticked_;
  std::mutex mutex_;
  std::condition_variable signal_;
  // Written under the mutex, read without it by musicTimerRunning.
  std::atomic<TickHandler> handler_{nullptr};
  bool quit_ = false;
  bool paused_ = false;
  HandlerRun run_;
  Clock::time_point pausedAt_;
  std::uint64_t ticks_ = 0;
  Clock::time_point start_;
  std::int64_t count_ = 1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<Speaker> openSpeaker(int volume, bool muted, std::function<void()> ticked) {
  auto speaker = std::make_unique<DeviceSpeaker>(ticked);
  if (speaker->open(volume, muted)) return speaker;
  return openSilentSpeaker(std::move(ticked));
}

std::unique_ptr<Speaker> openSilentSpeaker(std::function<void()> ticked) {
  return std::make_unique<ClockSpeaker>(std::move(ticked));
}

}  // namespace platform

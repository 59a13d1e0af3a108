#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/changed_regions.h"
#include "platform/frame_layout.h"
#include "platform/idle_policy.h"
#include "platform/keymap.h"
#include "platform/keypress.h"
#include "platform/pc_clock.h"
#include "platform/picture.h"
#include "platform/sound/gain.h"
#include "platform/sound/speaker_stream.h"
#include "platform/typematic.h"

// The browser's side, in library_kelmoran.js.
extern "C" {
// Yields to the browser for up to this long; a key, an animation frame that was
// asked for, a music tick waited for or the page coming back ends it early.
void kelmoran_sleep(double milliseconds);
double kelmoran_local_microseconds();
double kelmoran_monotonic_microseconds();
void kelmoran_request_frame();
int kelmoran_canvas_width();
int kelmoran_canvas_height();
// Puts the rectangle (x, y, width, height) of the picture, canvas-sized RGBA
// rows, onto the canvas.
void kelmoran_put(const std::uint8_t* picture, int canvasWidth, int canvasHeight, int x, int y,
                  int width, int height);
// Whether Web Audio pulls the samples (and so drives the music timer).
int kelmoran_audio_live();
void kelmoran_tick_ran();
int kelmoran_hidden();
void kelmoran_show_paused(int paused);
void kelmoran_output(const char* bytes, int count);
void kelmoran_ended();
}

namespace platform {

namespace {

// A pause is looked at this often; a key or the page shown again wakes it sooner.
constexpr double PAUSE_WAIT_MILLISECONDS = 1000;
// A pass that never idles still lets the browser in this often.
constexpr double BUSY_YIELD_MICROSECONDS = 8000;
// About one display frame: the longest wait for a music tick or a frame.
constexpr double FRAME_WAIT_MILLISECONDS = 17;
constexpr std::int64_t FRAME_WAIT_MICROSECONDS = 17000;

// Canvas pixels are bytes R, G, B, A in memory.
constexpr PixelFormat CANVAS_FORMAT{0, 8, 16};

constexpr int MODIFIER_SHIFT = 1, MODIFIER_CTRL = 2, MODIFIER_ALT = 4, MODIFIER_LEFT_ALT = 8;

class WebHost;
// The open host, which the page's calls reach; none once it has gone.
WebHost* theHost = nullptr;
// The program's frame, which outlives the host (a replay's last screen is
// hashed after its host has gone).
const std::uint8_t* attachedFrame = nullptr;

class WebHost final : public Host, public ToneDevice {
 public:
  WebHost() { lastYield_ = kelmoran_monotonic_microseconds(); }
  ~WebHost() override {
    if (theHost == this) theHost = nullptr;
  }
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override {
    pixels_ = pixels;
    attachedFrame = pixels;
    pixelTable_ = pixelTable(*palette, CANVAS_FORMAT);
    mustPresent_ = true;
  }

  void poll() override {
    if (paused()) holdPaused();
    runClockTicks();
    repeatKey();
    if (frameChanged()) askForFrame();
    if (kelmoran_monotonic_microseconds() - lastYield_ > BUSY_YIELD_MICROSECONDS) sleep(0);
  }

  void idle() override {
    IdleInputs inputs = idleWatch_.observe(pixels_, keys_, localMicroseconds());
    // The page asked for an animation frame: it wakes the sleep.
    if (frameChanged()) inputs.microsecondsToFrame = FRAME_WAIT_MICROSECONDS;
    inputs.musicTimerRunning = handler_ != nullptr;
    if (const auto repeat = typematic_.deadline()) {
      inputs.microsecondsToRepeat = static_cast<std::int64_t>(*repeat - std::min(*repeat, now()));
    }
    const IdleDecision decision = idleWatch_.decide(inputs);
    if (decision.sleepMicroseconds == 0) return;
    std::int64_t sleepMicroseconds = decision.sleepMicroseconds;
    // Without Web Audio the music ticks run at the polls.
    if (decision.untilMusicTick && kelmoran_audio_live() == 0) {
      sleepMicroseconds = std::min(sleepMicroseconds, microsecondsOfMusicTick(1));
    }
    wakeOnTick_ = decision.untilMusicTick;
    sleep(static_cast<double>(sleepMicroseconds) / 1000.0);
    wakeOnTick_ = false;
    repeatKey();
  }

  // The Pause key until the next key, or a hidden page until it shows again.
  bool paused() const { return keyPaused_ || kelmoran_hidden() != 0; }
  // Halts the program, with the music timer and the speaker, until the pause
  // ends; the clock goes on.
  void holdPaused() {
    stream_.setPaused(true);
    kelmoran_show_paused(1);
    while (paused()) sleep(PAUSE_WAIT_MILLISECONDS);
    kelmoran_show_paused(0);
    stream_.setPaused(false);
    // The clock's samples of the pause are not made up afterwards.
    clockStart_ = kelmoran_monotonic_microseconds() - static_cast<double>(clockSamples_) * 1e6 /
                                                          static_cast<double>(sound::SAMPLE_RATE);
  }

  void holdFrame() override {
    holding_ = true;
    askForFrame();
    const std::uint64_t shown = framesShown_;
    while (framesShown_ == shown && !paused()) sleep(FRAME_WAIT_MILLISECONDS);
  }

  std::int32_t clockHundredths() override { return hundredthsOfDay(localMicroseconds()); }
  KeyBuffer& keys() override { return keys_; }
  bool quitRequested() override { return false; }
  void writeOutput(std::string_view bytes) override {
    kelmoran_output(bytes.data(), static_cast<int>(bytes.size()));
  }
  // The canvas is the console: a run-time error waits for a key there.
  bool consoleRedirected() override { return false; }
  ToneDevice& tones() override { return *this; }
  void restoreDisplay() override { kelmoran_ended(); }

  // One thread: the page's callbacks (audio, keys, frames) run only while the
  // program is yielding, never inside a locked stretch.
  void lock() override {}
  void unlock() override {}
  void startMusicTimer(TickHandler handler) override {
    handler_ = handler;
    clockStart_ = kelmoran_monotonic_microseconds();
    clockSamples_ = 0;
  }
  void stopMusicTimer() override { handler_ = nullptr; }
  bool musicTimerRunning() const override { return handler_ != nullptr; }
  void setSpeaker(bool on, std::uint16_t divisor) override { stream_.setSpeaker(on, divisor); }
  void waitForTick() override {
    if (handler_ == nullptr) return;
    wakeOnTick_ = true;
    sleep(FRAME_WAIT_MILLISECONDS);
    wakeOnTick_ = false;
  }

  // From the page.
  int keyDown(int usage, char32_t character, int modifiers, char32_t typed) {
    const KeyPress press =
        mapKeyPress(usage, character,
                    {(modifiers & MODIFIER_SHIFT) != 0, (modifiers & MODIFIER_CTRL) != 0,
                     (modifiers & MODIFIER_ALT) != 0, (modifiers & MODIFIER_LEFT_ALT) != 0});
    switch (press.kind) {
      case KeyPress::TEXT:
      case KeyPress::KEY:
      case KeyPress::NONE:
        deliver(usage, press, typed);
        break;
      case KeyPress::PAUSE:
        keyPaused_ = !keyPaused_;
        break;
      case KeyPress::TOGGLE_MUTE:
        muted_ = !muted_;
        stream_.setLevel(sound::volumeGain(volume_), muted_);
        break;
      case KeyPress::VOLUME_DOWN:
      case KeyPress::VOLUME_UP:
        // A volume key also turns the sound back on.
        volume_ = std::clamp(volume_ + (press.kind == KeyPress::VOLUME_UP ? sound::VOLUME_STEP
                                                                          : -sound::VOLUME_STEP),
                             0, sound::MAX_VOLUME);
        muted_ = false;
        stream_.setLevel(sound::volumeGain(volume_), muted_);
        break;
      case KeyPress::TOGGLE_FULLSCREEN:  // the page's
      case KeyPress::SCREENSHOT:         // the browser's own
        break;
    }
    return press.kind;
  }
  void keyUp(int usage) { typematic_.release(usage); }
  // A key for the game, or, as on the PC, the key that ends a pause, which goes
  // no further.
  void deliver(int usage, const KeyPress& press, char32_t typed) {
    if (keyPaused_) {
      keyPaused_ = false;
      return;
    }
    std::optional<Keystroke> stroke;
    if (press.kind == KeyPress::KEY) stroke = press.key;
    if (press.kind == KeyPress::TEXT) {
      if (const auto code = cp437FromUnicode(typed)) stroke = characterKey(*code);
    }
    typematic_.press(usage, now());
    if (!stroke) return;
    // Ctrl-Break, like the PC's Pause key, never repeats.
    if (*stroke != CTRL_BREAK) typematic_.deliver(*stroke);
    keys_.push(*stroke);
  }
  // At an animation frame: the changed parts of the frame through the window's
  // scaler onto the canvas, or all of it after a change of size.
  void frame() {
    frameAsked_ = false;
    if (pixels_ == nullptr) return;
    const int width = kelmoran_canvas_width(), height = kelmoran_canvas_height();
    if (!scaler_ || width != pictureWidth_ || height != pictureHeight_) {
      pictureWidth_ = width;
      pictureHeight_ = height;
      picture_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
      scaler_.emplace(layoutFrame(width, height, 0));
      mustPresent_ = true;
    }
    auto* out = reinterpret_cast<std::uint8_t*>(picture_.data());
    const int pitch = width * 4;
    regions_.clear();
    if (mustPresent_) {
      regions_.push_back({0, 0, FRAME_WIDTH, FRAME_HEIGHT});
    } else {
      findChangedRegions(pixels_, shown_.data(), regions_);
    }
    // A frame held on screen counts as shown, changed or not.
    if (regions_.empty() && !holding_) return;
    for (const Rect& region : regions_) {
      const Rect reach = scaler_->outputOf(region);
      scaler_->scale(pixels_, pixelTable_, reach, out, pitch);
      if (!mustPresent_) {
        kelmoran_put(out, width, height, reach.x, reach.y, reach.width, reach.height);
      }
    }
    if (mustPresent_) {
      clearBars(scaler_->layout(), width, height, CANVAS_FORMAT.black(), out, pitch);
      kelmoran_put(out, width, height, 0, 0, width, height);
    }
    std::memcpy(shown_.data(), pixels_, shown_.size());
    mustPresent_ = holding_ = false;
    ++framesShown_;
  }
  // The sound's level from the page's settings, and back to them after a sound key.
  void setSound(int volume, bool muted) {
    volume_ = std::clamp(volume, 0, sound::MAX_VOLUME);
    muted_ = muted;
    stream_.setLevel(sound::volumeGain(volume_), muted_);
  }
  int volume() const { return volume_; }
  bool muted() const { return muted_; }
  void resized() {
    mustPresent_ = true;
    askForFrame();
  }
  void render(float* out, std::size_t count) {
    bool ticked = false;
    stream_.render(out, count, [&] {
      if (const TickHandler handler = handler_) {
        handler();
        ticked = true;
      }
    });
    if (ticked && wakeOnTick_) kelmoran_tick_ran();
  }

 private:
  static std::int64_t localMicroseconds() {
    return static_cast<std::int64_t>(kelmoran_local_microseconds());
  }
  static std::uint64_t now() {
    return static_cast<std::uint64_t>(kelmoran_monotonic_microseconds());
  }
  void sleep(double milliseconds) {
    kelmoran_sleep(milliseconds);
    lastYield_ = kelmoran_monotonic_microseconds();
  }
  bool frameChanged() const {
    return pixels_ != nullptr &&
           (mustPresent_ || std::memcmp(shown_.data(), pixels_, shown_.size()) != 0);
  }
  void askForFrame() {
    if (frameAsked_) return;
    frameAsked_ = true;
    kelmoran_request_frame();
  }
  // Without Web Audio the music timer keeps its pace from the monotonic clock;
  // the samples are made and dropped, so the tunes keep their lengths.
  void runClockTicks() {
    if (handler_ == nullptr || kelmoran_audio_live() != 0) return;
    const auto due = static_cast<std::int64_t>((kelmoran_monotonic_microseconds() - clockStart_) *
                                               static_cast<double>(sound::SAMPLE_RATE) / 1e6);
    std::array<float, 512> scratch{};
    while (clockSamples_ < due) {
      const auto count = static_cast<std::size_t>(
          std::min<std::int64_t>(due - clockSamples_, static_cast<std::int64_t>(scratch.size())));
      render(scratch.data(), count);
      clockSamples_ += static_cast<std::int64_t>(count);
    }
  }
  void repeatKey() {
    for (std::uint64_t repeats = typematic_.due(now()); repeats > 0; --repeats) {
      if (!keys_.push(typematic_.stroke())) break;
    }
  }

  const std::uint8_t* pixels_ = nullptr;
  PixelTable pixelTable_{};
  std::array<std::uint8_t, FRAME_BYTES> shown_{};
  std::optional<FrameScaler> scaler_;
  std::vector<std::uint32_t> picture_;  // the canvas's pixels
  int pictureWidth_ = 0, pictureHeight_ = 0;
  std::vector<Rect> regions_;
  bool mustPresent_ = true;  // the whole canvas at the next animation frame
  bool holding_ = false;     // a frame to hold waits for the next animation frame
  bool frameAsked_ = false;
  std::uint64_t framesShown_ = 0;
  IdleWatch idleWatch_;
  double lastYield_ = 0;

  KeyBuffer keys_;
  Typematic typematic_{1000000};

  sound::SpeakerStream stream_;
  TickHandler handler_ = nullptr;
  bool wakeOnTick_ = false;
  bool keyPaused_ = false;
  bool muted_ = false;
  int volume_ = sound::DEFAULT_VOLUME;
  double clockStart_ = 0;
  std::int64_t clockSamples_ = 0;
};

}  // namespace

std::unique_ptr<Host> openWebHost() {
  auto host = std::make_unique<WebHost>();
  theHost = host.get();
  return host;
}

}  // namespace platform

// Called by the page while the program yields.
extern "C" {

EMSCRIPTEN_KEEPALIVE int kelmoran_key_down(int usage, int character, int modifiers, int typed) {
  return platform::theHost == nullptr
             ? platform::KeyPress::NONE
             : platform::theHost->keyDown(usage, static_cast<char32_t>(character), modifiers,
                                          static_cast<char32_t>(typed));
}

EMSCRIPTEN_KEEPALIVE void kelmoran_key_up(int usage) {
  if (platform::theHost != nullptr) platform::theHost->keyUp(usage);
}

EMSCRIPTEN_KEEPALIVE void kelmoran_frame() {
  if (platform::theHost != nullptr) platform::theHost->frame();
}

EMSCRIPTEN_KEEPALIVE void kelmoran_resized() {
  if (platform::theHost != nullptr) platform::theHost->resized();
}

// The frame's palette indices, which the page hashes at the end of a replay.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelmoran_frame_pixels() {
  return platform::attachedFrame;
}

EMSCRIPTEN_KEEPALIVE void kelmoran_set_sound(int volume, int muted) {
  if (platform::theHost != nullptr) platform::theHost->setSound(volume, muted != 0);
}

// The volume, plus 256 when the sound is muted; -1 before the host is open.
EMSCRIPTEN_KEEPALIVE int kelmoran_sound() {
  if (platform::theHost == nullptr) return -1;
  return platform::theHost->volume() + (platform::theHost->muted() ? 256 : 0);
}

// Silence once the program and its host have gone.
EMSCRIPTEN_KEEPALIVE void kelmoran_render(float* out, int count) {
  if (platform::theHost != nullptr) {
    platform::theHost->render(out, static_cast<std::size_t>(count));
  } else {
    std::fill(out, out + count, 0.0f);
  }
}
}

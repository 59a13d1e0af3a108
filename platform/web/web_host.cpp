#include "platform/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "platform/host_core.h"
#include "platform/pc_clock.h"
#include "platform/sound/gain.h"
#include "platform/ticked_stream.h"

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
// rows, onto the canvas: once a frame, the area of all that changed.
void kelmoran_put(const std::uint8_t* picture, int canvasWidth, int canvasHeight, int x, int y,
                  int width, int height);
// Whether Web Audio pulls the samples (and so drives the music timer), also
// while the page holds it for silence.
int kelmoran_audio_live();
// The speaker sounds or a tune plays: Web Audio held for silence goes on.
void kelmoran_sound_wanted();
int kelmoran_hidden();
void kelmoran_show_paused(int paused);
void kelmoran_output(const char* bytes, int count);
void kelmoran_ended();
void kelmoran_line_entry(int waiting);
// Whether a game is being played: the page listens for pads but in a game.
void kelmoran_playing(int playing);
}

namespace platform {

namespace {

// A pass that never idles still lets the browser in this often.
constexpr double BUSY_YIELD_MICROSECONDS = 8000;

// Canvas pixels are bytes R, G, B, A in memory.
constexpr PixelFormat CANVAS_FORMAT{0, 8, 16};

constexpr int MODIFIER_SHIFT = 1, MODIFIER_CTRL = 2, MODIFIER_ALT = 4, MODIFIER_LEFT_ALT = 8;
// The keypad's key gives its arrow, as it does with NumLock off.
constexpr int MODIFIER_KEYPAD_ARROW = 16;

// The page's canvas: the picture in memory, canvas-sized, of which the
// rectangles drawn are put onto the canvas.
class CanvasPicture final : public PictureOutput {
 public:
  std::optional<Pixels> begin() override {
    const int width = kelmoran_canvas_width(), height = kelmoran_canvas_height();
    const bool fresh = width != width_ || height != height_;
    if (fresh) {
      width_ = width;
      height_ = height;
      picture_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    }
    return Pixels{reinterpret_cast<std::uint8_t*>(picture_.data()),
                  width * 4,
                  width,
                  height,
                  CANVAS_FORMAT,
                  fresh};
  }
  // One copy onto the canvas a frame, however many rectangles changed: each
  // copy costs the browser a pass over the canvas.
  bool put(const std::vector<Rect>& rects) override {
    if (rects.empty()) return true;
    int left = width_, top = height_, right = 0, bottom = 0;
    for (const Rect& r : rects) {
      left = std::min(left, r.x);
      top = std::min(top, r.y);
      right = std::max(right, r.x + r.width);
      bottom = std::max(bottom, r.y + r.height);
    }
    if (right <= left || bottom <= top) return true;
    kelmoran_put(reinterpret_cast<const std::uint8_t*>(picture_.data()), width_, height_, left, top,
                 right - left, bottom - top);
    return true;
  }

 private:
  std::vector<std::uint32_t> picture_;
  int width_ = 0, height_ = 0;
};

class WebHost;
// The open host, which the page's calls reach; none once it has gone.
WebHost* theHost = nullptr;
// The program's frame, which outlives the host (a replay's last screen is
// hashed after its host has gone).
const std::uint8_t* attachedFrame = nullptr;

class WebHost final : public HostCore, public ToneDevice {
 public:
  WebHost(const ColourLook& look, std::function<bool()> playing)
      : HostCore({sound::DEFAULT_VOLUME, false}, true, {}, look),
        look_(look),
        playing_(std::move(playing)) {
    watchPlay(playing_);
    kelmoran_playing(0);
    lastYield_ = kelmoran_monotonic_microseconds();
  }
  ~WebHost() override {
    if (theHost == this) theHost = nullptr;
  }
  // The page shows a replay's marker and end card itself.
  bool showReplay(ReplayView) override { return false; }
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override {
    HostCore::attachFrame(pixels, palette);
    attachedFrame = pixels;
  }

  void poll() override {
    HostCore::poll();
    runClockTicks();
    if (const bool playing = playing_ && playing_(); playing != playingShown_) {
      playingShown_ = playing;
      kelmoran_playing(playing ? 1 : 0);
    }
    if (kelmoran_monotonic_microseconds() - lastYield_ > BUSY_YIELD_MICROSECONDS) sleep(0);
  }

  void holdFrame() override {
    holding_ = true;
    askForFrame();
    const std::uint64_t shown = framesShown_;
    while (framesShown_ == shown && !paused()) sleep(DISPLAY_FRAME_MILLISECONDS);
  }

  bool quitRequested() override { return false; }
  void writeOutput(std::string_view bytes) override {
    kelmoran_output(bytes.data(), static_cast<int>(bytes.size()));
  }
  // The canvas is the console: a run-time error waits for a key there.
  bool consoleRedirected() override { return false; }
  ToneDevice& tones() override { return *this; }
  void restoreDisplay() override { kelmoran_ended(); }
  // The page offers its name field while the game's line entry waits.
  void lineEntry(bool waiting) override {
    HostCore::lineEntry(waiting);
    kelmoran_line_entry(waiting ? 1 : 0);
  }

  // One thread: the page's callbacks (audio, keys, frames) run only while the
  // program is yielding, never inside a locked stretch.
  void lock() override {}
  void unlock() override {}
  void startMusicTimer(TickHandler handler) override {
    stream_.startMusicTimer(handler);
    kelmoran_sound_wanted();
    clockStart_ = kelmoran_monotonic_microseconds();
    clockSamples_ = 0;
  }
  void stopMusicTimer() override { stream_.stopMusicTimer(); }
  bool musicTimerRunning() const override { return stream_.musicTimerRunning(); }
  void setSpeaker(bool on, std::uint16_t divisor) override {
    stream_.setSpeaker(on, divisor);
    speakerOn_ = on;
    if (on) kelmoran_sound_wanted();
  }
  void waitForTick() override {
    if (!stream_.musicTimerRunning()) return;
    wakeOnTick_ = true;
    sleep(DISPLAY_FRAME_MILLISECONDS);
    wakeOnTick_ = false;
  }

  // From the page.
  int keyDown(int usage, char32_t character, int modifiers, char32_t typed) {
    // A page that gets a key is shown, though the program may not have looked
    // since it was hidden: that pause is over, and the key is the game's.
    takeEvents();
    KeyDown down;
    down.usage = usage;
    down.character = character;
    down.modifiers = {(modifiers & MODIFIER_SHIFT) != 0, (modifiers & MODIFIER_CTRL) != 0,
                      (modifiers & MODIFIER_ALT) != 0, (modifiers & MODIFIER_LEFT_ALT) != 0};
    down.numLock = (modifiers & MODIFIER_KEYPAD_ARROW) == 0;
    const KeyPress::Kind kind = HostCore::keyDown(down);
    if (kind == KeyPress::TEXT) text(typed);
    // Full screen is the page's; the screenshot, the browser's own.
    return kind;
  }
  // At an animation frame: what changed of the frame onto the canvas, or all
  // of it after a change of size.
  void frame() {
    frameAsked_ = false;
    // A frame held on screen counts as shown, changed or not.
    if (!presentFrame(canvas_) && !holding_) return;
    holding_ = false;
    ++framesShown_;
  }
  // The sound's level from the page's settings, and back to them after a sound key.
  void setSound(int volume, bool muted) { useSoundLevel({volume, muted}); }
  void resized() {
    repaint();
    askForFrame();
  }
  // The page's colour settings, shown at once.
  void changeLook(const ColourSetting& setting, bool calmFlashes) {
    look_.setting = setting;
    look_.calmFlashes = calmFlashes;
    setLook(look_);
    askForFrame();
  }
  // Renders count samples: RENDER_TICKED when a music tick that the program
  // waits for ran among them, RENDER_SILENT when nothing will sound until the
  // program asks (no tune, the speaker off, or paused), so that the page may
  // hold Web Audio once what it plays has faded.
  int render(float* out, std::size_t count) {
    const bool ticked = stream_.render(out, count) && wakeOnTick_;
    const bool silent = soundPaused_ || (!stream_.musicTimerRunning() && !speakerOn_);
    return (ticked ? RENDER_TICKED : 0) | (silent ? RENDER_SILENT : 0);
  }
  static constexpr int RENDER_TICKED = 1, RENDER_SILENT = 2;

 private:
  std::uint64_t monotonicMicroseconds() override {
    return static_cast<std::uint64_t>(kelmoran_monotonic_microseconds());
  }
  std::int64_t localMicroseconds() override {
    return static_cast<std::int64_t>(kelmoran_local_microseconds());
  }
  // The page's events come while the program sleeps; whether it is hidden is
  // asked.
  void takeEvents() override { hiddenChanged(kelmoran_hidden() != 0); }
  // Without Web Audio the music ticks run by the clock at the polls: a wait
  // for the next one lasts a display frame at most, which keeps a tune's notes
  // in step with the picture without waking at every tick.
  void waitForEvents(std::int64_t microseconds, bool untilMusicTick) override {
    if (untilMusicTick && kelmoran_audio_live() == 0) {
      microseconds = std::min(microseconds, DISPLAY_FRAME_MICROSECONDS);
    }
    wakeOnTick_ = untilMusicTick;
    sleep(static_cast<double>(microseconds) / 1000.0);
    wakeOnTick_ = false;
  }
  // A frame asked for is drawn from the frame as it is then: no need to
  // compare the frame again until it has been shown.
  void presentIfDue() override {
    if (!frameAsked_ && frameChanged()) askForFrame();
  }
  // The page asked for an animation frame: it wakes the sleep.
  std::optional<std::int64_t> microsecondsToFrame() override {
    presentIfDue();
    if (!frameAsked_) return std::nullopt;
    return DISPLAY_FRAME_MICROSECONDS;
  }
  void setSoundLevel(const SoundLevel& level) override {
    stream_.setLevel(level.volume, level.muted);
  }
  // The clock goes on through a pause; its samples are not made up afterwards.
  void setSoundPaused(bool paused) override {
    stream_.setPaused(paused);
    soundPaused_ = paused;
    if (paused) return;
    kelmoran_sound_wanted();
    clockStart_ =
        kelmoran_monotonic_microseconds() -
        static_cast<double>(clockSamples_) * 1e6 / static_cast<double>(sound::SAMPLE_RATE_HZ);
  }
  // A key or the page shown again wakes a pause; it looks once a second.
  std::int64_t pauseWaitMicroseconds() override { return 1000000; }
  void showStatus() override {
    if (paused() == pauseShown_) return;
    pauseShown_ = paused();
    kelmoran_show_paused(pauseShown_ ? 1 : 0);
  }

  void sleep(double milliseconds) {
    kelmoran_sleep(milliseconds);
    lastYield_ = kelmoran_monotonic_microseconds();
    takeEvents();
  }
  void askForFrame() {
    if (frameAsked_) return;
    frameAsked_ = true;
    kelmoran_request_frame();
  }
  // Without Web Audio the music timer keeps its pace from the monotonic clock;
  // the samples are made and dropped, so the tunes keep their lengths.
  void runClockTicks() {
    if (!stream_.musicTimerRunning() || kelmoran_audio_live() != 0) return;
    const auto due = static_cast<std::int64_t>((kelmoran_monotonic_microseconds() - clockStart_) *
                                               static_cast<double>(sound::SAMPLE_RATE_HZ) / 1e6);
    std::array<float, 512> scratch{};
    while (clockSamples_ < due) {
      const auto count = static_cast<std::size_t>(
          std::min<std::int64_t>(due - clockSamples_, static_cast<std::int64_t>(scratch.size())));
      render(scratch.data(), count);
      clockSamples_ += static_cast<std::int64_t>(count);
    }
  }

  static constexpr double DISPLAY_FRAME_MILLISECONDS =
      static_cast<double>(DISPLAY_FRAME_MICROSECONDS) / 1000.0;

  ColourLook look_;  // the colours of the page's settings
  std::function<bool()> playing_;
  bool playingShown_ = false;  // what the page was last told of playing_
  CanvasPicture canvas_;
  bool holding_ = false;  // a frame to hold waits for the next animation frame
  bool frameAsked_ = false;
  std::uint64_t framesShown_ = 0;
  double lastYield_ = 0;
  bool pauseShown_ = false;

  TickedStream stream_;
  bool speakerOn_ = false;
  bool soundPaused_ = false;
  bool wakeOnTick_ = false;
  double clockStart_ = 0;
  std::int64_t clockSamples_ = 0;
};

}  // namespace

std::unique_ptr<Host> openWebHost(const ColourLook& look, const Comforts& comforts,
                                  std::function<bool()> playing) {
  auto host = std::make_unique<WebHost>(look, std::move(playing));
  host->useComforts(comforts);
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

// An action of the page's buttons begins (down 1) or ends, numbered as
// platform::Action.
EMSCRIPTEN_KEEPALIVE void kelmoran_action(int action, int down) {
  if (platform::theHost == nullptr || action < 0 ||
      action > static_cast<int>(platform::Action::DOWN)) {
    return;
  }
  if (down != 0) {
    platform::theHost->actionDown(static_cast<platform::Action>(action));
  } else {
    platform::theHost->actionUp(static_cast<platform::Action>(action));
  }
}

EMSCRIPTEN_KEEPALIVE void kelmoran_pointer_down() {
  if (platform::theHost != nullptr) platform::theHost->pointerDown();
}

// A pad's button by its index in the standard mapping, and the left stick's
// axes (0 across, 1 down) from -32768 to 32767.
EMSCRIPTEN_KEEPALIVE void kelmoran_pad_button(int index, int down) {
  const auto button = platform::standardGamepadButton(index);
  if (platform::theHost != nullptr && button) platform::theHost->padButton(*button, down != 0);
}

EMSCRIPTEN_KEEPALIVE void kelmoran_pad_axis(int axis, int position) {
  if (platform::theHost == nullptr || axis < 0 || axis > 1) return;
  platform::theHost->padAxis(axis == 0 ? platform::PadAxis::LEFT_X : platform::PadAxis::LEFT_Y,
                             position);
}

EMSCRIPTEN_KEEPALIVE void kelmoran_pad_added() {
  if (platform::theHost != nullptr) platform::theHost->padAdded();
}

EMSCRIPTEN_KEEPALIVE void kelmoran_pad_removed() {
  if (platform::theHost != nullptr) platform::theHost->padRemoved();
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
  const platform::SoundLevel& level = platform::theHost->soundLevel();
  return level.volume + (level.muted ? 256 : 0);
}

// palette: 0 normal, 1 protan, 2 deutan, 3 tritan, 4 all; the others 0 or 1.
EMSCRIPTEN_KEEPALIVE void kelmoran_set_look(int palette, int patterns, int calmFlashes) {
  if (platform::theHost == nullptr || palette < 0 || palette > 4) return;
  platform::theHost->changeLook({static_cast<platform::BlockPalette>(palette), patterns != 0},
                                calmFlashes != 0);
}

// Silence once the program and its host have gone. The flags of WebHost::render.
EMSCRIPTEN_KEEPALIVE int kelmoran_render(float* out, int count) {
  if (platform::theHost != nullptr) {
    return platform::theHost->render(out, static_cast<std::size_t>(count));
  }
  std::fill(out, out + count, 0.0f);
  return platform::WebHost::RENDER_SILENT;
}
}

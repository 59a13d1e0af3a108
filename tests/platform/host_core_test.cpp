#include "platform/host_core.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scancodes.h"

namespace {

using platform::KeyDown;
using platform::KeyPress;
using platform::Keystroke;
using platform::Rect;
namespace usage = platform::usage;

constexpr int USAGE_A = 4, USAGE_J = 13, USAGE_M = 16, USAGE_MINUS = 45, USAGE_EQUAL = 46,
              USAGE_LEFT_SHIFT = 225;
constexpr std::int64_t PAUSE_WAIT = 100000;
constexpr Keystroke A{'a', 30}, ESC{27, 1}, EIGHT{'8', 72}, LEFT{0, 75};

// A picture of memory, 640 x 400 for square pixels in whole factors: every
// frame pixel a block of 2 x 2, so a cell of 8 frame pixels is 16 output pixels.
class MemoryPicture final : public platform::PictureOutput {
 public:
  static constexpr int WIDTH = 640, HEIGHT = 400;
  std::optional<Pixels> begin() override {
    const bool wasFresh = fresh;
    fresh = false;
    return Pixels{reinterpret_cast<std::uint8_t*>(pixels.data()),
                  WIDTH * 4,
                  WIDTH,
                  HEIGHT,
                  platform::PixelFormat{},
                  wasFresh};
  }
  bool put(const std::vector<Rect>& rects) override {
    puts.push_back(rects);
    return true;
  }
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * WIDTH + x)]; }

  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(WIDTH * HEIGHT, 0);
  std::vector<std::vector<Rect>> puts;
  bool fresh = true;
};

// A host of the core on a fake clock: a wait lets time pass and brings the
// next event waiting in `arriving`; presentation is due at every poll.
class FakeHost final : public platform::HostCore {
 public:
  explicit FakeHost(platform::SoundLevel level = {40, false}, bool pauseOnFocusLoss = true,
                    bool ticksAtPolls = false)
      : HostCore(level, pauseOnFocusLoss, {true, true}), ticksAtPolls_(ticksAtPolls) {
    palette[7][0] = palette[7][1] = palette[7][2] = 63;
    attachFrame(frame.data(), &palette);
  }

  // Host
  void holdFrame() override {}
  bool quitRequested() override { return quit; }
  void writeOutput(std::string_view) override {}
  bool consoleRedirected() override { return false; }
  platform::ToneDevice& tones() override { return tones_; }
  void restoreDisplay() override {}

  using HostCore::frameChanged;

  std::uint64_t now = 1000;
  std::int64_t local = 65000;  // 10 ms into a system tick; it stands still
  bool quit = false;
  std::deque<std::function<void(FakeHost&)>> arriving;
  std::vector<std::int64_t> waits;
  std::vector<platform::SoundLevel> levels;
  std::vector<bool> soundPaused;
  std::vector<std::string> statuses;
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  platform::Palette palette{};
  MemoryPicture picture;
  std::optional<std::int64_t> toFrame;
  bool musicRunning = false;

 private:
  class Tones final : public platform::ToneDevice {
   public:
    explicit Tones(const FakeHost& host) : host_(host) {}
    void lock() override {}
    void unlock() override {}
    void startMusicTimer(platform::TickHandler) override {}
    void stopMusicTimer() override {}
    bool musicTimerRunning() const override { return host_.musicRunning; }
    void setSpeaker(bool, std::uint16_t) override {}
    void waitForTick() override {}

   private:
    const FakeHost& host_;
  };

  std::uint64_t monotonicMicroseconds() override { return now; }
  std::int64_t localMicroseconds() override { return local; }
  void takeEvents() override {}
  void waitForEvents(std::int64_t microseconds, bool) override {
    waits.push_back(microseconds);
    now += static_cast<std::uint64_t>(microseconds);
    if (arriving.empty()) return;
    const auto event = arriving.front();
    arriving.pop_front();
    event(*this);
  }
  void presentIfDue() override { presentFrame(picture); }
  std::optional<std::int64_t> microsecondsToFrame() override { return toFrame; }
  void setSoundLevel(const platform::SoundLevel& level) override { levels.push_back(level); }
  void setSoundPaused(bool paused) override { soundPaused.push_back(paused); }
  bool musicTicksAtPolls() override { return ticksAtPolls_; }
  std::int64_t pauseWaitMicroseconds() override { return PAUSE_WAIT; }
  void showStatus() override {
    const std::string status = paused() ? "paused " + std::string(notice()) : std::string(notice());
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  }

  bool ticksAtPolls_;
  Tones tones_{*this};
};

KeyDown down(int usage, char32_t character = 0, platform::KeyModifiers modifiers = {}) {
  KeyDown key;
  key.usage = usage;
  key.character = character;
  key.modifiers = modifiers;
  return key;
}
constexpr platform::KeyModifiers LEFT_ALT{false, false, true, true};

// One event from the adapter.
using Event = std::function<void(FakeHost&)>;
Event press(KeyDown key) {
  return [key](FakeHost& host) { host.keyDown(key); };
}
Event typed(char32_t codePoint) {
  return [codePoint](FakeHost& host) { host.text(codePoint); };
}
// A key that types text: the press, then its text.
std::vector<Event> letter(int usage, char32_t character) {
  return {press(down(usage, character)), typed(character)};
}

std::vector<Keystroke> drain(platform::KeyBuffer& keys) {
  std::vector<Keystroke> taken;
  Keystroke key;
  while (keys.pop(key)) taken.push_back(key);
  return taken;
}

TEST(HostCoreTest, EventsGiveKeysPauseSoundAndNotices) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    std::vector<Keystroke> keys = {};
    bool paused = false;
    platform::SoundLevel level{40, false};
    std::string notice = {};
    platform::SoundLevel start{40, false};
    bool pauseOnFocusLoss = true;
  };
  KeyDown shift = down(USAGE_LEFT_SHIFT);
  shift.modifierKey = true;
  KeyDown boundJ = down(USAGE_J, 'j');
  boundJ.bound = LEFT;
  KeyDown boundPause = down(usage::PAUSE);
  boundPause.bound = LEFT;
  KeyDown repeatA = down(USAGE_A, 'a');
  repeatA.desktopRepeat = true;
  const auto focus = [](bool focused) {
    return [focused](FakeHost& host) { host.focusChanged(focused); };
  };
  const auto hidden = [](bool hidden) {
    return [hidden](FakeHost& host) { host.hiddenChanged(hidden); };
  };
  const Event click = [](FakeHost& host) { host.pointerDown(); };
  const Event pause = press(down(usage::PAUSE));
  const Event mute = press(down(USAGE_M, 'm', LEFT_ALT));
  const Event louder = press(down(USAGE_EQUAL, '=', LEFT_ALT));
  const Event softer = press(down(USAGE_MINUS, '-', LEFT_ALT));
  const auto then = [](std::vector<Event> first, const std::vector<Event>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };

  const Case cases[] = {
      {.what = "a letter comes as its text", .events = letter(USAGE_A, 'a'), .keys = {A}},
      {.what = "a key of the table is its keystroke",
       .events = {press(down(usage::ESCAPE))},
       .keys = {ESC}},
      {.what = "the text of a key delivered by itself is dropped",
       .events = {press(down(usage::KP_8, '8')), typed('8')},
       .keys = {EIGHT}},
      {.what = "the desktop's repeat and its text are dropped",
       .events = then(letter(USAGE_A, 'a'), {press(repeatA), typed('a')}),
       .keys = {A}},
      {.what = "Pause pauses", .events = {pause}, .paused = true},
      {.what = "the key that ends a pause goes no further",
       .events = then({pause}, letter(USAGE_A, 'a'))},
      {.what = "a modifier key does not end a pause",
       .events = {pause, press(shift)},
       .paused = true},
      {.what = "Pause again ends the pause", .events = {pause, pause}},
      {.what = "losing the focus pauses", .events = {focus(false)}, .paused = true},
      {.what = "the focus back ends its pause", .events = {focus(false), focus(true)}},
      {.what = "a key ends a pause of the focus",
       .events = then({focus(false)}, letter(USAGE_A, 'a'))},
      {.what = "losing the focus, told not to pause",
       .events = {focus(false)},
       .pauseOnFocusLoss = false},
      {.what = "a hidden page pauses until it shows", .events = {hidden(true)}, .paused = true},
      {.what = "a page shown again goes on", .events = {hidden(true), hidden(false)}},
      {.what = "a click ends a pause", .events = {pause, click}},
      {.what = "a click of a running game is nothing", .events = {click}},
      {.what = "a settings' key types its game key, never its text",
       .events = {press(boundJ), typed('j')},
       .keys = {LEFT}},
      {.what = "a settings' key stays a host key", .events = {press(boundPause)}, .paused = true},
      {.what = "Alt+M turns the sound off",
       .events = {mute},
       .level = {40, true},
       .notice = "sound off"},
      {.what = "Alt+M again turns it on",
       .events = {mute, mute},
       .level = {40, false},
       .notice = "sound on"},
      {.what = "a volume key steps by ten and turns the sound on",
       .events = {softer},
       .level = {30, false},
       .notice = "volume 30",
       .start = {40, true}},
      {.what = "the volume stops at 100",
       .events = {louder},
       .level = {100, false},
       .notice = "volume 100",
       .start = {95, false}},
      {.what = "the volume stops at 0",
       .events = {softer},
       .level = {0, false},
       .notice = "volume 0",
       .start = {5, false}},
  };
  for (const Case& c : cases) {
    FakeHost host(c.start, c.pauseOnFocusLoss);
    for (const Event& event : c.events) event(host);
    EXPECT_EQ(drain(host.keys()), c.keys) << c.what;
    EXPECT_EQ(host.paused(), c.paused) << c.what;
    EXPECT_EQ(host.soundLevel().volume, c.level.volume) << c.what;
    EXPECT_EQ(host.soundLevel().muted, c.level.muted) << c.what;
    EXPECT_EQ(host.notice(), c.notice) << c.what;
    // The sound device hears every change and nothing else.
    if (c.notice.empty()) {
      EXPECT_TRUE(host.levels.empty()) << c.what;
    } else {
      ASSERT_FALSE(host.levels.empty()) << c.what;
      EXPECT_EQ(host.levels.back().volume, c.level.volume) << c.what;
      EXPECT_EQ(host.levels.back().muted, c.level.muted) << c.what;
    }
  }
}

TEST(HostCoreTest, TheSettingsLevelIsTakenQuietly) {
  FakeHost host;
  host.useSoundLevel({120, true});
  EXPECT_EQ(host.soundLevel().volume, 100);
  EXPECT_TRUE(host.soundLevel().muted);
  ASSERT_EQ(host.levels.size(), 1u);
  EXPECT_EQ(host.levels[0].volume, 100);
  EXPECT_EQ(host.notice(), "");
  EXPECT_FALSE(host.soundChanged());
  host.keyDown(down(USAGE_MINUS, '-', LEFT_ALT));
  EXPECT_TRUE(host.soundChanged());
}

TEST(HostCoreTest, ANoticeLastsThreeSeconds) {
  FakeHost host;
  host.notify("screenshot");
  host.now += 2999999;
  EXPECT_EQ(host.notice(), "screenshot");
  host.now += 1;
  EXPECT_EQ(host.notice(), "");
}

TEST(HostCoreTest, TheHeldKeyRepeatsAtThePollsButCtrlBreakNever) {
  struct Step {
    std::uint64_t at;  // microseconds since the press
    std::size_t keys;  // in the buffer after the poll then
  };
  // The first repeat 500 ms after the press, then every 1/10.9 s (91 743 us).
  const Step steps[] = {{499999, 1}, {500000, 2}, {591742, 2}, {591743, 3}, {683486, 4}};
  FakeHost host;
  const std::uint64_t pressed = host.now;
  for (const Event& event : letter(USAGE_A, 'a')) event(host);
  for (const Step& step : steps) {
    host.now = pressed + step.at;
    host.poll();
    EXPECT_EQ(host.keys().size(), static_cast<int>(step.keys)) << step.at;
  }
  host.keyUp(USAGE_A);
  host.now += 1000000;
  host.poll();
  EXPECT_EQ(host.keys().size(), 4) << "after the release";

  FakeHost breaking;
  breaking.keyDown(down(usage::PAUSE, 0, {false, true, false, false}));
  breaking.now += 2000000;
  breaking.poll();
  EXPECT_EQ(drain(breaking.keys()), std::vector<Keystroke>{platform::CTRL_BREAK});
}

TEST(HostCoreTest, APollHoldsThePauseWithTheSoundStillUntilAKey) {
  FakeHost host;
  host.keyDown(down(USAGE_M, 'm', LEFT_ALT));
  host.keyDown(down(usage::PAUSE));
  host.arriving = {[](FakeHost&) {}, [](FakeHost&) {},
                   [](FakeHost& h) { h.keyDown(down(USAGE_A, 'a')); }};
  host.picture.puts.clear();
  host.poll();
  EXPECT_FALSE(host.paused());
  EXPECT_TRUE(host.keys().empty());
  // Woken at the host's pace, to see a quit, or at the notice's end.
  EXPECT_EQ(host.waits, (std::vector<std::int64_t>{100000, 100000, 100000}));
  EXPECT_EQ(host.soundPaused, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.statuses,
            (std::vector<std::string>{"sound off", "paused sound off", "sound off"}));
  // Paused, the picture is drawn whole (dimmed, the cue over it), once as the
  // pause starts and once more as it ends.
  const std::vector<Rect> whole{{0, 0, MemoryPicture::WIDTH, MemoryPicture::HEIGHT}};
  EXPECT_EQ(host.picture.puts, (std::vector<std::vector<Rect>>{whole, whole}));
}

TEST(HostCoreTest, APauseWaitsNoLongerThanItsNoticeAndEndsAtAQuit) {
  FakeHost host;
  host.keyDown(down(USAGE_M, 'm', LEFT_ALT));
  host.now += platform::NOTICE_MICROSECONDS - 30000;
  host.keyDown(down(usage::PAUSE));
  host.arriving = {[](FakeHost&) {}, [](FakeHost& h) { h.quit = true; }};
  host.poll();
  EXPECT_TRUE(host.paused());
  EXPECT_EQ(host.waits, (std::vector<std::int64_t>{30000, 100000}));
  EXPECT_EQ(host.statuses.back(), "paused ");
}

TEST(HostCoreTest, AnIdlePollSleepsUntilTheFirstThingDue) {
  struct Case {
    const char* what;
    std::optional<std::int64_t> toFrame;
    bool musicRunning;
    bool ticksAtPolls;
    bool keyHeld;
    std::int64_t sleep;
  };
  // The clock 10 ms into a system tick: the next one is 44 851 us away.
  const Case cases[] = {
      {"until the next clock tick", std::nullopt, false, false, false, 109851 - 65000},
      {"until the frame is shown", 5000, false, false, false, 5000},
      {"until the held key's first repeat", std::nullopt, false, false, true, 3000},
      {"the music ticks at the polls: one music tick at most", std::nullopt, true, true, false,
       1717},
      {"the music ticks by themselves: no limit", std::nullopt, true, false, false, 44851},
  };
  for (const Case& c : cases) {
    FakeHost host({40, false}, true, c.ticksAtPolls);
    host.toFrame = c.toFrame;
    host.musicRunning = c.musicRunning;
    if (c.keyHeld) {
      for (const Event& event : letter(USAGE_A, 'a')) event(host);
      host.keys().clear();
      host.now += 500000 - 3000;
    }
    // The first poll sees the clock (and the key) as news; after it, polls
    // that find nothing new sleep only after a pass's worth of them.
    host.idle();
    for (int poll = 1; poll < platform::PASS_POLLS; ++poll) host.idle();
    EXPECT_TRUE(host.waits.empty()) << c.what;
    host.idle();
    EXPECT_EQ(host.waits, std::vector<std::int64_t>{c.sleep}) << c.what;
  }
}

TEST(HostCoreTest, OnlyWhatChangedIsPut) {
  FakeHost host;
  const std::vector<Rect> whole{{0, 0, MemoryPicture::WIDTH, MemoryPicture::HEIGHT}};
  host.poll();
  EXPECT_EQ(host.picture.puts, (std::vector<std::vector<Rect>>{whole})) << "the first picture";
  host.poll();
  EXPECT_EQ(host.picture.puts.size(), 1u) << "nothing changed";
  EXPECT_FALSE(host.frameChanged());

  // Two pixels in the cell at column 2, row 3, and one in the cell to the
  // right of it: one rectangle of two cells, each 16 output pixels.
  host.frame[static_cast<std::size_t>(3 * 8 * 320 + 2 * 8)] = 7;
  host.frame[static_cast<std::size_t>((3 * 8 + 7) * 320 + 2 * 8 + 5)] = 7;
  host.frame[static_cast<std::size_t>(3 * 8 * 320 + 3 * 8 + 1)] = 7;
  EXPECT_TRUE(host.frameChanged());
  host.poll();
  EXPECT_EQ(host.picture.puts.back(), (std::vector<Rect>{{32, 48, 32, 16}}));

  // New pixels of the host's, which hold nothing drawn: all of it again.
  host.picture.fresh = true;
  host.frame[0] = 1;
  host.poll();
  EXPECT_EQ(host.picture.puts.back(), whole);
  // The picture shows the frame in its palette: colour 7 white, 0 black.
  EXPECT_EQ(host.picture.at(32, 48), 0xFFFFFFFFu);
  EXPECT_EQ(host.picture.at(32 + 2 * 5 + 1, 48 + 2 * 7 + 1), 0xFFFFFFFFu);
  EXPECT_EQ(host.picture.at(34, 48), 0xFF000000u);
}

}  // namespace

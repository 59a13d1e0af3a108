/*
 * Drives a `platform::HostCore` through a test subclass, FakeHost, and checks what comes out:
 * keystrokes in the buffer, the pause, the sound level, notices, waits and the rectangles put to
 * the picture. Time stands still unless a test moves `now` or the core waits, so repeats, notices
 * and cards can be checked to the microsecond. Most tests are tables: a row holds events as
 * functions of the host, which run in order on a fresh FakeHost before the results are compared.
 * Events act at once, while repeats and drawing come with `poll()`, so checks of those follow a
 * poll. FakeHost records the core's calls in public members, and MemoryPicture keeps the pixels
 * drawn.
 */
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

// The letters follow the alphabet from A = 4, as on the USB HID keyboard page: J, nine letters on,
// is 13, and M, twelve on, is 16.
constexpr int USAGE_A = 4, USAGE_B = 5, USAGE_J = 13, USAGE_M = 16, USAGE_MINUS = 45,
              USAGE_EQUAL = 46, USAGE_LEFT_SHIFT = 225;
// The pause tests spell this wait out as 100000 in the lists they expect, so a change here has to
// be made there too.
constexpr std::int64_t PAUSE_WAIT = 100000;
// A character and a PC scan code. The code tells apart keys that type the same: EIGHT has 72, the
// keypad's 8, not the top row's. Character 0 stands for a key without text, as in LEFT.
constexpr Keystroke A{'a', 30}, ESC{27, 1}, EIGHT{'8', 72}, LEFT{0, 75};

// A picture of memory, 640 x 400 for square pixels in whole factors: every
// frame pixel a block of 2 x 2, so a cell of 8 frame pixels is 16 output pixels.
class MemoryPicture final : public platform::PictureOutput {
 public:
  static constexpr int WIDTH = 640, HEIGHT = 400;
  // Says `fresh` once and then clears it, so the first picture counts as holding nothing drawn and
  // later ones as still holding the last drawing. A test sets the flag again to play the loss of
  // the pixels.
  std::optional<Pixels> begin() override {
    const bool wasFresh = fresh;
    fresh = false;
    // The row length is in bytes, 640 pixels of 4 bytes or 2560, while `pixels` itself is indexed
    // in whole pixels.
    return Pixels{reinterpret_cast<std::uint8_t*>(pixels.data()),
                  WIDTH * 4,
                  WIDTH,
                  HEIGHT,
                  platform::PixelFormat{},
                  wasFresh};
  }
  // The drawing has already gone into `pixels` through the pointer `begin()` gave out, so nothing
  // is copied here. The number of entries in `puts` is how the tests tell whether a poll presented
  // anything.
  bool put(const std::vector<Rect>& rects) override {
    puts.push_back(rects);
    return true;
  }
  // Rows lie one after another: (32, 48) is element 48 * 640 + 32 = 30752. There is no range
  // check, so x must stay below WIDTH and y below HEIGHT.
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * WIDTH + x)]; }

  // The parentheses matter: with braces the two numbers would be the elements of a vector of
  // length 2.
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
    // Colour 7 is the only one given a value, and the picture shows its 63s as full white. The
    // other colours stay zero, so a test that wants a visible pixel writes a 7 into the frame.
    palette[7][0] = palette[7][1] = palette[7][2] = 63;
    // Done in the body because `frame` and `palette` are members of this class and do not exist
    // yet while the HostCore base is constructed.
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
  using HostCore::repaint;

  // Moved only by the tests and by `waitForEvents`. Tests that need exact moments keep its value
  // from the press and count from there.
  std::uint64_t now = 1000;
  std::int64_t local = 65000;  // 10 ms into a system tick; it stands still
  bool quit = false;
  // One entry is used up per wait, from the front. A wait that finds none just lets its time pass.
  std::deque<std::function<void(FakeHost&)>> arriving;
  std::vector<std::int64_t> waits;
  std::vector<platform::SoundLevel> levels;
  std::vector<bool> soundPaused;
  // What `showStatus` made, with a text equal to the one before it left out, so the tests check
  // the changes and not how often the core calls.
  std::vector<std::string> statuses;
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  platform::Palette palette{};
  MemoryPicture picture;
  // Empty means that no frame is due, so that frames set no limit to an idle sleep.
  std::optional<std::int64_t> toFrame;
  bool musicRunning = false;

 private:
  // A silent device. Its one answer with content is whether the music timer runs, read from the
  // host's `musicRunning` at the moment of the call, so a test can set that flag after
  // construction.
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
  // The wait is recorded and the clock moved before the event runs, so an event sees the time at
  // the end of the wait, as if it had arrived just then.
  void waitForEvents(std::int64_t microseconds, bool) override {
    waits.push_back(microseconds);
    now += static_cast<std::uint64_t>(microseconds);
    if (arriving.empty()) return;
    // Copied before the pop, which destroys the queue's own element; the function must still exist
    // when it is called two lines down.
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
  // The notice follows "paused " directly, so a pause without a notice reads "paused " with the
  // space at its end, and a test expects it in that form.
  void showStatus() override {
    const std::string status = paused() ? "paused " + std::string(notice()) : std::string(notice());
    if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  }

  bool ticksAtPolls_;
  // Tones only stores the reference, so handing it `*this` while the host is still being
  // constructed reads nothing too early.
  Tones tones_{*this};
};

// The fields not named here, such as `numLock`, `bound` and `desktopRepeat`, keep the defaults of
// KeyDown; tests that need them otherwise set them on the returned value.
KeyDown down(int usage, char32_t character = 0, platform::KeyModifiers modifiers = {}) {
  KeyDown key;
  key.usage = usage;
  key.character = character;
  key.modifiers = modifiers;
  return key;
}
// Modifiers are given by position, all of them bool: in the cases below the first is Shift and the
// second Ctrl. A change in the order of the fields would still compile and would change what these
// tests press.
constexpr platform::KeyModifiers LEFT_ALT{false, false, true, true};

// One event from the adapter.
using HostEvent = std::function<void(FakeHost&)>;
// The key is captured by value, because the event runs long after this call and its argument are
// gone.
HostEvent press(KeyDown key) {
  return [key](FakeHost& host) { host.keyDown(key); };
}
HostEvent typed(char32_t codePoint) {
  return [codePoint](FakeHost& host) { host.text(codePoint); };
}
// A key that types text: the press, then its text.
std::vector<HostEvent> letter(int usage, char32_t character) {
  // Two events, so a case can see that a press which is swallowed takes its text with it: after a
  // Pause, `letter(USAGE_A, 'a')` ends the pause and leaves the buffer empty.
  return {press(down(usage, character)), typed(character)};
}

// Empties the buffer as it reads, so a later drain gives only the keys that came after this one.
// An empty buffer gives an empty vector.
std::vector<Keystroke> drain(platform::KeyBuffer& keys) {
  std::vector<Keystroke> taken;
  Keystroke key;
  while (keys.pop(key)) taken.push_back(key);
  return taken;
}

// No time passes and no poll runs between the events of a case, so what is checked is the effect
// of the events alone. A field that a case leaves out is checked too, against its default here: no
// keys, not paused, volume 40 with the sound on, no notice.
TEST(HostCoreTest, EventsGiveKeysPauseSoundAndNotices) {
  struct Case {
    const char* what;
    std::vector<HostEvent> events;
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
  // The binding is what must reach the buffer: the case expects LEFT alone, although the press
  // carries 'j' and its text follows.
  boundJ.bound = LEFT;
  KeyDown boundPause = down(usage::PAUSE);
  // Bound as well, to show which rule comes first: Pause still pauses, and the LEFT of its binding
  // is not typed.
  boundPause.bound = LEFT;
  KeyDown repeatA = down(USAGE_A, 'a');
  repeatA.desktopRepeat = true;
  const auto focus = [](bool focused) {
    return [focused](FakeHost& host) { host.focusChanged(focused); };
  };
  const auto hidden = [](bool hidden) {
    return [hidden](FakeHost& host) { host.hiddenChanged(hidden); };
  };
  const HostEvent click = [](FakeHost& host) { host.pointerDown(); };
  const HostEvent pause = press(down(usage::PAUSE));
  const HostEvent mute = press(down(USAGE_M, 'm', LEFT_ALT));
  // The step of ten would carry 95 to 105 and, for the softer key, 5 to -5. The cases with those
  // starts check that the level stops at 100 and at 0 instead.
  const HostEvent louder = press(down(USAGE_EQUAL, '=', LEFT_ALT));
  const HostEvent softer = press(down(USAGE_MINUS, '-', LEFT_ALT));
  // `first` is taken by value and grows, so the caller's events are left as they were.
  // `then({pause}, letter(USAGE_A, 'a'))` gives three events: the pause, the press and the text.
  const auto then = [](std::vector<HostEvent> first, const std::vector<HostEvent>& rest) {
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
    for (const HostEvent& event : c.events) event(host);
    EXPECT_EQ(drain(host.keys()), c.keys) << c.what;
    EXPECT_EQ(host.paused(), c.paused) << c.what;
    EXPECT_EQ(host.soundLevel().volume, c.level.volume) << c.what;
    EXPECT_EQ(host.soundLevel().muted, c.level.muted) << c.what;
    EXPECT_EQ(host.notice(), c.notice) << c.what;
    // The sound device hears every change and nothing else.
    if (c.notice.empty()) {
      // An empty notice serves as the mark of a case without a change of sound; the cases that
      // change the level name their notice, so a new one must do so too.
      EXPECT_TRUE(host.levels.empty()) << c.what;
    } else {
      // An ASSERT, because `back()` of an empty vector is undefined. It ends the whole test, so
      // the cases after a failure here do not run.
      ASSERT_FALSE(host.levels.empty()) << c.what;
      EXPECT_EQ(host.levels.back().volume, c.level.volume) << c.what;
      EXPECT_EQ(host.levels.back().muted, c.level.muted) << c.what;
    }
  }
}

// The game's keys as the actions give them.
constexpr Keystroke FOUR{'4', 5}, FIVE{'5', 6}, SIX{'6', 7}, SPACE{' ', 57}, ENTER{13, 28},
    LEFT_ARROW{0, 75}, RIGHT_ARROW{0, 77};
using platform::Action;
using platform::PadAxis;
using platform::PadButton;

HostEvent button(PadButton pad, bool isDown = true) {
  return [pad, isDown](FakeHost& host) { host.padButton(pad, isDown); };
}
// Positions run from -32768 at one end to 32767 at the other, negative to the left on LEFT_X.
HostEvent stick(PadAxis axis, int position) {
  return [axis, position](FakeHost& host) { host.padAxis(axis, position); };
}
HostEvent action(Action act) {
  return [act](FakeHost& host) { host.actionDown(act); };
}

TEST(HostCoreTest, APadGivesTheGameKeysOfItsLayoutAndItsBindings) {
  struct Case {
    const char* what;
    std::vector<HostEvent> events;
    std::vector<Keystroke> keys = {};
    bool paused = false;
    // What the function given to `watchPlay` answers. It decides what Start does: a pause while a
    // game is on, the space that starts one otherwise.
    bool playing = false;
  };
  const HostEvent pause = press(down(usage::PAUSE));
  // The numbers of the stick sit close to its two limits. Half of 32768 is 16384, so -16383 is
  // nothing and -16384 a press. A third is about 10923: going back to 11000 still counts as held,
  // so the next 20000 is no new press, while 10000 lets go and the 20000 after it gives the second
  // SIX. The gap between the limits keeps a trembling stick from typing over and over.
  const Case cases[] = {
      {.what = "the d-pad moves",
       .events = {button(PadButton::DPAD_LEFT), button(PadButton::DPAD_LEFT, false),
                  button(PadButton::DPAD_RIGHT)},
       .keys = {FOUR, SIX}},
      {.what = "A turns, B drops, Back is Escape",
       .events = {button(PadButton::A), button(PadButton::B), button(PadButton::BACK)},
       .keys = {FIVE, SPACE, ESC}},
      {.what = "a button held down says nothing more",
       .events = {button(PadButton::A), button(PadButton::A)},
       .keys = {FIVE}},
      {.what = "a button without a place in the layout is nothing",
       .events = {button(PadButton::Y), button(PadButton::LEFT_SHOULDER)}},
      {.what = "Start starts a game between games",
       .events = {button(PadButton::START)},
       .keys = {SPACE}},
      {.what = "Start pauses a game",
       .events = {button(PadButton::START)},
       .paused = true,
       .playing = true},
      {.what = "Start again ends its pause, and goes no further",
       .events = {button(PadButton::START), button(PadButton::START, false),
                  button(PadButton::START)},
       .playing = true},
      {.what = "any button ends a pause, and goes no further",
       .events = {pause, button(PadButton::A), button(PadButton::A, false), button(PadButton::A)},
       .keys = {FIVE}},
      {.what = "up and down are nothing in a game",
       .events = {button(PadButton::DPAD_UP), button(PadButton::DPAD_DOWN)}},
      {.what = "the stick leans past half its travel",
       .events = {stick(PadAxis::LEFT_X, -16383), stick(PadAxis::LEFT_X, -16384)},
       .keys = {FOUR}},
      {.what = "the stick comes back only under a third of it",
       .events = {stick(PadAxis::LEFT_X, 20000), stick(PadAxis::LEFT_X, 11000),
                  stick(PadAxis::LEFT_X, 20000), stick(PadAxis::LEFT_X, 10000),
                  stick(PadAxis::LEFT_X, 20000)},
       .keys = {SIX, SIX}},
      {.what = "the stick from one side to the other",
       .events = {stick(PadAxis::LEFT_X, 32767), stick(PadAxis::LEFT_X, -32768)},
       .keys = {SIX, FOUR}},
      {.what = "a bound button types its key in place of its action",
       .events = {[](FakeHost& h) { h.bindPadButton(PadButton::A, LEFT); },
                  [](FakeHost& h) { h.bindPadButton(PadButton::Y, ESC); }, button(PadButton::A),
                  button(PadButton::Y)},
       .keys = {LEFT, ESC}},
      {.what = "a pad that goes pauses",
       .events = {[](FakeHost& h) { h.padRemoved(); }},
       .paused = true},
      {.what = "a pad that goes while paused leaves the pause as it is",
       .events = {pause, [](FakeHost& h) { h.padRemoved(); }, button(PadButton::A)}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.watchPlay([playing = c.playing] { return playing; });
    for (const HostEvent& event : c.events) event(host);
    EXPECT_EQ(drain(host.keys()), c.keys) << c.what;
    EXPECT_EQ(host.paused(), c.paused) << c.what;
  }
}

// The same actions mean other keys while a line is being entered, so the cases switch the entry on
// and off around them. No poll runs here; the keys come from the presses alone.
TEST(HostCoreTest, ANameIsPickedWhileTheLineEntryWaits) {
  struct Case {
    const char* what;
    std::vector<HostEvent> events;
    std::vector<Keystroke> keys;
    bool paused = false;
  };
  const Keystroke PICKED_A{'A', 30}, PICKED_B{'B', 48};
  const HostEvent waits = [](FakeHost& h) { h.lineEntry(true); };
  const HostEvent done = [](FakeHost& h) { h.lineEntry(false); };
  // Up gives two keystrokes, a letter and a left arrow that steps back over it, so two Ups give A,
  // left, B, left. In the first case the left arrow after A is therefore Up's own, Right and Start
  // give one key each, and Left adds none at the start of the name.
  const Case cases[] = {
      {"the picker's keys",
       {waits, action(Action::UP), action(Action::LEFT), action(Action::RIGHT),
        action(Action::START)},
       {PICKED_A, LEFT_ARROW, RIGHT_ARROW, ENTER}},
      {"turn and drop are nothing", {waits, action(Action::TURN), action(Action::DROP)}, {}},
      {"after the entry, left is 4 and Start pauses",
       {waits, done, action(Action::LEFT), action(Action::START)},
       {FOUR},
       true},
      {"the next entry begins a name afresh",
       {waits, action(Action::UP), action(Action::UP), done, waits, action(Action::UP)},
       {PICKED_A, LEFT_ARROW, PICKED_B, LEFT_ARROW, PICKED_A, LEFT_ARROW}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    // The score is in: a game was on, and the name is asked for.
    host.watchPlay([] { return true; });
    for (const HostEvent& event : c.events) event(host);
    EXPECT_EQ(drain(host.keys()), c.keys) << c.what;
    EXPECT_EQ(host.paused(), c.paused) << c.what;
  }
}

// Held actions are checked at three moments: just before the first repeat, at the second, and well
// after the release.
TEST(HostCoreTest, AHeldActionRepeatsAsAHeldKeyDoes) {
  struct Case {
    const char* what;
    HostEvent press;
    HostEvent release;
    std::vector<Keystroke> pressed;  // at the press
    std::vector<Keystroke> repeat;   // at each repeat
  };
  const Case cases[] = {
      {"the d-pad",
       button(PadButton::DPAD_RIGHT),
       button(PadButton::DPAD_RIGHT, false),
       {SIX},
       {SIX}},
      {"the stick", stick(PadAxis::LEFT_X, -30000), stick(PadAxis::LEFT_X, 0), {FOUR}, {FOUR}},
      {"an on-screen control",
       action(Action::TURN),
       [](FakeHost& h) { h.actionUp(Action::TURN); },
       {FIVE},
       {FIVE}},
      {"a bound button", button(PadButton::X), button(PadButton::X, false), {LEFT}, {LEFT}},
      {"Back never", button(PadButton::BACK), button(PadButton::BACK, false), {ESC}, {}},
      {"Start never", button(PadButton::START), button(PadButton::START, false), {SPACE}, {}},
  };
  for (const Case& c : cases) {
    FakeHost host;
    // Bound for each case, though only the one with X presses it; the others use buttons that this
    // leaves alone.
    host.bindPadButton(PadButton::X, LEFT);
    const std::uint64_t pressed = host.now;
    c.press(host);
    EXPECT_EQ(drain(host.keys()), c.pressed) << c.what;
    // The typematic's times: 500 ms to the first repeat, 91 743 us to the next.
    host.now = pressed + 499999;
    host.poll();
    EXPECT_TRUE(host.keys().empty()) << c.what;
    // The clock jumps over the first repeat straight to the second, so one poll has to deliver
    // both. That is why `repeat` is expected twice; for Back and Start it is empty, and so is the
    // doubled list.
    host.now = pressed + 500000 + 91743;
    host.poll();
    std::vector<Keystroke> twice = c.repeat;
    twice.insert(twice.end(), c.repeat.begin(), c.repeat.end());
    EXPECT_EQ(drain(host.keys()), twice) << c.what;
    c.release(host);
    // A second is time for ten more repeats, so an action still taken as held would show.
    host.now += 1000000;
    host.poll();
    EXPECT_TRUE(host.keys().empty()) << c.what << ": after the release";
  }

  // A key pressed over a held action takes the repeat, as a second key does.
  FakeHost host;
  // Both presses come at the same moment, so both would be due to repeat at 500 ms. FOUR comes
  // only once, which shows that the letter has taken its place.
  host.actionDown(Action::LEFT);
  for (const HostEvent& event : letter(USAGE_A, 'a')) event(host);
  host.now += 500000;
  host.poll();
  EXPECT_EQ(drain(host.keys()), (std::vector<Keystroke>{FOUR, A, A}));
}

TEST(HostCoreTest, APadThatGoesLetsGoOfWhatItHeld) {
  FakeHost host;
  // Two things held at once, the d-pad to the left and the stick to the right, give the FOUR and
  // the SIX expected at the end.
  host.padButton(PadButton::DPAD_LEFT, true);
  host.padAxis(PadAxis::LEFT_X, 30000);
  host.padRemoved();
  EXPECT_TRUE(host.paused());
  EXPECT_EQ(host.notice(), "gamepad disconnected");
  // Plugged in again, the button still down is pressed anew: it ends the
  // pause, and nothing repeats from before.
  host.padAdded();
  EXPECT_EQ(host.notice(), "gamepad connected");
  // No release came in between. Without `padRemoved` letting go, this would count as a button held
  // down, which says nothing, and the pause would stay.
  host.padButton(PadButton::DPAD_LEFT, true);
  EXPECT_FALSE(host.paused());
  host.now += 2000000;
  host.poll();
  // Both keys date from before the pad went. The press that ended the pause added none, and in the
  // two seconds after it neither that button nor the old ones repeated.
  EXPECT_EQ(drain(host.keys()), (std::vector<Keystroke>{FOUR, SIX}));
}

TEST(HostCoreTest, TheArrowKeysAndTheTopRowByPlaceMoveTurnAndDrop) {
  struct Case {
    const char* what;
    KeyDown key;
    std::vector<Keystroke> on;   // with the arrow keys on
    std::vector<Keystroke> off;  // with them off, or in the line entry
    char32_t typed = 0;          // the text of the press, if it types
  };
  // The numbers name places on the keyboard, not characters: what such a key types depends on the
  // layout, which is what the cases with `typed` play through.
  constexpr int USAGE_TOP_3 = 32, USAGE_TOP_4 = 33, USAGE_TOP_5 = 34;
  constexpr Keystroke UP_ARROW{0, 72}, DOWN_ARROW{0, 80}, CTRL_LEFT{0, 115};
  KeyDown keypadUp = down(usage::KP_8, '8');
  // Only these two need it turned off: the case of the keypad's 8 with NumLock on takes the key as
  // `down` makes it.
  keypadUp.numLock = false;
  KeyDown keypadDown = down(usage::KP_2, '2');
  keypadDown.numLock = false;
  KeyDown boundLeft = down(usage::LEFT);
  boundLeft.bound = ESC;
  // In the `off` column a character comes with the scan code of the key that types it on a US
  // keyboard, whichever key was pressed: the apostrophe has 40, the bracket 10 as Shift+9, the
  // dollar sign 5 as Shift+4. So the top row's 4 that types an apostrophe gives {'\'', 40} there,
  // and FOUR when it is taken by its place.
  const Case cases[] = {
      {"Left", down(usage::LEFT), {FOUR}, {LEFT_ARROW}},
      {"Right", down(usage::RIGHT), {SIX}, {RIGHT_ARROW}},
      {"Up turns", down(usage::UP), {FIVE}, {UP_ARROW}},
      {"Down drops", down(usage::DOWN), {SPACE}, {DOWN_ARROW}},
      {"the keypad's up with NumLock off", keypadUp, {FIVE}, {EIGHT}},
      {"the keypad's down with NumLock off", keypadDown, {SPACE}, {{'2', 80}}},
      {"the keypad's 8 with NumLock on", down(usage::KP_8, '8'), {EIGHT}, {EIGHT}},
      {"Ctrl+Left stays the PC's",
       down(usage::LEFT, 0, {false, true, false, false}),
       {CTRL_LEFT},
       {CTRL_LEFT}},
      {"a bound arrow keeps its binding", boundLeft, {ESC}, {ESC}},
      // SDL names the top row's keys by their digits on every layout; the
      // page by what they type.
      {"the top row's 4 that types an apostrophe",
       down(USAGE_TOP_4, '4'),
       {FOUR},
       {{'\'', 40}},
       '\''},
      {"the same, as the page tells it", down(USAGE_TOP_4, '\''), {FOUR}, {{'\'', 40}}, '\''},
      {"the top row's 5 that types a bracket", down(USAGE_TOP_5, '5'), {FIVE}, {{'(', 10}}, '('},
      {"the top row's 4 that types a 4", down(USAGE_TOP_4, '4'), {FOUR}, {FOUR}, '4'},
      {"Shift and the top row's 4 stay the layout's",
       down(USAGE_TOP_4, '4', {true}),
       {{'$', 5}},
       {{'$', 5}},
       '$'},
      {"the top row's 3 is no game key", down(USAGE_TOP_3, '3'), {{'"', 40}}, {{'"', 40}}, '"'},
  };
  for (const Case& c : cases) {
    // Mode 0 has the arrow keys on, 1 has them off, and 2 has them on with the line entry waiting.
    // Mode 2 must give the same keys as mode 1, since a name needs its arrows and its own
    // characters.
    for (const int mode : {0, 1, 2}) {
      FakeHost host;
      platform::Comforts comforts;
      comforts.arrowKeys = mode != 1;
      host.useComforts(comforts);
      if (mode == 2) host.lineEntry(true);
      host.keyDown(c.key);
      // A `typed` of 0 means that the press brings no text, as with the arrows, so no text event
      // is sent.
      if (c.typed != 0) host.text(c.typed);
      EXPECT_EQ(drain(host.keys()), mode == 0 ? c.on : c.off)
          << c.what
          << (mode == 1   ? ", off"
              : mode == 2 ? ", in the line entry"
                          : "");
    }
  }
}

TEST(HostCoreTest, TheSettingsLevelIsTakenQuietly) {
  FakeHost host;
  // 120 is above the range and is cut to 100 before the device hears it. The device is told once,
  // yet there is no notice and `soundChanged()` stays false, which keeps a level from the settings
  // apart from one set with the keys.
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
  // The age is now exactly 3000000 us, the first moment at which the notice is gone.
  host.now += 1;
  EXPECT_EQ(host.notice(), "");
}

TEST(HostCoreTest, TheHeldKeyRepeatsAtThePollsButCtrlBreakNever) {
  struct Step {
    std::uint64_t at;  // microseconds since the press
    // The press itself counts as one and nothing is taken out between the steps, so the number
    // grows: at 683486, which is 500000 + 2 * 91743, it is the press and three repeats.
    std::size_t keys;  // in the buffer after the poll then
  };
  // The first repeat 500 ms after the press, then every 1/10.9 s (91 743 us).
  const Step steps[] = {{499999, 1}, {500000, 2}, {591742, 2}, {591743, 3}, {683486, 4}};
  FakeHost host;
  const std::uint64_t pressed = host.now;
  for (const HostEvent& event : letter(USAGE_A, 'a')) event(host);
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
  // Pause with Ctrl held. It gives CTRL_BREAK and not a pause, and two seconds without a release
  // still leave just that one keystroke.
  breaking.keyDown(down(usage::PAUSE, 0, {false, true, false, false}));
  breaking.now += 2000000;
  breaking.poll();
  EXPECT_EQ(drain(breaking.keys()), std::vector<Keystroke>{platform::CTRL_BREAK});
}

// A fresh name: when the line entry starts to wait, the keys typed before it
// are gone, and a key still held from the game repeats no more into the
// name; the next key pressed is typed and repeats as ever. Without the
// comfort the buffer and the repeat go on.
TEST(HostCoreTest, AFreshNameDropsTheKeysAndTheRepeatBeforeThePrompt) {
  for (const bool fresh : {false, true}) {
    SCOPED_TRACE(fresh);
    FakeHost host;
    // The comforts are given by position: the first is the fresh name, and the second, used
    // further down, the cards at the end of a game.
    host.useComforts({fresh, false, false});
    const std::uint64_t pressed = host.now;
    for (const HostEvent& event : letter(USAGE_A, 'a')) event(host);
    // By now there are the press and the repeats at 500000 and 591743, three keys in all.
    host.now = pressed + 600000;
    host.poll();
    ASSERT_EQ(host.keys().size(), 3);
    host.lineEntry(true);
    EXPECT_EQ(host.keys().size(), fresh ? 0 : 3);
    // Now 1600000 us after the press. The last repeat due lies at 500000 + 11 * 91743 = 1509173
    // and the next would come at 1600916, so ten have been added to the three.
    host.now += 1000000;
    host.poll();
    EXPECT_EQ(host.keys().size(), fresh ? 0 : 3 + 10);
    host.keys().clear();
    // The A was not released. Without the comfort it is still repeating here, and the new press
    // has to take the repeat over for the two b's to stand alone.
    for (const HostEvent& event : letter(USAGE_B, 'b')) event(host);
    host.now += 500000;
    host.poll();
    EXPECT_EQ(drain(host.keys()), (std::vector<Keystroke>{{'b', 0x30}, {'b', 0x30}}));
    host.lineEntry(false);
  }
}

// The white pixels of the picture: the frame is black, so only a message's
// text is white.
int whitePixels(const MemoryPicture& picture) {
  int white = 0;
  // The mask leaves out the top byte, which is 0xFF even in black pixels once they are drawn, so
  // only the three colours decide.
  for (const std::uint32_t p : picture.pixels) white += (p & 0xFFFFFFu) == 0xFFFFFFu;
  return white;
}

// A notice shows over the picture while it lasts, and goes with it; the
// frame itself never has it.
TEST(HostCoreTest, ANoticeIsDrawnOverThePictureWhileItLasts) {
  FakeHost host;
  host.poll();
  EXPECT_EQ(whitePixels(host.picture), 0);
  // A copy to compare with after the notice is drawn: the text may go into the output pixels only,
  // since the frame belongs to the game.
  const auto frameBefore = host.frame;
  host.keyDown(down(USAGE_M, 'm', LEFT_ALT));
  host.poll();
  EXPECT_GT(whitePixels(host.picture), 0) << "no notice drawn";
  EXPECT_EQ(host.frame, frameBefore);
  host.now += platform::NOTICE_MICROSECONDS - 1;
  host.poll();
  EXPECT_GT(whitePixels(host.picture), 0);
  host.now += 1;
  host.poll();
  EXPECT_EQ(whitePixels(host.picture), 0) << "the notice stayed";
}

// The game-over card: a key takes it away and goes no further, but while the
// name entry waits the keys are the name's and the card stays; the table's
// card after the entry; none of it without the comfort. A held key's repeat
// stops at the end of a game.
TEST(HostCoreTest, TheGameOverCardTakesTheKeyThatEndsItButNotTheName) {
  for (const bool comfort : {false, true}) {
    SCOPED_TRACE(comfort);
    FakeHost host;
    host.useComforts({false, comfort, false});
    host.poll();
    host.gameOver();
    host.poll();
    EXPECT_EQ(whitePixels(host.picture) > 0, comfort);
    // The clock has not moved since the card came up, so it is this key that takes the card away
    // and not its age.
    for (const HostEvent& event : letter(USAGE_A, 'a')) event(host);
    host.poll();
    EXPECT_EQ(host.keys().size(), comfort ? 0 : 1) << "the key that ends the card";
    EXPECT_EQ(whitePixels(host.picture), 0);
    // Without the comfort the A went through to the buffer, and it would be counted among the keys
    // of the name below.
    host.keys().clear();

    host.gameOver();
    host.lineEntry(true);
    for (const HostEvent& event : letter(USAGE_B, 'b')) event(host);
    host.now += 500000;
    host.poll();
    EXPECT_EQ(drain(host.keys()).size(), 2u) << "the name's key and its repeat";
    // Released before the clock jumps, so that no repeats of B pile up behind the checks of the
    // card.
    host.keyUp(USAGE_B);
    host.now += platform::GAME_OVER_CARD_MICROSECONDS;
    host.poll();
    EXPECT_EQ(whitePixels(host.picture) > 0, comfort) << "the card stays while the name waits";
    host.lineEntry(false);
    host.tableEntered({"Ann                 1 00100"}, 0);
    host.poll();
    // The count is kept so that the poll one microsecond before the end can show the same card
    // still standing, not just some white. Without the comfort it is 0 and stays so.
    const int table = whitePixels(host.picture);
    EXPECT_EQ(table > 0, comfort);
    host.now += platform::TABLE_CARD_MICROSECONDS - 1;
    host.poll();
    EXPECT_EQ(whitePixels(host.picture), table);
    host.now += 1;
    host.poll();
    EXPECT_EQ(whitePixels(host.picture), 0) << "the table's card stayed";

    // A key held as the game ends repeats no more.
    for (const HostEvent& event : letter(USAGE_A, 'a')) event(host);
    host.poll();
    host.gameOver();
    host.keys().clear();
    // Without the comfort the key goes on: repeats fall at 500000 and at steps of 91743 up to
    // 958715, six within the second. The buffer was cleared after the press, so they are all it
    // holds.
    host.now += 1000000;
    host.poll();
    EXPECT_EQ(host.keys().size(), comfort ? 0 : 6);
  }
}

TEST(HostCoreTest, APollHoldsThePauseWithTheSoundStillUntilAKey) {
  FakeHost host;
  host.keyDown(down(USAGE_M, 'm', LEFT_ALT));
  host.keyDown(down(usage::PAUSE));
  // One event for each wait of the pause: two that do nothing, then the key that ends it, hence
  // three waits. The poll stays in the pause until something ends it, so a test must queue such an
  // event.
  host.arriving = {[](FakeHost&) {}, [](FakeHost&) {},
                   [](FakeHost& h) { h.keyDown(down(USAGE_A, 'a')); }};
  host.picture.puts.clear();
  host.poll();
  EXPECT_FALSE(host.paused());
  EXPECT_TRUE(host.keys().empty());
  // Woken at the host's pace, to see a quit, or at the notice's end.
  EXPECT_EQ(host.waits, (std::vector<std::int64_t>{100000, 100000, 100000}));
  // The sound is stopped once at the start of the pause and let go once at its end, not again at
  // each wake in between.
  EXPECT_EQ(host.soundPaused, (std::vector<bool>{true, false}));
  // The three waits take 300 ms of the notice's three seconds, so "sound off" is still part of the
  // text after the pause.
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
  // Leaves the notice 30 ms to live as the pause begins. The first wait is cut to that, so that
  // the text goes in time, and the second has the host's full length.
  host.now += platform::NOTICE_MICROSECONDS - 30000;
  host.keyDown(down(usage::PAUSE));
  host.arriving = {[](FakeHost&) {}, [](FakeHost& h) { h.quit = true; }};
  host.poll();
  // A quit ends the poll but not the pause.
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
    // The nearest of the things due. The clock's tick lasts about 54925.5 us, so the second one
    // ends at 109851, which is 44851 from the 65000 of `local`; a frame in 5000 or a repeat in
    // 3000 comes sooner and wins.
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
      for (const HostEvent& event : letter(USAGE_A, 'a')) event(host);
      host.keys().clear();
      // Puts the clock 497000 us after the press, 3000 short of the first repeat. Only `now`
      // moves; `local` stays, so the next tick is as far away as in the other cases.
      host.now += 500000 - 3000;
    }
    // The first poll sees the clock (and the key) as news; after it, polls
    // that find nothing new sleep only after a pass's worth of them.
    host.idle();
    // With the call above this makes PASS_POLLS polls, none of which may sleep. The one after the
    // check is the first that does.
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
  // Column 2 and row 3 of cells of 16 output pixels begin at (32, 48). Two cells side by side are
  // 32 wide and 16 high, so neighbours come as one rectangle.
  EXPECT_EQ(host.picture.puts.back(), (std::vector<Rect>{{32, 48, 32, 16}}));

  // New pixels of the host's, which hold nothing drawn: all of it again.
  host.picture.fresh = true;
  // A single pixel changes, which would otherwise put one cell; the whole picture is expected
  // because of `fresh` alone.
  host.frame[0] = 1;
  host.poll();
  EXPECT_EQ(host.picture.puts.back(), whole);
  // The picture shows the frame in its palette: colour 7 white, 0 black.
  EXPECT_EQ(host.picture.at(32, 48), 0xFFFFFFFFu);
  // Frame pixel (21, 31) covers output columns 42 and 43 and rows 62 and 63. This is its lower
  // right corner, (43, 63), so the block of 2 x 2 is checked to its end.
  EXPECT_EQ(host.picture.at(32 + 2 * 5 + 1, 48 + 2 * 7 + 1), 0xFFFFFFFFu);
  EXPECT_EQ(host.picture.at(34, 48), 0xFF000000u);
}

// With the program's count of drawings the frame is compared only when the
// count moved, and what is shown stays what was drawn: a drawing counted is
// presented, a count that moved over the same pixels shows nothing, a lost
// picture is drawn whole whatever the count.
TEST(HostCoreFrameWrites, TheCountSparesComparesAndMissesNoDrawing) {
  FakeHost host;
  // The host is given the address and not the value, so the steps below only have to raise this
  // variable for the host to see it.
  std::uint32_t writes = 0;
  host.attachFrameWrites(&writes);
  host.poll();
  const auto puts = [&] { return host.picture.puts.size(); };
  std::size_t shown = puts();
  ASSERT_EQ(shown, 1U);
  EXPECT_FALSE(host.frameChanged());

  struct Step {
    const char* what;
    std::function<void()> draw;
    bool presented;
  };
  // The steps share one host and build on each other: "the same pixels drawn again" is only true
  // after the first step. The second and third raise the count but leave the pixels as last shown,
  // so nothing is presented; "the picture lost" leaves the count alone and must be presented all
  // the same.
  const Step steps[] = {
      {"a drawing", [&] { host.frame[100] = 7, ++writes; }, true},
      {"the same pixels drawn again", [&] { host.frame[100] = 7, ++writes; }, false},
      {"drawn and drawn back", [&] { host.frame[5] = 7, ++writes, host.frame[5] = 0, ++writes; },
       false},
      {"a drawing at the last pixel", [&] { host.frame[64000 - 1] = 7, ++writes; }, true},
      {"the picture lost", [&] { host.repaint(); }, true},
      {"nothing", [] {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.draw();
    EXPECT_EQ(host.frameChanged(), step.presented);
    host.poll();
    // An idle right after the poll must not present the same drawing a second time; the count of
    // puts below covers both calls.
    host.idle();
    EXPECT_EQ(puts(), shown + (step.presented ? 1 : 0));
    shown = puts();
    EXPECT_FALSE(host.frameChanged());
  }
  // What was shown last is the frame: the picture has the pixel drawn last.
  EXPECT_NE(host.picture.at(MemoryPicture::WIDTH - 1, MemoryPicture::HEIGHT - 1), 0U);
}

}  // namespace

// What every host with a player in front of it does alike, whatever brings its
// events and wherever its picture and sound go: the key table applied to key
// presses, key repeat, the host's keys (pause, sound off, volume) and the
// notices they give, the pause (by key, by a loss of the focus, by a hidden
// page), the idle decision, and the presentation of what changed of the frame.
// A host is an adapter around it: its events become the calls of "events"
// below, and it implements the few doors the core needs (its clock, its waits,
// its sound level, its picture). A new kind of input is a new adapter's calls
// and its own table onto the game's keys, never a change here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comforts.h"
#include "platform/frame_presenter.h"
#include "platform/game_over_card.h"
#include "platform/idle_policy.h"
#include "platform/keybuffer.h"
#include "platform/keypress.h"
#include "platform/name_picker.h"
#include "platform/overlay.h"
#include "platform/pad.h"
#include "platform/platform.h"
#include "platform/typematic.h"

namespace platform {

// How long a notice of a host key stays.
inline constexpr std::int64_t NOTICE_MICROSECONDS = 3000000;

// A key going down, in the key table's terms.
struct KeyDown {
  int usage = 0;                   // its USB HID usage
  char32_t character = 0;          // what it types on the layout without Shift; 0 for none
  KeyModifiers modifiers;          // held with it
  bool modifierKey = false;        // it only changes what other keys give: it ends no pause
  bool desktopRepeat = false;      // the desktop's own repeat, which gives way to ours
  bool numLock = true;             // the keypad types digits, else its arrows are arrows
  std::optional<Keystroke> bound;  // the game's key that the player's settings give it
};

// How the sound starts out.
struct SoundLevel {
  int volume = 0;  // 0 ... sound::MAX_VOLUME
  bool muted = false;
};

class HostCore : public Host {
 public:
  // Host: the frame, the key buffer and its repeats, the clock, the polls and
  // their idling.
  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override;
  void attachFrameWrites(const std::uint32_t* writes) override {
    presenter_.attachWrites(writes);
    idleWatch_.attachWrites(writes);
  }
  void poll() override;
  void idle() override;
  KeyBuffer& keys() override { return keys_; }
  std::int32_t clockHundredths() override;
  void lineEntry(bool waiting) override;
  // With the game-over card, the card of a game's end and of a new entry.
  void gameOver() override;
  void tableEntered(const std::vector<std::string>& rows, int marked) override;
  // A replay's marker, its pause's cue and its end card, over the picture.
  bool showReplay(ReplayView view) override;
  ReplayView replayView() const { return replay_; }

  // The comforts of this host; none until it is told.
  void useComforts(const Comforts& comforts) { comforts_ = comforts; }
  const Comforts& comforts() const { return comforts_; }

  // Events. A key press gives its kind: the adapter carries out the host keys
  // that are its own (full screen, screenshot). Ctrl-Break, like the PC's
  // Pause key, never repeats; the key that ends a pause goes no further.
  KeyPress::Kind keyDown(const KeyDown& key);
  // Text typed by the last press, when the press's kind was TEXT.
  void text(char32_t codePoint);
  void keyUp(int usage);
  // A click or a touch on the picture: it ends a pause, as a key does.
  void pointerDown();
  void focusChanged(bool focused);
  void hiddenChanged(bool hidden);

  // An action of the player's begins or ends. While it is held it repeats as
  // a held key does; START and BACK never repeat. Any action ends a pause and
  // goes no further.
  void actionDown(Action action);
  void actionUp(Action action);
  // A pad's button: the game's key that the settings bind to it, else its
  // action in the default layout.
  void padButton(PadButton button, bool down);
  // The left stick moved (-32768 ... 32767 on each axis).
  void padAxis(PadAxis axis, int position);
  // A pad came or went. A pad that goes lets go of what it held and pauses
  // the program, as a player who loses the pad cannot play on.
  void padAdded();
  void padRemoved();
  // The game's key that a pad's button types in place of its action.
  void bindPadButton(PadButton button, Keystroke key);
  // Whether a game is being played, where START pauses instead of starting
  // one; without it START always types a space.
  void watchPlay(std::function<bool()> playing) { playing_ = std::move(playing); }

  bool paused() const { return keyPaused_ || focusPaused_ || hidden_; }
  const SoundLevel& soundLevel() const { return level_; }
  // The level that the player's settings give (volume clamped to 0 ... 100):
  // no notice, and no change by a key.
  void useSoundLevel(SoundLevel level);
  // A key changed the sound since the start.
  bool soundChanged() const { return soundChanged_; }
  // The notice showing now; empty when none is.
  std::string_view notice();
  // A notice for a while (NOTICE_MICROSECONDS).
  void notify(std::string text);

 protected:
  HostCore(SoundLevel level, bool pauseOnFocusLoss, FrameShape shape = {},
           const ColourLook& look = {});

  const std::uint8_t* frame() const { return pixels_; }
  const Palette* palette() const { return palette_; }
  // The frame changed since it was last presented, or must be drawn anew.
  bool frameChanged() const { return pixels_ != nullptr && presenter_.changed(pixels_); }
  // Presents what changed into the output; false when nothing was drawn.
  bool presentFrame(PictureOutput& output) {
    return pixels_ != nullptr && presenter_.present(pixels_, output);
  }
  void repaint() { presenter_.repaint(); }
  void setLook(const ColourLook& look) { presenter_.setLook(look); }

  // The doors of the adapter.
  virtual std::uint64_t monotonicMicroseconds() = 0;
  // The local time of day, in microseconds since midnight.
  virtual std::int64_t localMicroseconds() = 0;
  // Handles the events that are waiting.
  virtual void takeEvents() = 0;
  // Sleeps up to this long, handling the events that come; the first event,
  // and with untilMusicTick the next music tick, ends it sooner.
  virtual void waitForEvents(std::int64_t microseconds, bool untilMusicTick) = 0;
  // Presents the frame if it changed and the display is ready for it.
  virtual void presentIfDue() = 0;
  // How long until a changed frame is shown, if one waits to be.
  virtual std::optional<std::int64_t> microsecondsToFrame() = 0;
  virtual void setSoundLevel(const SoundLevel& level) = 0;
  // The speaker and the music timer stand still while the program is paused.
  virtual void setSoundPaused(bool paused) = 0;
  // The music ticks run at the polls (no sound output drives them): a sleep
  // for the next tick lasts one tick at most.
  virtual bool musicTicksAtPolls() { return false; }
  // The longest wait of a pause, which an event ends sooner: how soon the
  // host must see what no event tells it (a stop signal). A notice's end
  // ends a wait too.
  virtual std::int64_t pauseWaitMicroseconds() = 0;
  // Shows the notice and whether the program is paused, where the host shows
  // them; called at every poll and every change.
  virtual void showStatus() {}

 private:
  // Halts the program, with the music timer and the speaker, until the pause ends.
  void holdPaused();
  void endPause();
  void changeVolume(int step);
  void repeatKeys();
  // The messages over the picture as they are now: the notice, the replay's
  // marker and cards.
  void updateOverlay();
  // How long until the messages change by themselves, if they will.
  std::optional<std::int64_t> microsecondsToOverlayChange();
  // What a key of the keyboard gives when the arrow keys are on.
  std::optional<Keystroke> arrowKey(const KeyDown& key, const KeyPress& press) const;
  std::optional<char> topRowDigit(const KeyDown& key) const;
  // The keys that an action types now.
  std::vector<Keystroke> strokesOf(Action action);
  void pushAll(const std::vector<Keystroke>& strokes);

  const std::uint8_t* pixels_ = nullptr;
  const Palette* palette_ = nullptr;
  FramePresenter presenter_;
  IdleWatch idleWatch_;
  KeyBuffer keys_;
  Typematic typematic_{1000000};
  bool dropText_ = false;     // the last press was delivered by itself, or was a repeat
  bool keyPaused_ = false;    // by the Pause key, until the next key
  bool focusPaused_ = false;  // by a loss of the focus, until it comes back
  bool hidden_ = false;       // the page is hidden, until it shows again
  bool pauseOnFocusLoss_;
  SoundLevel level_;
  bool soundChanged_ = false;
  std::string notice_;
  std::uint64_t noticeEnds_ = 0;
  // The action that repeats while the typematic holds it.
  std::optional<Action> repeatingAction_;
  std::array<std::optional<Keystroke>, PAD_BUTTON_COUNT> padBindings_;
  std::array<bool, PAD_BUTTON_COUNT> padHeld_{};
  StickAxis stickX_{Action::LEFT, Action::RIGHT};
  StickAxis stickY_{Action::UP, Action::DOWN};
  std::function<bool()> playing_;
  std::optional<char> placeDigit_;  // the digit that the last press's text stands for
  bool lineEntry_ = false;          // the game's line entry waits: the actions pick a name
  NamePicker picker_;
  Comforts comforts_;
  GameOverCard card_;
  ReplayView replay_ = ReplayView::NONE;
  bool overlayShown_ = false;  // the last overlay given to the presenter showed something
};

}  // namespace platform

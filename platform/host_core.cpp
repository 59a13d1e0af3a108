#include "platform/host_core.h"

#include <algorithm>
#include <utility>

#include "platform/keymap.h"
#include "platform/pc_clock.h"
#include "platform/sound/gain.h"

namespace platform {

namespace {

// The typematic's keys beyond the HID usages: the actions, and the pad's
// buttons that type a bound key.
constexpr int ACTION_KEY = 0x10000, PAD_BUTTON_KEY = 0x20000;

int typematicKey(Action action) {
  return ACTION_KEY + static_cast<int>(action);
}
int typematicKey(PadButton button) {
  return PAD_BUTTON_KEY + static_cast<int>(button);
}

// The game's keys of the actions: "4" moves left, "6" right, "5" turns, a
// space drops and starts a game, Escape ends it.
std::optional<Keystroke> gameKeyOf(Action action) {
  switch (action) {
    case Action::LEFT:
      return characterKey('4');
    case Action::RIGHT:
      return characterKey('6');
    case Action::TURN:
      return characterKey('5');
    case Action::DROP:
    case Action::START:
      return characterKey(' ');
    case Action::BACK:
      return ESCAPE_KEY;
    case Action::UP:
    case Action::DOWN:
      return std::nullopt;
  }
  return std::nullopt;
}

// The top row's digits that are the game's keys, by their HID usages.
constexpr int USAGE_TOP_4 = 33, USAGE_TOP_6 = 35;

}  // namespace

HostCore::HostCore(SoundLevel level, bool pauseOnFocusLoss, FrameShape shape,
                   const ColourLook& look)
    : presenter_(shape, look), pauseOnFocusLoss_(pauseOnFocusLoss), level_(level) {}

void HostCore::attachFrame(const std::uint8_t* pixels, const Palette* palette) {
  pixels_ = pixels;
  palette_ = palette;
  presenter_.setPalette(*palette);
}

std::int32_t HostCore::clockHundredths() {
  return hundredthsOfDay(localMicroseconds());
}

// A name begins afresh in the picker, as the entry begins with an empty line.
// A fresh name: what was typed before the prompt, and the repeat of a key
// still held from the game, is no part of it.
void HostCore::lineEntry(bool waiting) {
  if (waiting && !lineEntry_) picker_.reset();
  lineEntry_ = waiting;
  card_.lineEntry(waiting);
  updateOverlay();
  if (!waiting || !comforts_.freshName) return;
  keys_.clear();
  typematic_.stop();
  repeatingAction_.reset();
}

KeyPress::Kind HostCore::keyDown(const KeyDown& key) {
  if (key.desktopRepeat) {
    dropText_ = true;
    return KeyPress::NONE;
  }
  KeyPress press = mapKeyPress(key.usage, key.character, key.modifiers);
  if (const auto game = arrowKey(key, press)) press = {KeyPress::KEY, *game};
  placeDigit_ = press.kind == KeyPress::TEXT ? topRowDigit(key) : std::nullopt;
  // A key of the settings' bindings types the game's key in place of its own,
  // unless it is a key of the host.
  if (key.bound && (press.kind == KeyPress::TEXT || press.kind == KeyPress::KEY ||
                    press.kind == KeyPress::NONE)) {
    press = {KeyPress::KEY, *key.bound};
  }
  dropText_ = press.kind != KeyPress::TEXT;
  switch (press.kind) {
    case KeyPress::TEXT:
    case KeyPress::KEY:
    case KeyPress::NONE:
      if (paused()) {
        if (!key.modifierKey) endPause();
        return press.kind;
      }
      // The key that takes a card away goes no further, as one that ends a
      // pause.
      if (!key.modifierKey && card_.takeKey(monotonicMicroseconds())) {
        dropText_ = true;
        updateOverlay();
        return press.kind;
      }
      typematic_.press(key.usage, monotonicMicroseconds());
      repeatingAction_.reset();
      if (press.kind != KeyPress::KEY) return press.kind;
      if (press.key != CTRL_BREAK) typematic_.deliver(press.key);
      keys_.push(press.key);
      return press.kind;
    case KeyPress::PAUSE:
      keyPaused_ = !paused();
      focusPaused_ = false;
      break;
    case KeyPress::TOGGLE_MUTE:
      level_.muted = !level_.muted;
      soundChanged_ = true;
      setSoundLevel(level_);
      notify(level_.muted ? "sound off" : "sound on");
      break;
    case KeyPress::VOLUME_DOWN:
      changeVolume(-sound::VOLUME_STEP);
      break;
    case KeyPress::VOLUME_UP:
      changeVolume(sound::VOLUME_STEP);
      break;
    case KeyPress::TOGGLE_FULLSCREEN:
    case KeyPress::SCREENSHOT:
      break;
  }
  return press.kind;
}

// The top row's 4, 5 and 6 by their place, where the layout types no digit on
// them (the French one types an apostrophe, a bracket and a dash), as the
// arrow keys are matched: unshifted, unbound, outside the line entry.
std::optional<char> HostCore::topRowDigit(const KeyDown& key) const {
  if (!comforts_.arrowKeys || key.bound || lineEntry_) return std::nullopt;
  if (key.modifiers.shift || key.modifiers.ctrl || key.modifiers.alt) return std::nullopt;
  if (key.usage < USAGE_TOP_4 || key.usage > USAGE_TOP_6) return std::nullopt;
  return static_cast<char>('4' + (key.usage - USAGE_TOP_4));
}

void HostCore::text(char32_t codePoint) {
  if (dropText_) return;
  if (const auto digit = std::exchange(placeDigit_, std::nullopt);
      digit && (codePoint < '0' || codePoint > '9')) {
    codePoint = static_cast<char32_t>(*digit);
  }
  if (const auto code = cp437FromUnicode(codePoint)) {
    typematic_.deliver(characterKey(*code));
    keys_.push(characterKey(*code));
  }
}

void HostCore::keyUp(int usage) {
  typematic_.release(usage);
}

// The arrow keys, unless bound or held with Ctrl or Alt, and never in the line
// entry, where they move the cursor.
std::optional<Keystroke> HostCore::arrowKey(const KeyDown& key, const KeyPress& press) const {
  if (!comforts_.arrowKeys || key.bound || lineEntry_) return std::nullopt;
  if (key.modifiers.ctrl || key.modifiers.alt) return std::nullopt;
  if (press.kind != KeyPress::KEY && press.kind != KeyPress::TEXT) return std::nullopt;
  const bool keypadArrows = !key.numLock;
  switch (key.usage) {
    case usage::LEFT:
      return gameKeyOf(Action::LEFT);
    case usage::RIGHT:
      return gameKeyOf(Action::RIGHT);
    case usage::UP:
      return gameKeyOf(Action::TURN);
    case usage::DOWN:
      return gameKeyOf(Action::DROP);
    case usage::KP_8:
      return keypadArrows ? gameKeyOf(Action::TURN) : std::nullopt;
    case usage::KP_2:
      return keypadArrows ? gameKeyOf(Action::DROP) : std::nullopt;
    default:
      return std::nullopt;
  }
}

// In the line entry the actions pick a name; elsewhere they are the game's keys.
std::vector<Keystroke> HostCore::strokesOf(Action action) {
  if (lineEntry_) return picker_.act(action);
  if (const auto key = gameKeyOf(action)) return {*key};
  return {};
}

void HostCore::pushAll(const std::vector<Keystroke>& strokes) {
  for (const Keystroke& stroke : strokes) keys_.push(stroke);
}

void HostCore::actionDown(Action action) {
  if (paused()) {
    endPause();
    return;
  }
  if (action == Action::START && !lineEntry_ && playing_ && playing_()) {
    keyPaused_ = true;
    return;
  }
  const std::vector<Keystroke> strokes = strokesOf(action);
  pushAll(strokes);
  if (strokes.empty() || action == Action::START || action == Action::BACK) return;
  typematic_.press(typematicKey(action), monotonicMicroseconds());
  typematic_.deliver(strokes.front());
  repeatingAction_ = action;
}

void HostCore::actionUp(Action action) {
  typematic_.release(typematicKey(action));
  if (repeatingAction_ == action) repeatingAction_.reset();
}

void HostCore::padButton(PadButton button, bool down) {
  const auto index = static_cast<std::size_t>(button);
  // A button that is already down (or up) says nothing new.
  if (padHeld_[index] == down) return;
  padHeld_[index] = down;
  if (const auto& bound = padBindings_[index]) {
    if (!down) {
      typematic_.release(typematicKey(button));
    } else if (paused()) {
      endPause();
    } else {
      typematic_.press(typematicKey(button), monotonicMicroseconds());
      repeatingAction_.reset();
      typematic_.deliver(*bound);
      keys_.push(*bound);
    }
    return;
  }
  const auto action = defaultPadAction(button);
  if (!action) return;
  if (down) {
    actionDown(*action);
  } else {
    actionUp(*action);
  }
}

void HostCore::padAxis(PadAxis axis, int position) {
  const StickAxis::Change change = (axis == PadAxis::LEFT_X ? stickX_ : stickY_).move(position);
  if (change.released) actionUp(*change.released);
  if (change.pressed) actionDown(*change.pressed);
}

void HostCore::padAdded() {
  notify("gamepad connected");
}

void HostCore::padRemoved() {
  for (std::size_t index = 0; index < padHeld_.size(); ++index) {
    if (padHeld_[index]) padButton(static_cast<PadButton>(index), false);
  }
  if (const auto released = stickX_.reset()) actionUp(*released);
  if (const auto released = stickY_.reset()) actionUp(*released);
  if (!paused()) keyPaused_ = true;
  notify("gamepad disconnected");
}

void HostCore::bindPadButton(PadButton button, Keystroke key) {
  padBindings_[static_cast<std::size_t>(button)] = key;
}

void HostCore::pointerDown() {
  if (paused()) {
    endPause();
  } else if (card_.takeKey(monotonicMicroseconds())) {
    updateOverlay();
  }
}

// A key still held from the game repeats no more, so that it starts no other.
// A replay shows no cards of its game: the viewer's keys are the replay's,
// and its picture stands still while it is paused.
void HostCore::gameOver() {
  if (!comforts_.gameOverCard || replay_ != ReplayView::NONE) return;
  card_.gameOver(monotonicMicroseconds());
  typematic_.stop();
  updateOverlay();
}

void HostCore::tableEntered(const std::vector<std::string>& rows, int marked) {
  if (!comforts_.gameOverCard || replay_ != ReplayView::NONE) return;
  card_.table(rows, marked, monotonicMicroseconds());
  updateOverlay();
}

bool HostCore::showReplay(ReplayView view) {
  replay_ = view;
  presenter_.setPaused(view == ReplayView::PAUSED);
  updateOverlay();
  showStatus();
  return true;
}

void HostCore::updateOverlay() {
  const std::uint64_t now = monotonicMicroseconds();
  // Most polls show nothing, and had nothing shown.
  const bool any = now < noticeEnds_ || replay_ != ReplayView::NONE || card_.showing(now);
  if (!any && !overlayShown_) return;
  overlayShown_ = any;
  Overlay overlay;
  overlay.notice = cp437Text(notice());
  if (replay_ != ReplayView::NONE) overlay.marker = "Replay";
  if (replay_ == ReplayView::ENDED) {
    overlay.card = {"End of the replay", "", "Enter: watch again", "Esc: close"};
  } else {
    overlay.card = card_.lines(now);
    overlay.markedLine = card_.markedLine();
  }
  presenter_.setOverlay(overlay);
}

std::optional<std::int64_t> HostCore::microsecondsToOverlayChange() {
  const std::uint64_t now = monotonicMicroseconds();
  std::optional<std::uint64_t> next = card_.endsAt(now);
  if (noticeEnds_ > now && (!next || noticeEnds_ < *next)) next = noticeEnds_;
  if (!next) return std::nullopt;
  return static_cast<std::int64_t>(*next - now);
}

// As on the PC, the key that ends a pause goes no further, nor does its text.
void HostCore::endPause() {
  keyPaused_ = focusPaused_ = false;
  dropText_ = true;
}

void HostCore::focusChanged(bool focused) {
  focusPaused_ = !focused && pauseOnFocusLoss_;
}

void HostCore::hiddenChanged(bool hidden) {
  hidden_ = hidden;
}

// A volume key also turns the sound back on.
void HostCore::changeVolume(int step) {
  level_.volume = std::clamp(level_.volume + step, 0, sound::MAX_VOLUME);
  level_.muted = false;
  soundChanged_ = true;
  setSoundLevel(level_);
  notify("volume " + std::to_string(level_.volume));
}

void HostCore::useSoundLevel(SoundLevel level) {
  level_ = {std::clamp(level.volume, 0, sound::MAX_VOLUME), level.muted};
  setSoundLevel(level_);
}

std::string_view HostCore::notice() {
  if (noticeEnds_ == 0 || monotonicMicroseconds() >= noticeEnds_) return {};
  return notice_;
}

void HostCore::notify(std::string text) {
  notice_ = std::move(text);
  noticeEnds_ = monotonicMicroseconds() + NOTICE_MICROSECONDS;
  updateOverlay();
  showStatus();
}

// Pushes the repeats of the held key that fell due; a full buffer drops them.
void HostCore::repeatKeys() {
  for (std::uint64_t repeats = typematic_.due(monotonicMicroseconds()); repeats > 0; --repeats) {
    if (repeatingAction_) {
      pushAll(strokesOf(*repeatingAction_));
    } else if (!keys_.push(typematic_.stroke())) {
      break;
    }
  }
}

void HostCore::holdPaused() {
  setSoundPaused(true);
  presenter_.setPaused(true);
  while (paused() && !quitRequested()) {
    showStatus();
    updateOverlay();
    presentIfDue();
    std::int64_t wait = pauseWaitMicroseconds();
    if (const auto change = microsecondsToOverlayChange()) wait = std::min(wait, *change);
    waitForEvents(wait, false);
  }
  setSoundPaused(false);
  presenter_.setPaused(replay_ == ReplayView::PAUSED);
  showStatus();
}

void HostCore::poll() {
  takeEvents();
  if (paused()) holdPaused();
  showStatus();
  updateOverlay();
  repeatKeys();
  presentIfDue();
}

void HostCore::idle() {
  IdleInputs inputs = idleWatch_.observe(pixels_, keys_, localMicroseconds());
  inputs.microsecondsToFrame = microsecondsToFrame();
  inputs.musicTimerRunning = tones().musicTimerRunning();
  if (const auto repeat = typematic_.deadline()) {
    inputs.microsecondsToRepeat =
        static_cast<std::int64_t>(*repeat - std::min(*repeat, monotonicMicroseconds()));
  }
  const IdleDecision decision = idleWatch_.decide(inputs);
  if (decision.sleepMicroseconds == 0) return;
  std::int64_t sleepMicroseconds = decision.sleepMicroseconds;
  if (decision.untilMusicTick && musicTicksAtPolls()) {
    sleepMicroseconds = std::min(sleepMicroseconds, microsecondsOfMusicTick(1));
  }
  // A message that goes must be seen to go.
  if (const auto change = microsecondsToOverlayChange()) {
    sleepMicroseconds = std::max<std::int64_t>(0, std::min(sleepMicroseconds, *change));
  }
  waitForEvents(sleepMicroseconds, decision.untilMusicTick);
  updateOverlay();
  repeatKeys();
  presentIfDue();
}

}  // namespace platform

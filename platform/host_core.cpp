#include "platform/host_core.h"

#include <algorithm>
#include <utility>

#include "platform/keymap.h"
#include "platform/pc_clock.h"
#include "platform/sound/gain.h"

namespace platform {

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

KeyPress::Kind HostCore::keyDown(const KeyDown& key) {
  if (key.desktopRepeat) {
    dropText_ = true;
    return KeyPress::NONE;
  }
  KeyPress press = mapKeyPress(key.usage, key.character, key.modifiers);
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
      typematic_.press(key.usage, monotonicMicroseconds());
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

void HostCore::text(char32_t codePoint) {
  if (dropText_) return;
  if (const auto code = cp437FromUnicode(codePoint)) {
    typematic_.deliver(characterKey(*code));
    keys_.push(characterKey(*code));
  }
}

void HostCore::keyUp(int usage) {
  typematic_.release(usage);
}

void HostCore::pointerDown() {
  if (paused()) endPause();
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
  showStatus();
}

// Pushes the repeats of the held key that fell due; a full buffer drops them.
void HostCore::repeatKeys() {
  for (std::uint64_t repeats = typematic_.due(monotonicMicroseconds()); repeats > 0; --repeats) {
    if (!keys_.push(typematic_.stroke())) break;
  }
}

void HostCore::holdPaused() {
  setSoundPaused(true);
  presenter_.setPaused(true);
  while (paused() && !quitRequested()) {
    showStatus();
    presentIfDue();
    std::int64_t wait = pauseWaitMicroseconds();
    if (noticeEnds_ != 0) {
      const std::uint64_t now = monotonicMicroseconds();
      if (now < noticeEnds_) wait = std::min<std::int64_t>(wait, noticeEnds_ - now);
    }
    waitForEvents(wait, false);
  }
  setSoundPaused(false);
  presenter_.setPaused(false);
  showStatus();
}

void HostCore::poll() {
  takeEvents();
  if (paused()) holdPaused();
  showStatus();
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
  waitForEvents(sleepMicroseconds, decision.untilMusicTick);
  repeatKeys();
  presentIfDue();
}

}  // namespace platform

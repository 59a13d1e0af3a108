#include "platform/replay/replay_host.h"

#include <algorithm>
#include <thread>

namespace platform::replay {

namespace {

ReplayHost* activeReplay = nullptr;

// Paced, the program's ticks run this many device ticks (about 40 ms) before
// they sound, so that each change is queued before the device renders its tick.
constexpr std::uint64_t LEAD_TICKS = 24;
// A lock waits this long at most for the device's clock.
constexpr std::chrono::milliseconds TICK_WAIT_LIMIT{200};
constexpr std::chrono::milliseconds PACE_STEP{1};
// Before the part to watch, the window is polled once in so many polls.
constexpr std::uint64_t FAST_POLLS = 1024;
constexpr std::chrono::milliseconds PAUSE_STEP{10};
constexpr std::uint8_t SPACE_CHARACTER = ' ';
constexpr std::uint8_t ESCAPE_CHARACTER = ESCAPE_KEY.character;
constexpr std::uint8_t ENTER_CHARACTER = 13;

const char* whatTheProgramDoes(Take take) {
  switch (take) {
    case Take::POLL:
      return "polls";
    case Take::CLOCK:
      return "reads the clock";
    case Take::TICKS:
      return "locks the note queue";
    case Take::CONSOLE:
      return "asks whether the console is redirected";
    case Take::KEY:
    case Take::QUIT:
      break;
  }
  return "";
}

const char* whatTheRecordingHas(Take take) {
  switch (take) {
    case Take::POLL:
      return "a poll";
    case Take::CLOCK:
      return "a clock reading";
    case Take::TICKS:
      return "a lock of the note queue";
    case Take::CONSOLE:
      return "the console's answer";
    case Take::KEY:
      return "a key";
    case Take::QUIT:
      return "a quit request";
  }
  return "";
}

}  // namespace

ReplayHost::ReplayHost(Host& inner, const Recording& recording, bool paced)
    : inner_(inner),
      recording_(recording),
      paced_(paced),
      watchFrom_(recording.end ? recording.end->watchFromPoll : 0) {
  activeReplay = this;
  if (!paced_) return;
  inner_.showReplay(ReplayView::PLAYING);
  ToneDevice& device = inner_.tones();
  device.lock();
  device.startMusicTimer(&ReplayHost::soundTick);
  device.unlock();
}

ReplayHost::~ReplayHost() {
  if (paced_) {
    ToneDevice& device = inner_.tones();
    device.lock();
    device.stopMusicTimer();
    device.setSpeaker(false, speakerDivisor_);
    device.unlock();
  }
  activeReplay = nullptr;
}

Result<void> ReplayHost::verdict(const std::vector<DataFile>& filesLeft) {
  const std::string at = "diverges at poll " + std::to_string(polls_) + ": ";
  if (endedByViewer_) return {};
  if (!outcome_) return outcome_;
  if (peek() != nullptr) return failureOf(at + "the program ends where the recording goes on");
  if (!recording_.end) {
    return failureOf("cut short after poll " + std::to_string(polls_) + ", and played to there");
  }
  if (pixels_ == nullptr || frameHash64(pixels_) != recording_.end->screenHash) {
    return failureOf("diverges at its end: the screen differs from the recorded one");
  }
  for (const DataFile& recorded : recording_.end->files) {
    const auto left = std::find_if(filesLeft.begin(), filesLeft.end(),
                                   [&](const DataFile& f) { return f.name == recorded.name; });
    if (left == filesLeft.end() || *left != recorded) {
      return failureOf("diverges at its end: " + recorded.name + " differs from the recorded one");
    }
  }
  return {};
}

const Event* ReplayHost::peek() const {
  if (run_ >= recording_.runs.size()) return nullptr;
  return &recording_.events[recording_.runs[run_].first + offset_];
}

void ReplayHost::advance() {
  const EventRun& run = recording_.runs[run_];
  if (++offset_ < run.count) return;
  offset_ = 0;
  if (++repetition_ < run.repeat) return;
  repetition_ = 0;
  ++run_;
}

const Event& ReplayHost::take(Take take) {
  const Event* next = peek();
  if (next == nullptr) stop();
  if (next->take != take) {
    stop(failureOf("diverges at poll " + std::to_string(polls_) + ": the program " +
                   whatTheProgramDoes(take) + " where the recording has " +
                   whatTheRecordingHas(next->take)));
  }
  advance();
  return *next;
}

void ReplayHost::stop(Result<void> outcome) {
  stopped_ = true;
  outcome_ = std::move(outcome);
  throw ReplayStop{};
}

void ReplayHost::attachFrame(const std::uint8_t* pixels, const Palette* palette) {
  pixels_ = pixels;
  inner_.attachFrame(pixels, palette);
}

void ReplayHost::poll() {
  if (!stopped_) {
    take(Take::POLL);
    ++polls_;
    for (const Event* next = peek(); next != nullptr && next->take == Take::KEY; next = peek()) {
      const std::string at = "diverges at poll " + std::to_string(polls_) + ": ";
      if (pixels_ == nullptr || frameHash32(pixels_) != next->frameHash) {
        stop(failureOf(at + "the screen differs from the recorded one where a key was taken"));
      }
      const Keystroke key{static_cast<std::uint8_t>(next->value),
                          static_cast<std::uint8_t>(next->value >> 8)};
      if (!keys_.push(key)) {
        stop(failureOf(at + "the key buffer is full where the recording took a key"));
      }
      advance();
    }
  }
  // At once, a stop signal (the host's own quit) ends the replay now and then.
  if (!paced_ && !stopped_ && polls_ % FAST_POLLS == 0 && inner_.quitRequested()) {
    endedByViewer_ = true;
    stop();
  }
  if (paced_ && polls_ == watchFrom_ && watchFrom_ > 0) startPacing();
  // Before the part to watch, the window still takes the viewer's keys now and then.
  if (pacing() || (paced_ && polls_ % FAST_POLLS == 0)) {
    inner_.poll();
    viewerKeys();
  }
}

void ReplayHost::lineEntry(bool waiting) {
  inner_.lineEntry(waiting);
  if (waiting && recording_.header.comforts.freshName) keys_.clear();
}

void ReplayHost::idle() {
  if (pacing()) inner_.idle();
}

void ReplayHost::holdFrame() {
  if (!pacing()) return;
  const auto due = Clock::now() + std::chrono::microseconds(1000000 / std::max(1, refreshHz()));
  inner_.holdFrame();
  waitUntil(due);
}

std::int32_t ReplayHost::clockHundredths() {
  if (stopped_) return reading_;
  const std::int32_t change = take(Take::CLOCK).value;
  reading_ = hundredthsInDay(std::int64_t{reading_} + change);
  if (pacing() && !started_) {
    started_ = true;
    start_ = Clock::now();
  } else if (pacing() && change != 0) {
    // Midnight reads as a small change forward; a clock set back (a time
    // server's step, the end of summer time) as almost a day: that passes at once.
    const std::int32_t forward = hundredthsInDay(change);
    if (forward < HUNDREDTHS_PER_DAY / 2) elapsedHundredths_ += forward;
    waitUntil(start_ + std::chrono::milliseconds(10 * elapsedHundredths_));
  }
  return reading_;
}

bool ReplayHost::quitRequested() {
  const Event* next = stopped_ ? nullptr : peek();
  if (next != nullptr && next->take == Take::QUIT) {
    advance();
    quit_ = true;
  }
  return quit_;
}

bool ReplayHost::consoleRedirected() {
  return stopped_ || take(Take::CONSOLE).value != 0;
}

void ReplayHost::lock() {
  ToneDevice& device = inner_.tones();
  if (stopped_) {
    device.lock();
    return;
  }
  const std::uint64_t target = ticks_ + static_cast<std::uint64_t>(take(Take::TICKS).value);
  device.lock();
  if (pacing() && handler_ != nullptr && target > ticks_) {
    // The device's clock is the recorded pace of the ticks.
    const auto deadline = Clock::now() + TICK_WAIT_LIMIT;
    while (deviceTicks_ + LEAD_TICKS < deviceTickOf(target) && Clock::now() < deadline) {
      device.unlock();
      device.waitForTick();
      device.lock();
    }
  }
  while (ticks_ < target) {
    if (handler_ == nullptr) {
      device.unlock();
      stop(failureOf("diverges at poll " + std::to_string(polls_) +
                     ": the recording has music ticks where the music timer is off"));
    }
    ++ticks_;
    stamp_ = std::max(stamp_, deviceTickOf(ticks_));
    handler_();
  }
}

// The first tick comes one tick after the start, as on the device.
void ReplayHost::startMusicTimer(TickHandler handler) {
  handler_ = handler;
  musicStart_ = std::max(stamp_, deviceTicks_ + LEAD_TICKS);
  ticksAtStart_ = ticks_;
}

void ReplayHost::stopMusicTimer() {
  handler_ = nullptr;
}

// Called with the device's lock held, from a tick or from the program.
void ReplayHost::setSpeaker(bool on, std::uint16_t divisor) {
  speakerOn_ = on;
  speakerDivisor_ = divisor;
  if (!pacing()) return;
  stamp_ = std::max(stamp_, deviceTicks_ + 1);
  changes_.push_back({stamp_, on, divisor});
}

void ReplayHost::waitForTick() {
  if (pacing()) inner_.tones().waitForTick();
}

// On the device's side, with its lock held: the changes due at this tick go
// to the speaker at its exact time.
void ReplayHost::soundTick() {
  ReplayHost& self = *activeReplay;
  ++self.deviceTicks_;
  ToneDevice& device = self.inner_.tones();
  while (!self.changes_.empty() && self.changes_.front().deviceTick <= self.deviceTicks_) {
    device.setSpeaker(self.changes_.front().on, self.changes_.front().divisor);
    self.changes_.pop_front();
  }
}

// The music's ticks and the speaker from here on follow the device's clock.
void ReplayHost::startPacing() {
  ToneDevice& device = inner_.tones();
  device.lock();
  musicStart_ = std::max(stamp_, deviceTicks_ + LEAD_TICKS);
  ticksAtStart_ = ticks_;
  stamp_ = musicStart_;
  changes_.push_back({stamp_, speakerOn_, speakerDivisor_});
  device.unlock();
}

void ReplayHost::waitUntil(Clock::time_point due) {
  for (auto now = Clock::now(); now < due; now = Clock::now()) {
    inner_.poll();
    viewerKeys();
    std::this_thread::sleep_for(std::min<Clock::duration>(PACE_STEP, due - now));
  }
}

void ReplayHost::viewerKeys() {
  Keystroke key;
  while (!inner_.quitRequested() && inner_.keys().pop(key)) {
    if (key.character == SPACE_CHARACTER) pause();
    if (key.character == ESCAPE_CHARACTER) break;
  }
  if (inner_.quitRequested() || key.character == ESCAPE_CHARACTER) {
    endedByViewer_ = true;
    stop();
  }
}

// Until the next Space: the speaker silent, the pace's start and the device
// ticks of the music moved on by the time paused.
void ReplayHost::pause() {
  const auto began = Clock::now();
  ToneDevice& device = inner_.tones();
  device.lock();
  changes_.clear();
  device.setSpeaker(false, speakerDivisor_);
  const std::uint64_t pausedAt = deviceTicks_;
  device.unlock();
  inner_.showReplay(ReplayView::PAUSED);
  Keystroke key;
  while (!inner_.quitRequested()) {
    inner_.poll();
    if (inner_.keys().pop(key) &&
        (key.character == SPACE_CHARACTER || key.character == ESCAPE_CHARACTER))
      break;
    std::this_thread::sleep_for(PAUSE_STEP);
  }
  device.lock();
  musicStart_ += deviceTicks_ - pausedAt;
  stamp_ += deviceTicks_ - pausedAt;
  device.setSpeaker(speakerOn_, speakerDivisor_);
  device.unlock();
  start_ += Clock::now() - began;
  inner_.showReplay(ReplayView::PLAYING);
  if (key.character == ESCAPE_CHARACTER) inner_.keys().push(key);
}

// The end card waits for Enter or Space (again) or Escape (close), or the
// window's close.
void ReplayHost::restoreDisplay() {
  if (paced_ && !endedByViewer_ && inner_.showReplay(ReplayView::ENDED)) {
    inner_.keys().clear();
    Keystroke key;
    while (!inner_.quitRequested()) {
      inner_.poll();
      if (inner_.keys().pop(key)) {
        if (key.character == ENTER_CHARACTER || key.character == SPACE_CHARACTER) {
          watchAgain_ = true;
          break;
        }
        if (key.character == ESCAPE_CHARACTER) break;
      }
      std::this_thread::sleep_for(PAUSE_STEP);
    }
  }
  if (paced_) inner_.showReplay(ReplayView::NONE);
  inner_.restoreDisplay();
}

}  // namespace platform::replay

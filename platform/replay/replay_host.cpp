#include "platform/replay/replay_host.h"

#include <algorithm>
#include <thread>

namespace platform::replay {

namespace {

ReplayHost* activeReplay = nullptr;

// Paced, a lock waits this long at most for the device to run the ticks the
// recording has before it; the rest run at once.
constexpr std::chrono::milliseconds TICK_WAIT_LIMIT{100};
constexpr std::chrono::milliseconds PACE_STEP{1};
constexpr std::chrono::milliseconds PAUSE_STEP{10};
constexpr std::uint8_t SPACE_CHARACTER = ' ';
constexpr std::uint8_t ESCAPE_CHARACTER = 27;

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
    : inner_(inner), recording_(recording), paced_(paced) {
  activeReplay = this;
  const std::vector<Event>& events = recording_.events;
  nextTicks_.assign(events.size() + 1, static_cast<std::uint32_t>(events.size()));
  for (std::size_t i = events.size(); i-- > 0;) {
    nextTicks_[i] =
        events[i].take == Take::TICKS ? static_cast<std::uint32_t>(i) : nextTicks_[i + 1];
  }
}

ReplayHost::~ReplayHost() {
  activeReplay = nullptr;
}

std::string ReplayHost::verdict(const std::vector<DataFile>& filesLeft) {
  const std::string at = "diverges at poll " + std::to_string(polls_) + ": ";
  if (endedByViewer_) return {};
  if (!problem_.empty()) return problem_;
  if (peek() != nullptr) return at + "the program ends where the recording goes on";
  if (!recording_.end) {
    return "cut short after poll " + std::to_string(polls_) + ", and played to there";
  }
  if (pixels_ == nullptr || frameHash64(pixels_) != recording_.end->screenHash) {
    return "diverges at its end: the screen differs from the recorded one";
  }
  for (const DataFile& recorded : recording_.end->files) {
    const auto left = std::find_if(filesLeft.begin(), filesLeft.end(),
                                   [&](const DataFile& f) { return f.name == recorded.name; });
    if (left == filesLeft.end() || *left != recorded) {
      return "diverges at its end: " + recorded.name + " differs from the recorded one";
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
  if (next == nullptr) stop({});
  if (next->take != take) {
    stop("diverges at poll " + std::to_string(polls_) + ": the program " +
         whatTheProgramDoes(take) + " where the recording has " + whatTheRecordingHas(next->take));
  }
  advance();
  return *next;
}

void ReplayHost::stop(std::string problem) {
  stopped_ = true;
  problem_ = std::move(problem);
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
        stop(at + "the screen differs from the recorded one where a key was taken");
      }
      const Keystroke key{static_cast<std::uint8_t>(next->value),
                          static_cast<std::uint8_t>(next->value >> 8)};
      if (!keys_.push(key)) stop(at + "the key buffer is full where the recording took a key");
      advance();
    }
  }
  if (paced_) {
    inner_.poll();
    viewerKeys();
  }
}

void ReplayHost::idle() {
  if (paced_) inner_.idle();
}

void ReplayHost::holdFrame() {
  if (!paced_) return;
  const auto due = Clock::now() + std::chrono::microseconds(1000000 / std::max(1, refreshHz()));
  inner_.holdFrame();
  waitUntil(due);
}

std::int32_t ReplayHost::clockHundredths() {
  if (stopped_) return reading_;
  const std::int32_t change = take(Take::CLOCK).value;
  reading_ = ((reading_ + change) % HUNDREDTHS_PER_DAY + HUNDREDTHS_PER_DAY) % HUNDREDTHS_PER_DAY;
  if (paced_ && !started_) {
    started_ = true;
    start_ = Clock::now();
  } else if (paced_ && change != 0) {
    elapsedHundredths_ += (change + HUNDREDTHS_PER_DAY) % HUNDREDTHS_PER_DAY;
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

std::uint64_t ReplayHost::ticksAtNextLock() const {
  const std::vector<Event>& events = recording_.events;
  if (run_ >= recording_.runs.size()) return lockTicks_;
  const EventRun& run = recording_.runs[run_];
  const std::uint32_t end = run.first + run.count;
  std::uint32_t next = nextTicks_[run.first + offset_];
  if (next >= end && repetition_ + 1 < run.repeat && nextTicks_[run.first] < end) {
    next = nextTicks_[run.first];
  }
  if (next >= events.size()) return lockTicks_;
  return lockTicks_ + static_cast<std::uint64_t>(events[next].value);
}

void ReplayHost::lock() {
  ToneDevice& device = inner_.tones();
  if (stopped_) {
    device.lock();
    return;
  }
  const std::uint64_t target = lockTicks_ + static_cast<std::uint64_t>(take(Take::TICKS).value);
  if (paced_) {
    // The device runs the ticks at its pace, which is the recorded one.
    const auto deadline = Clock::now() + TICK_WAIT_LIMIT;
    for (;;) {
      device.lock();
      if (ticks_ >= target || handler_ == nullptr || Clock::now() >= deadline) break;
      device.unlock();
      device.waitForTick();
    }
  } else {
    device.lock();
  }
  while (ticks_ < target) {
    if (handler_ == nullptr) {
      device.unlock();
      stop("diverges at poll " + std::to_string(polls_) +
           ": the recording has music ticks where the music timer is off");
    }
    ++ticks_;
    handler_();
  }
  lockTicks_ = target;
  allowedTicks_ = ticksAtNextLock();
}

void ReplayHost::startMusicTimer(TickHandler handler) {
  handler_ = handler;
  if (paced_) inner_.tones().startMusicTimer(&ReplayHost::tick);
}

void ReplayHost::stopMusicTimer() {
  handler_ = nullptr;
  if (paced_) inner_.tones().stopMusicTimer();
}

void ReplayHost::setSpeaker(bool on, std::uint16_t divisor) {
  speakerOn_ = on;
  speakerDivisor_ = divisor;
  if (paced_) inner_.tones().setSpeaker(on, divisor);
}

void ReplayHost::waitForTick() {
  if (paced_) inner_.tones().waitForTick();
}

// On the device's side, with its lock held: a tick runs only while the
// recording has it before the program's next lock.
void ReplayHost::tick() {
  ReplayHost& self = *activeReplay;
  if (self.handler_ == nullptr || self.ticks_ >= self.allowedTicks_) return;
  ++self.ticks_;
  self.handler_();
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
    stop({});
  }
}

// Until the next Space: the ticks held back, the speaker silent, the pace's
// start moved on by the time paused.
void ReplayHost::pause() {
  const auto began = Clock::now();
  ToneDevice& device = inner_.tones();
  device.lock();
  const std::uint64_t allowed = allowedTicks_;
  allowedTicks_ = ticks_;
  device.setSpeaker(false, speakerDivisor_);
  device.unlock();
  Keystroke key;
  while (!inner_.quitRequested()) {
    inner_.poll();
    if (inner_.keys().pop(key) &&
        (key.character == SPACE_CHARACTER || key.character == ESCAPE_CHARACTER))
      break;
    std::this_thread::sleep_for(PAUSE_STEP);
  }
  device.lock();
  allowedTicks_ = allowed;
  device.setSpeaker(speakerOn_, speakerDivisor_);
  device.unlock();
  start_ += Clock::now() - began;
  if (key.character == ESCAPE_CHARACTER) inner_.keys().push(key);
}

}  // namespace platform::replay

#include "runtime/music.h"

#include <atomic>
#include <string_view>

#include "platform/platform.h"
#include "runtime/music_parser.h"
#include "runtime/music_state.h"
#include "runtime/poll.h"
#include "runtime/errors.h"

MusicSettings musicSettings;
NoteQueue noteQueue;

namespace {

// The bell of the console: about 800 Hz for about 0.15 s, as a DOS machine beeps.
constexpr std::uint16_t BELL_DIVISOR = static_cast<std::uint16_t>(TIMER_CLOCK / 800);
constexpr std::uint16_t BELL_TICKS = 87;

std::atomic<std::uint16_t> bellTicksLeft{0};

platform::ToneDevice& tones() {
  return platform::host().tones();
}

class InterruptsOff {
 public:
  InterruptsOff() { tones().lock(); }
  ~InterruptsOff() { tones().unlock(); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;
};

// Called with the lock held.
void stopPlayback() {
  noteQueue.pendingNotes = 0;
  noteQueue.remainingTicks = 0;
  noteQueue.soundActive = false;
  noteQueue.byteCount = 0;
  noteQueue.readIndex = 0;
  noteQueue.writeIndex = 0;
  bellTicksLeft = 0;
  tones().setSpeaker(false, SILENT_DIVISOR);
  tones().stopMusicTimer();
}

std::uint8_t takeByte() {
  const std::uint8_t byte = noteQueue.ring[noteQueue.readIndex];
  noteQueue.readIndex = static_cast<std::uint16_t>((noteQueue.readIndex + 1) % NOTE_RING_BYTES);
  return byte;
}

void putByte(std::uint8_t byte) {
  noteQueue.ring[noteQueue.writeIndex] = byte;
  noteQueue.writeIndex = static_cast<std::uint16_t>((noteQueue.writeIndex + 1) % NOTE_RING_BYTES);
}

std::uint16_t takeWord() {
  const std::uint8_t low = takeByte();
  return static_cast<std::uint16_t>(low | takeByte() << 8);
}

void putWord(std::uint16_t word) {
  putByte(static_cast<std::uint8_t>(word));
  putByte(static_cast<std::uint8_t>(word >> 8));
}

// The bell owns the timer while the queue is idle.
void bellTick() {
  const auto left = static_cast<std::uint16_t>(bellTicksLeft - 1);
  bellTicksLeft = left;
  if (left == 0) {
    tones().setSpeaker(false, BELL_DIVISOR);
    tones().stopMusicTimer();
  }
}

void startPlayback() {
  InterruptsOff off;
  if (noteQueue.soundActive) return;
  tones().startMusicTimer(musicTick);
  // Channel 2 gets each entry's divisor at its tick; until the first one it is silent.
  tones().setSpeaker(true, SILENT_DIVISOR);
  noteQueue.soundActive = true;
}

// The program reads what the tick handler changes only with the lock held, so
// that each reading follows a known number of ticks (a recording counts them).
bool musicBusy() {
  InterruptsOff off;
  return (noteQueue.pendingNotes.load() | noteQueue.remainingTicks.load()) >= 2;
}

// One turn of a wait: the host's events, then the next music tick.
void waitForNextTick() {
  waitTurn();
  tones().waitForTick();
}

bool queueEntry(const QueueEntry& entry) {
  InterruptsOff off;
  if (noteQueue.byteCount > NOTE_RING_BYTES - QUEUE_ENTRY_BYTES) return false;
  putByte(entry.kind);
  putWord(entry.ticks);
  putWord(entry.divisor);
  noteQueue.byteCount = static_cast<std::uint16_t>(noteQueue.byteCount + QUEUE_ENTRY_BYTES);
  if (entry.kind == ENTRY_NOTE) ++noteQueue.pendingNotes;
  return true;
}

// What one call of playMusic remembers.
struct PlayCall {
  bool queuedNote = false;
  bool started = false;

  // The first full queue, or the end of the string: playback starts once.
  void startOnce() {
    if (started) return;
    started = true;
    if (queuedNote) startPlayback();
  }

  // Queues the entries of a command; false when the queue was full.
  bool queueEntries(const MusicAction& action) {
    const bool twoPart = action.entryCount == 2;
    for (std::uint8_t i = (twoPart && noteQueue.toneQueued) ? 1 : 0; i < action.entryCount; ++i) {
      if (!queueEntry(action.entries[i])) return false;
      if (action.entries[i].kind == ENTRY_NOTE) queuedNote = true;
      if (twoPart) noteQueue.toneQueued = i == 0;
    }
    return true;
  }
};

}  // namespace

void musicTick() {
  if (noteQueue.remainingTicks > 0) --noteQueue.remainingTicks;
  if (noteQueue.remainingTicks == 0) {
    if (noteQueue.byteCount == 0) {
      stopPlayback();
    } else {
      const std::uint8_t kind = takeByte();
      const std::uint16_t ticks = takeWord();
      const std::uint16_t divisor = takeWord();
      noteQueue.byteCount = static_cast<std::uint16_t>(noteQueue.byteCount - QUEUE_ENTRY_BYTES);
      if (kind == ENTRY_NOTE) --noteQueue.pendingNotes;
      noteQueue.remainingTicks = ticks;
      tones().setSpeaker(true, divisor);
    }
  }
}

void playMusic(const Text& text) {
  const std::string_view string(text);
  PlayCall call;
  std::size_t position = 0;
  for (;;) {
    const MusicAction action = nextMusicAction(string, position, musicSettings);
    if (action.step == MusicStep::ERROR) raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
    if (action.step == MusicStep::END) break;
    musicSettings = action.settings;
    while (!call.queueEntries(action)) {
      call.startOnce();
      if (!musicBusy()) startPlayback();
      waitForNextTick();
    }
    position = action.next;
  }
  call.startOnce();
  if (musicSettings.playMode == PlayMode::FOREGROUND) {
    while (musicBusy()) waitForNextTick();
  }
}

std::int16_t queuedNotes(std::int16_t) {
  pollHost();
  InterruptsOff off;
  return static_cast<std::int16_t>(noteQueue.pendingNotes.load());
}

bool soundActive() {
  InterruptsOff off;
  return noteQueue.soundActive;
}

void startMusic() {
  {
    InterruptsOff off;
    stopPlayback();
  }
  noteQueue.toneQueued = false;
  musicSettings = MusicSettings{};
}

void endMusic() {
  InterruptsOff off;
  stopPlayback();
}

void soundBell() {
  while (soundActive()) waitForNextTick();
  {
    InterruptsOff off;
    bellTicksLeft = BELL_TICKS;
    tones().startMusicTimer(bellTick);
    tones().setSpeaker(true, BELL_DIVISOR);
  }
  const auto bellSounding = [] {
    InterruptsOff off;
    return bellTicksLeft > 0;
  };
  while (bellSounding()) waitForNextTick();
}

// The player's state shared between the program and the tick handler. The
// program changes the ring and the counts only with the tone device locked;
// the counts it reads without the lock are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "runtime/music_parser.h"

inline constexpr std::uint16_t NOTE_RING_BYTES = 192;
inline constexpr std::uint16_t QUEUE_ENTRY_BYTES = 5;

struct NoteQueue {
  std::array<std::uint8_t, NOTE_RING_BYTES> ring{};
  std::uint16_t readIndex = 0;
  std::uint16_t writeIndex = 0;
  std::uint16_t byteCount = 0;
  std::atomic<std::uint16_t> pendingNotes{0};
  std::atomic<std::uint16_t> remainingTicks{0};
  std::atomic<bool> soundActive{false};
  bool toneQueued = false;
};

extern NoteQueue noteQueue;
extern MusicSettings musicSettings;

// The handler of every music tick while playback runs. The counts that the
// polls read (queuedNotes, soundActive) change only at a tick where it sets
// the speaker or stops the timer, which is all a sleeping window waits for
// (see platform::TickHandler).
void musicTick();

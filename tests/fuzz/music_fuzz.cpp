// Music strings played on a tick source that ticks once per wait: a string
// either plays or ends with "Illegal function call"; a foreground string
// returns with at most its last note still queued, and every queue plays out.
#include <string>

#include "runtime/music.h"
#include "runtime/music_state.h"
#include "support/fuzz_support.h"
#include "support/host_start.h"
#include "support/speaker_host.h"

namespace {

// One music tick at each wait of the player, none otherwise.
class ManualTicks : public platform::ToneDevice {
 public:
  void lock() override {}
  void unlock() override {}
  void startMusicTimer(platform::TickHandler handler) override { handler_ = handler; }
  void stopMusicTimer() override { handler_ = nullptr; }
  bool musicTimerRunning() const override { return handler_ != nullptr; }
  void setSpeaker(bool, std::uint16_t) override {}
  void waitForTick() override {
    if (handler_ != nullptr) handler_();
  }

 private:
  platform::TickHandler handler_ = nullptr;
};

void checkQueue() {
  fuzz::require(noteQueue.byteCount <= NOTE_RING_BYTES, "the ring holds what is queued");
  fuzz::require(noteQueue.byteCount % QUEUE_ENTRY_BYTES == 0, "the ring holds whole entries");
  fuzz::require(noteQueue.pendingNotes * QUEUE_ENTRY_BYTES <= noteQueue.byteCount,
                "every queued note is in the ring");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ManualTicks ticks;
  static SpeakerHost host(ticks);
  startServicesOn(host);
  const std::string text(fuzz::bytesOf(data, size));
  std::string message;
  try {
    playMusic(text);
  } catch (const RuntimeError& error) {
    message = error.message;
  }
  fuzz::require(message.empty() || message == "Illegal function call",
                "a bad string is Illegal function call");
  checkQueue();
  // After an error the program ends, and the stop sequence silences the queue.
  if (!message.empty()) {
    endMusic();
    return 0;
  }
  if (musicSettings.playMode == PlayMode::FOREGROUND) {
    fuzz::require(queuedNotes(0) <= 1, "a foreground tune returns at its last note");
  }
  // Each entry lasts at most 65 535 ticks.
  long ticksLeft = 65536L * (NOTE_RING_BYTES / QUEUE_ENTRY_BYTES + 1);
  while (soundActive() && ticksLeft-- > 0) {
    ticks.waitForTick();
    checkQueue();
  }
  fuzz::require(!soundActive() && queuedNotes(0) == 0, "the queue plays out");
  endMusic();
  return 0;
}

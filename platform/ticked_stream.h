// The speaker's samples with the music timer's handler run at its ticks, as
// every host with a sound output renders them, whichever thread pulls them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/sound/gain.h"
#include "platform/sound/speaker_stream.h"
#include "platform/tones.h"

namespace platform {

class TickedStream {
 public:
  void startMusicTimer(TickHandler handler) { handler_ = handler; }
  void stopMusicTimer() {
    handler_ = nullptr;
    run_.changed();
  }
  bool musicTimerRunning() const { return handler_ != nullptr; }
  void setSpeaker(bool on, std::uint16_t divisor) {
    stream_.setSpeaker(on, divisor);
    run_.changed();
  }
  // Volume 0 ... 100 (see sound::volumeGain); the change glides.
  void setLevel(int volume, bool muted) { stream_.setLevel(sound::volumeGain(volume), muted); }
  void setPaused(bool paused) { stream_.setPaused(paused); }
  // Paused, and faded out: the timer stands still and nothing sounds.
  bool pausedSilent() const { return stream_.pausedSilent(); }

  // Renders count samples, running the handler at each music tick that falls
  // among them; true when it ran at least once.
  bool render(float* out, std::size_t count) {
    acted_ = false;
    // Silence with no tick to run is rendered at once.
    rested_ = handler_ == nullptr && stream_.renderRest(out, count);
    if (rested_) return false;
    bool ticked = false;
    stream_.render(out, count, [&] {
      if (const TickHandler handler = handler_) {
        acted_ = run_.run(handler) || acted_;
        ticked = true;
      }
    });
    rested_ = stream_.pausedSilent();
    return ticked;
  }
  // A run of the handler in the last render set the speaker or stopped the
  // timer: only such a tick takes an entry from the program's note queue or
  // ends its playback, so only such a tick need wake a program that sleeps
  // at its polls (see TickHandler).
  bool handlerActed() const { return acted_; }
  // The last render was of silence with no tick to run: nothing sounds and
  // the timer is stopped, or a pause has faded out.
  bool rested() const { return rested_; }

 private:
  sound::SpeakerStream stream_;
  // Set by the program, read by the thread that renders.
  std::atomic<TickHandler> handler_{nullptr};
  bool rested_ = false;
  HandlerRun run_;
  bool acted_ = false;  // some run of the last render acted
};

}  // namespace platform

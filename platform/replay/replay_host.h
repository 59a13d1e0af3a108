// A host that replays a recording: it answers every call that takes something
// from outside with what the recording holds, in the recorded order, and runs
// the music ticks itself so that each lock of the note queue finds as many as
// it did. Presentation, sound and output go to the host of the run. Paced, it
// keeps the recorded pace (the clock readings, the music ticks on the device's
// clock) and takes the viewer's keys: Space pauses, Escape (or closing the
// window) ends. The speaker's changes then reach the device stamped with the
// device tick they belong to, a little ahead, and take effect at that tick.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/platform.h"
#include "platform/replay/recording_format.h"
#include "platform/result.h"

namespace platform::replay {

// Thrown out of a host call where the replay cannot go on: the recording is
// used up, the program went another way, or the viewer ended it. Only runOn
// (app/run.cpp) catches it.
struct ReplayStop {};

class ReplayHost final : public Host, public ToneDevice {
 public:
  // Replays `recording` on `inner` (one host of this kind at a time).
  ReplayHost(Host& inner, const Recording& recording, bool paced);
  ~ReplayHost() override;

  // After the program has ended or the replay stopped: success when the replay
  // went as recorded to the recording's end; else what went wrong, one line.
  Result<void> verdict(const std::vector<DataFile>& filesLeft);
  bool endedByViewer() const { return endedByViewer_; }
  std::uint64_t polls() const { return polls_; }

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override;
  void attachFrameWrites(const std::uint32_t* writes) override { inner_.attachFrameWrites(writes); }
  void poll() override;
  void idle() override;
  void holdFrame() override;
  std::int32_t clockHundredths() override;
  KeyBuffer& keys() override { return keys_; }
  bool quitRequested() override;
  void writeOutput(std::string_view bytes) override { inner_.writeOutput(bytes); }
  bool consoleRedirected() override;
  ToneDevice& tones() override { return *this; }
  // Paced, at the replay's own end, the host's end card first.
  void restoreDisplay() override;
  // The viewer asked at the end card to watch the replay again.
  bool watchAgain() const { return watchAgain_; }
  int refreshHz() override { return recording_.header.refreshHz; }
  // Passed on; with a fresh name in the recording's header, the keys that the
  // program has not taken are dropped, as they were when it was recorded.
  void lineEntry(bool waiting) override;
  void gameOver() override { inner_.gameOver(); }
  void tableEntered(const std::vector<std::string>& rows, int marked) override {
    inner_.tableEntered(rows, marked);
  }

  void lock() override;
  void unlock() override { inner_.tones().unlock(); }
  void startMusicTimer(TickHandler handler) override;
  void stopMusicTimer() override;
  bool musicTimerRunning() const override { return handler_ != nullptr; }
  void setSpeaker(bool on, std::uint16_t divisor) override;
  void waitForTick() override;

 private:
  using Clock = std::chrono::steady_clock;

  static void soundTick();
  // The next recorded event, or nullptr at the end of the recording.
  const Event* peek() const;
  void advance();
  // The next event, which must be of this kind; else the replay stops.
  const Event& take(Take take);
  // Stops the replay: at the end of the recording, or where it went wrong.
  [[noreturn]] void stop(Result<void> outcome = {});
  // Paced: the viewer's keys and the window, then sleeps until `due`.
  void waitUntil(Clock::time_point due);
  void viewerKeys();
  void pause();
  // Paced, from the poll to watch on.
  bool pacing() const { return paced_ && polls_ >= watchFrom_; }
  void startPacing();
  // Paced: the device tick at which program tick n sounds.
  std::uint64_t deviceTickOf(std::uint64_t n) const { return musicStart_ + (n - ticksAtStart_); }

  Host& inner_;
  const Recording& recording_;
  bool paced_;
  std::uint64_t watchFrom_;
  std::size_t run_ = 0;
  std::uint64_t repetition_ = 0;
  std::uint32_t offset_ = 0;  // within the run

  const std::uint8_t* pixels_ = nullptr;
  KeyBuffer keys_;
  std::uint64_t polls_ = 0;
  std::int32_t reading_ = 0;
  bool quit_ = false;
  bool stopped_ = false;
  bool endedByViewer_ = false;
  bool watchAgain_ = false;
  Result<void> outcome_;  // where a stop found the replay going another way

  TickHandler handler_ = nullptr;
  std::uint64_t ticks_ = 0;  // music ticks run
  bool speakerOn_ = false;
  std::uint16_t speakerDivisor_ = 0;

  // Paced: the device's own ticks, which carry the speaker's changes to it.
  struct SpeakerChange {
    std::uint64_t deviceTick;
    bool on;
    std::uint16_t divisor;
  };
  std::uint64_t deviceTicks_ = 0;      // under the device's lock
  std::deque<SpeakerChange> changes_;  // under the device's lock
  std::uint64_t musicStart_ = 0;       // the device tick of the program's last timer start
  std::uint64_t ticksAtStart_ = 0;     // the program's ticks then
  std::uint64_t stamp_ = 0;            // the device tick of the latest change

  bool started_ = false;
  Clock::time_point start_;
  std::int64_t elapsedHundredths_ = 0;
};

}  // namespace platform::replay

// A host that records: it passes every call on to the host of the run and
// writes down what the program takes from outside (clock readings, keystrokes
// with their poll, music ticks seen at each lock of the note queue, the quit
// request, whether the console is redirected), so that the run can be replayed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "platform/replay/recording_format.h"
#include "platform/result.h"

namespace platform::replay {

// Reads the data files as the program will find them.
std::vector<DataFile> readDataFiles(const std::vector<std::string>& names);

class RecordingHost final : public Host, public ToneDevice {
 public:
  // Records a run on `inner`; writes the file to `fd` as it goes when fd >= 0
  // (one host of this kind at a time). The end keeps the data files named in
  // `filesLeft` as the program left them.
  RecordingHost(Host& inner, const RecordingHeader& header, std::vector<std::string> filesLeft,
                int fd);
  ~RecordingHost() override;

  // After the program has ended: the last events and the end block, with the
  // final screen and the data files as the program left them.
  void finish();
  // Whether the file was written as the run went, or why it could not be:
  // after a failure (or at MAX_RECORDING_BYTES) the file stops there, cut
  // short, and the run goes on.
  const Result<void>& written() const { return written_; }
  // The whole file so far, ended there as if the run had ended: the screen and
  // the files as they are now; its window replay runs at once up to poll
  // `watchFromPoll`.
  std::string snapshot(std::uint64_t watchFromPoll);
  // Polls recorded so far.
  std::uint64_t polls() const { return polls_; }
  // Runs at each poll, before the poll is recorded.
  void onPoll(std::function<void()> hook) { onPoll_ = std::move(hook); }

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override;
  void attachFrameWrites(const std::uint32_t* writes) override { inner_.attachFrameWrites(writes); }
  void poll() override;
  void idle() override { inner_.idle(); }
  void holdFrame() override { inner_.holdFrame(); }
  std::int32_t clockHundredths() override;
  KeyBuffer& keys() override { return keys_; }
  bool quitRequested() override;
  void writeOutput(std::string_view bytes) override { inner_.writeOutput(bytes); }
  bool consoleRedirected() override;
  ToneDevice& tones() override { return *this; }
  void restoreDisplay() override { inner_.restoreDisplay(); }
  int refreshHz() override { return inner_.refreshHz(); }
  // Passed on; with a fresh name in the header, the keys that the program has
  // not taken are dropped here too, where it takes them.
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
  void setSpeaker(bool on, std::uint16_t divisor) override {
    inner_.tones().setSpeaker(on, divisor);
  }
  void waitForTick() override { inner_.tones().waitForTick(); }

 private:
  static void tick();
  void add(const Event& event) { writer_.add(event); }
  void write(const std::string& bytes);
  void flush() { write(writer_.flush()); }
  RecordingEnd endNow() const;

  Host& inner_;
  Comforts comforts_;
  RecordingWriter writer_;
  std::vector<std::string> filesLeft_;
  int fd_;
  std::string bytes_;  // every byte of the file so far
  Result<void> written_;
  std::uint64_t polls_ = 0;
  std::function<void()> onPoll_;

  const std::uint8_t* pixels_ = nullptr;
  KeyBuffer keys_;
  std::int32_t lastReading_ = 0;
  std::int32_t flushedReading_ = -1;
  bool quitSeen_ = false;
  TickHandler handler_ = nullptr;
  std::uint64_t ticks_ = 0;  // music ticks run, counted under the device lock
  std::uint64_t ticksAtLock_ = 0;
};

}  // namespace platform::replay

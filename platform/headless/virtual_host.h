// A host without window or sound device, on virtual time: time moves only when
// the program polls or waits, so a run is the same on every machine. Headless
// runs and the tests use it. Where the idle policy lets a window run sleep,
// virtual time skips the polls that could see nothing new, up to the poll that
// sees the next thing due; so a run gives what polling every step would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/comforts.h"
#include "platform/idle_policy.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"

namespace platform {

// Virtual time that passes at each poll of the program.
inline constexpr std::int64_t VIRTUAL_STEP_MICROSECONDS = 1000;
// The time of day at start unless told otherwise: noon.
inline constexpr double DEFAULT_START_SECONDS = 43200.0;

class VirtualHost : public Host, public ToneDevice {
 public:
  explicit VirtualHost(double startSeconds = DEFAULT_START_SECONDS);

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override;
  void poll() override;
  void idle() override;
  void holdFrame() override;
  std::int32_t clockHundredths() override;
  KeyBuffer& keys() override { return keys_; }
  bool quitRequested() override { return quit_ || stopSignalled(); }
  void writeOutput(std::string_view bytes) override;
  bool consoleRedirected() override { return true; }
  ToneDevice& tones() override { return *this; }
  void restoreDisplay() override { displayRestored_ = true; }
  // With a fresh name, the keys in the buffer when the line entry starts to
  // wait are dropped.
  void lineEntry(bool waiting) override;

  // The comforts of the run; none unless told.
  void useComforts(const Comforts& comforts) { comforts_ = comforts; }
  const Comforts& comforts() const { return comforts_; }
  // Whether the game's line entry is waiting for a line.
  bool lineEntryWaiting() const { return lineEntryWaiting_; }

  // One thread: the tick handler runs inside poll() and holdFrame().
  void lock() override {}
  void unlock() override {}
  void startMusicTimer(TickHandler handler) override { handler_ = handler; }
  void stopMusicTimer() override { handler_ = nullptr; }
  bool musicTimerRunning() const override { return handler_ != nullptr; }
  void setSpeaker(bool on, std::uint16_t divisor) override;
  void waitForTick() override {}

  // Lets virtual time pass, running every music tick that falls due.
  void advance(std::int64_t microseconds);
  std::int64_t elapsedMicroseconds() const { return elapsed_; }
  void requestQuit() { quit_ = true; }

  const std::uint8_t* framePixels() const { return pixels_; }
  const Palette* framePalette() const { return palette_; }
  const std::string& output() const { return output_; }
  bool displayRestored() const { return displayRestored_; }
  bool speakerOn() const { return speakerOn_; }
  std::uint16_t speakerDivisor() const { return speakerDivisor_; }
  // Music ticks that ran a handler so far.
  std::int64_t handledTicks() const { return handledTicks_; }

 protected:
  // Called after virtual time has moved (headless scripts run their commands here).
  virtual void timeMoved() {}
  // The virtual time of the next input known in advance (a script's next command).
  virtual std::optional<std::int64_t> nextInputMicroseconds() const { return std::nullopt; }

 private:
  KeyBuffer keys_;
  std::int32_t startHundredths_;
  std::int64_t elapsed_ = 0;
  std::int64_t nextTick_ = 1;  // number of the next music tick since start
  std::int64_t handledTicks_ = 0;
  TickHandler handler_ = nullptr;
  bool quit_ = false;
  bool displayRestored_ = false;
  bool speakerOn_ = false;
  std::uint16_t speakerDivisor_ = 0;
  std::string output_;
  const std::uint8_t* pixels_ = nullptr;
  const Palette* palette_ = nullptr;
  IdleWatch idleWatch_;
  Comforts comforts_;
  bool lineEntryWaiting_ = false;
};

}  // namespace platform

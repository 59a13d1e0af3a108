/*
 * Wraps another host and forwards each call to it. After poll, idle and holdFrame it also reads
 * the real clock, and once 15 ms have passed since the last turn it sleeps, so that the browser
 * can run. A stretch of program that makes none of these three calls does not yield, however long
 * it takes.
 */
#include "platform/web/yielding_host.h"

extern "C" {
// In library_kelmoran.js.
void kelmoran_sleep(double milliseconds);
double kelmoran_monotonic_microseconds();
void kelmoran_program_ended(int status);
}

namespace platform {

namespace {

// How long the program runs between two turns of the browser: short enough
// for the page to answer at once.
constexpr double RUN_MICROSECONDS = 15000;

class YieldingHost final : public Host {
 public:
  explicit YieldingHost(Host& inner) : inner_(inner) {
    // Counts the first run from construction; left at 0, the first poll could yield at once.
    lastYield_ = kelmoran_monotonic_microseconds();
  }

  void attachFrame(const std::uint8_t* pixels, const Palette* palette) override {
    inner_.attachFrame(pixels, palette);
  }
  void attachFrameWrites(const std::uint32_t* writes) override { inner_.attachFrameWrites(writes); }
  void poll() override {
    inner_.poll();
    yieldNowAndThen();
  }
  void idle() override {
    inner_.idle();
    yieldNowAndThen();
  }
  void holdFrame() override {
    inner_.holdFrame();
    yieldNowAndThen();
  }
  std::int32_t clockHundredths() override { return inner_.clockHundredths(); }
  KeyBuffer& keys() override { return inner_.keys(); }
  bool quitRequested() override { return inner_.quitRequested(); }
  void writeOutput(std::string_view bytes) override { inner_.writeOutput(bytes); }
  bool consoleRedirected() override { return inner_.consoleRedirected(); }
  ToneDevice& tones() override { return inner_.tones(); }
  void restoreDisplay() override { inner_.restoreDisplay(); }
  int refreshHz() override { return inner_.refreshHz(); }
  void lineEntry(bool waiting) override { inner_.lineEntry(waiting); }
  void gameOver() override { inner_.gameOver(); }
  bool showReplay(ReplayView view) override { return inner_.showReplay(view); }
  void tableEntered(const std::vector<std::string>& rows, int marked) override {
    inner_.tableEntered(rows, marked);
  }

 private:
  void yieldNowAndThen() {
    // After a turn at 100000, a poll at 110000 returns here and one at 115000 yields.
    if (kelmoran_monotonic_microseconds() - lastYield_ < RUN_MICROSECONDS) return;
    kelmoran_sleep(0);
    // Read again after the sleep, so that the browser's own time does not shorten the next run.
    lastYield_ = kelmoran_monotonic_microseconds();
  }

  // Not owned: the inner host must outlive this one.
  Host& inner_;
  double lastYield_ = 0;
};

}  // namespace

std::unique_ptr<Host> yieldingHost(Host& inner) {
  return std::make_unique<YieldingHost>(inner);
}

void reportProgramEnd(int status) {
  kelmoran_program_ended(status);
}

}  // namespace platform

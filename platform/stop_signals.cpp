/*
 * The handler only sets a flag, which stopSignalled() reads and nothing here clears.
 */
#include "platform/stop_signals.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t signalled = 0;

void onStopSignal(int) {
  signalled = 1;
}

}  // namespace

void catchStopSignals() {
  // Zeroed flags leave out SA_RESTART, so a signal may end a blocking call with EINTR.
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool stopSignalled() {
  return signalled != 0;
}

}  // namespace platform

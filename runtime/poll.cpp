// The services' meeting point with the host.
#include "runtime/poll.h"

#include "platform/platform.h"
#include "runtime/services.h"

namespace {
// The clock reading of the previous poll; -1 before the first.
std::int32_t previousReading = -1;
}  // namespace

void pollHost() {
  platform::Host& host = platform::host();
  host.poll();
  if (host.quitRequested()) endProgram();
  const std::int32_t reading = host.clockHundredths();
  if (host.keys().empty() && reading == previousReading) host.idle();
  previousReading = reading;
}

void waitTurn() {
  platform::host().poll();
  if (platform::host().quitRequested()) endProgram();
}

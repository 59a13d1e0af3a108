// The services' meeting point with the host.
#include "runtime/poll.h"

#include "platform/platform.h"
#include "runtime/errors.h"

void pollHost() {
  platform::Host& host = platform::host();
  host.poll();
  if (host.quitRequested()) endProgram();
  host.idle();
  if (host.quitRequested()) endProgram();
}

void waitTurn() {
  platform::host().poll();
  if (platform::host().quitRequested()) endProgram();
}

void idleTurn() {
  platform::host().idle();
}

bool endingTurn() {
  platform::host().poll();
  return !platform::host().quitRequested();
}

/*
 * Holds a non-owning host pointer, which setHost must fill before host.
 */
#include "platform/platform.h"

namespace platform {

namespace {
Host* currentHost = nullptr;
}

Host& host() {
  return *currentHost;
}

void setHost(Host* newHost) {
  currentHost = newHost;
}

}  // namespace platform

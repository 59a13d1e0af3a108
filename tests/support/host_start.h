// The services started on a host as the program starts them, and stopped
// again, for tests and fuzz targets that run the services on a host of theirs.
#pragma once

#include "platform/platform.h"
#include "runtime/music.h"
#include "runtime/screen.h"
#include "runtime/services.h"

// Makes the host the program's, with the screen as its frame; the services
// started afresh and the screen in graphics mode.
inline void startServicesOn(platform::Host& host) {
  platform::setHost(&host);
  host.attachFrame(Screen.data(), &DEFAULT_PALETTE);
  startServices();
  setGraphicsMode();
}

// The music stopped and no host left.
inline void stopServices() {
  endMusic();
  platform::setHost(nullptr);
}

#include "app/run.h"

#include "app/places.h"
#include "app/program.h"
#include "platform/replay/replay_host.h"
#include "runtime/programend.h"
#include "runtime/screen.h"
#include "runtime/services.h"

int runOn(platform::Host& host) {
  resetGameSideRecords();
  platform::setHost(&host);
  host.attachFrame(Screen.data(), &DEFAULT_PALETTE);
  host.attachFrameWrites(&ScreenWrites);
  try {
    startServices();
    // The services only raise; the end sequence runs here, once.
    try {
      runProgram();
    } catch (const RuntimeError& e) {
      if (!FileInUse.empty()) reportDataFile(FileInUse);
      return reportRuntimeError(e);
    } catch (const ProgramEnd& e) {
      return finishProgram(e);
    }
  } catch (const platform::replay::ReplayStop&) {
    // Where a replay stops, the program ends as it would at Escape.
    return finishProgram(ProgramEnd{});
  }
  return 0;
}

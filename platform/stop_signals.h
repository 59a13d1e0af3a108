// SIGINT and SIGTERM as a request to end, for the hosts without a window of
// their own: the run ends as at a closed window, with its normal end.
#pragma once

namespace platform {

// From here on SIGINT and SIGTERM no longer kill the program; they are noted.
void catchStopSignals();
// Whether one of them arrived.
bool stopSignalled();

}  // namespace platform

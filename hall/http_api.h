// The hall's HTTP interface: submissions in, the table and its recordings
// out, to the page's origins across CORS.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hall/database.h"

namespace hall {

struct ApiOptions {
  std::string host = "127.0.0.1";
  int port = 8090;
  // The page's origins that a browser may let read the answers.
  std::vector<std::string> origins;
  int submissionsPerMinute = 30;  // per address; 0 for no limit
  int verdictWaitSeconds = 60;    // how long a submission waits for its replay
  // Each kept-alive connection holds one while it lasts, and each waiting
  // submission one: enough for a hundred readers and some senders.
  int threads = 160;
};

// Serves until `stop` is called from another thread (as it is given, through
// `onReady`, once the socket listens). Returns false when it cannot listen.
bool serveApi(Database& database, const ApiOptions& options, std::function<void()> queued,
              std::function<void(std::function<void()> stop)> onReady);

}  // namespace hall

// The replay of a submission in a worker process of its own: the hall's
// program started again as `--verify`, with limits on its CPU time, memory,
// file size and open files, in a scratch folder that goes with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/recording.h"

namespace hall {

struct WorkerLimits {
  int cpuSeconds = 120;  // the longest recording replays in about 45 s
  std::uint64_t memoryBytes = std::uint64_t{1} << 30;
  std::uint64_t fileBytes = std::uint64_t{16} << 20;
  int openFiles = 32;
};

// What a worker process said of a recording.
struct WorkerVerdict {
  std::optional<ReplayedEntry> entry;  // accepted
  std::string error;                   // refused, with the replay's reason
  bool finished = false;               // false: the process died or said nothing (a limit, a kill)
};

// Replays `recording` in a worker process of `program` (this program's own
// file), in a scratch folder made under `scratchRoot`.
WorkerVerdict verifyInWorker(const std::string& program, const std::string& recording,
                             const std::string& scratchRoot, const WorkerLimits& limits);

// Removes the replays' folders under `scratchRoot` that hall processes
// killed since left behind.
void removeFoldersOfTheDead(const std::string& scratchRoot);

// The worker process's side: the recording on standard input, the verdict on
// standard output. Returns the exit status.
int verifyMain();

}  // namespace hall

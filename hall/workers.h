// The workers of one hall process: threads that each take a waiting
// submission from the database's queue, replay it in a worker process and
// write the verdict. Processes on several machines may share one queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hall/database.h"
#include "hall/verifier.h"

namespace hall {

struct WorkerOptions {
  int count = 2;
  std::string program;      // this program's file, run as the worker process
  std::string scratchRoot;  // where each replay gets its folder
  WorkerLimits limits;
  int attempts = 3;  // replays of one submission that die before it is refused
};

class Workers {
 public:
  Workers(Database& database, WorkerOptions options);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // A submission was queued: a waiting worker looks at once.
  void wake();

 private:
  void work(int number);
  // Puts back what dead hall processes of this machine held.
  void releaseDead();
  std::uint64_t wakes();
  // Waits `time`, or less when a wake follows the count `seen`; false when
  // the workers are stopping.
  bool sleep(std::chrono::milliseconds time, std::uint64_t seen);

  Database& database_;
  WorkerOptions options_;
  std::string self_;  // "host pid start": this process among the claimers
  std::mutex mutex_;
  std::condition_variable woken_;
  std::uint64_t wakes_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The claimer name of this process: its host, its pid and its start time.
std::string processIdentity();

}  // namespace hall

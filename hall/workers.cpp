#include "hall/workers.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "hall/text.h"

namespace hall {

namespace {

// How often an idle worker looks at the queue that other processes fill.
constexpr std::chrono::milliseconds IDLE_LOOK{200};

// The start time of process `pid` in clock ticks since boot (field 22 of its
// stat), empty when there is no such process.
std::string startTimeOf(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(line.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  return field;
}

std::string hostName() {
  char name[256] = {};
  gethostname(name, sizeof name - 1);
  return name;
}

}  // namespace

std::string processIdentity() {
  return hostName() + " " + std::to_string(getpid()) + " " + startTimeOf(getpid());
}

Workers::Workers(Database& database, WorkerOptions options)
    : database_(database), options_(std::move(options)), self_(processIdentity()) {
  removeFoldersOfTheDead(options_.scratchRoot);
  for (int i = 0; i < options_.count; ++i) threads_.emplace_back([this, i] { work(i); });
}

Workers::~Workers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  woken_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void Workers::wake() {
  {
    const std::lock_guard lock(mutex_);
    ++wakes_;
  }
  woken_.notify_one();
}

std::uint64_t Workers::wakes() {
  const std::lock_guard lock(mutex_);
  return wakes_;
}

bool Workers::sleep(std::chrono::milliseconds time, std::uint64_t seen) {
  std::unique_lock lock(mutex_);
  woken_.wait_for(lock, time, [&] { return stopping_ || wakes_ != seen; });
  return !stopping_;
}

void Workers::releaseDead() {
  const std::string host = hostName() + " ";
  const auto held = database_.claimers(host);
  if (!held) return;
  for (const std::string& claimer : *held) {
    std::istringstream fields(claimer.substr(host.size()));
    long pid = 0;
    std::string start;
    fields >> pid >> start;
    if (pid > 0 && startTimeOf(pid) != start) (void)database_.release(claimer, std::nullopt);
  }
}

void Workers::work(int number) {
  const std::string claimer = self_ + " " + std::to_string(number);
  // A claim outlives the longest replay; after that another process may take it.
  const std::int64_t lease = 2 * options_.limits.cpuSeconds + 30;
  if (number == 0) releaseDead();
  auto lastCheck = std::chrono::steady_clock::now();
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) return;
    }
    // A submission queued while the claim finds none wakes the sleep after it.
    const std::uint64_t seen = wakes();
    const std::int64_t time = now();
    const auto taken = database_.claim(claimer, time, time + lease);
    if (!taken || !*taken) {
      if (number == 0 && std::chrono::steady_clock::now() - lastCheck > std::chrono::seconds(1)) {
        releaseDead();
        lastCheck = std::chrono::steady_clock::now();
      }
      if (!sleep(IDLE_LOOK, seen)) return;
      continue;
    }
    const Claim& claim = **taken;
    // A verdict that the database cannot take yet is tried again for a while;
    // after that the claim runs out and another worker replays it.
    const auto keep = [&](auto write) {
      for (int i = 0; i < 20 && !write(); ++i) {
        if (!sleep(std::chrono::milliseconds(500), wakes())) return;
      }
    };
    const WorkerVerdict verdict =
        verifyInWorker(options_.program, claim.recording, options_.scratchRoot, options_.limits);
    if (verdict.entry) {
      const Entry entry{0,
                        nameText(verdict.entry->name),
                        verdict.entry->score,
                        verdict.entry->level,
                        verdict.entry->version,
                        now()};
      keep([&] { return static_cast<bool>(database_.accept(claim, claimer, entry)); });
    } else if (verdict.finished) {
      keep([&] { return static_cast<bool>(database_.refuse(claim, claimer, verdict.error)); });
    } else if (claim.attempts >= options_.attempts) {
      keep([&] {
        return static_cast<bool>(database_.refuse(
            claim, claimer, "the replay did not finish within its worker's limits"));
      });
    } else {
      keep([&] { return static_cast<bool>(database_.release(claimer, claim.id)); });
    }
  }
}

}  // namespace hall

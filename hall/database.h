// The hall's database: the queue of submissions waiting for their replay and
// the table of entries that a replay proved. Every change is one
// transaction, so that a process killed at any moment leaves each submission
// queued, claimed or done, and each entry whole or absent.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hall/connection.h"
#include "platform/result.h"

namespace hall {

struct Entry {
  std::int64_t id = 0;
  std::string name;  // UTF-8
  std::int64_t score = 0;
  std::int64_t level = 0;
  std::string version;
  std::int64_t submitted = 0;  // seconds since the epoch
};

// What became of a submission.
struct Verdict {
  std::optional<Entry> entry;  // when it was accepted
  std::string error;           // the reason when it was refused
};

// A submission that a worker took for its replay.
struct Claim {
  std::int64_t id = 0;
  std::string recording;
  std::int64_t attempts = 0;  // replays begun, this one counted
};

class Database {
 public:
  // A database named by a postgresql:// URL or a SQLite file; its tables are
  // made when they are not there.
  static platform::Result<std::unique_ptr<Database>> open(const std::string& name);

  // Queues a recording by its SHA-256 and gives the submission's id, that of
  // the same recording already waiting, or nullopt when it is in the table.
  platform::Result<std::optional<std::int64_t>> submit(const std::string& sha256,
                                                       const std::string& recording,
                                                       const std::string& address,
                                                       std::int64_t now);
  // The verdict on a submission, nullopt while it waits.
  platform::Result<std::optional<Verdict>> verdict(std::int64_t submission);

  // Takes the oldest waiting submission for `claimer` until `leaseUntil`: one
  // queued, or one whose claim ran out or whose claimer is dead.
  platform::Result<std::optional<Claim>> claim(const std::string& claimer, std::int64_t now,
                                               std::int64_t leaseUntil);
  // The claimers that hold submissions and begin with `prefix`.
  platform::Result<std::vector<std::string>> claimers(const std::string& prefix);
  // Puts back in the queue what `claimer` holds, for another replay.
  platform::Result<void> release(const std::string& claimer, std::optional<std::int64_t> only);
  // The claimed submission made this entry (name, score, level, version).
  platform::Result<void> accept(const Claim& claim, const std::string& claimer, const Entry& entry);
  platform::Result<void> refuse(const Claim& claim, const std::string& claimer,
                                const std::string& reason);

  // The best `limit` entries, highest score first, earlier first among equals.
  platform::Result<std::vector<Entry>> best(std::int64_t limit);
  // The recording of an entry, nullopt when there is no such entry.
  platform::Result<std::optional<std::string>> recording(std::int64_t entry);

  explicit Database(std::string name) : name_(std::move(name)) {}

 private:
  // Runs `work` on a connection of the pool, in a transaction when `writing`.
  // A connection that failed is closed; one that the server lost while it
  // was idle goes with the other idle ones (a restarted server broke them
  // all), and `work` runs once more on a connection opened for it.
  template <typename T, typename Work>
  platform::Result<T> with(bool writing, Work work);
  template <typename T, typename Work>
  platform::Result<T> once(std::unique_ptr<Connection> connection, bool writing, Work& work,
                           bool* broken = nullptr);
  platform::Result<std::unique_ptr<Connection>> connect();

  std::string name_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace hall

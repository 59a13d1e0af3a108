/*
 * Moves each recording from the queue to the table through SQL: `submit` queues a row, `claim`
 * hands it to a worker, `accept` or `refuse` marks it done, and `verdict` reports how it ended.
 * Each operation is a lambda given to `with`, which finds a connection and lets `once` run the
 * lambda, inside a transaction when it writes. The idle connections are the only state in memory
 * that changes, and mutex_ guards them. What an operation may do to a submission depends on the
 * row's state, so most statements test it in their WHERE clause.
 */
#include "hall/database.h"

#include <utility>

namespace hall {

namespace {

// The order is a contract: `entryOf` reads these columns by position, and `verdict` and `best`
// pass the matching type letters "isiisi". A column added here needs all of them changed together.
constexpr const char* ENTRY_COLUMNS = "id, name, score, level, version, submitted";
// A submission done this long ago is forgotten: its sender has its answer.
constexpr std::int64_t DONE_KEPT_SECONDS = 3600;

Entry entryOf(const Row& row) {
  return {number(row[0]), text(row[1]), number(row[2]),
          number(row[3]), text(row[4]), number(row[5])};
}

}  // namespace

// Anything that is not an integer, a NULL included, reads as 0. A caller that must tell NULL from
// 0 has to test the variant first, as `verdict` does with the entry column.
std::int64_t number(const Value& value) {
  const auto* n = std::get_if<std::int64_t>(&value);
  return n ? *n : 0;
}

// Gives a reference into `value` itself, so the row must outlive its use; a NULL or a number gives
// the static empty string instead. Bytes are accepted too, which lets `claim` and `recording` read
// their 'b' columns with the same call.
const std::string& text(const Value& value) {
  static const std::string none;
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* b = std::get_if<Blob>(&value)) return b->bytes;
  return none;
}

// The schema runs on every open, one statement at a time and outside a transaction. The first that
// fails ends the opening, and the caller gets no database.
platform::Result<std::unique_ptr<Database>> Database::open(const std::string& name) {
  auto database = std::make_unique<Database>(name);
  auto made = database->with<bool>(false, [](Connection& c) -> platform::Result<bool> {
    for (const std::string& statement : c.schema()) {
      if (auto ran = c.run(statement, {}); !ran) return ran.failure();
    }
    return true;
  });
  if (!made) return made.failure();
  return database;
}

// Whatever lacks one of the two URL prefixes is taken as a SQLite file name, so a mistyped scheme
// ends up there as well.
platform::Result<std::unique_ptr<Connection>> Database::connect() {
  if (name_.starts_with("postgresql://") || name_.starts_with("postgres://")) {
    return openPostgres(name_);
  }
  return openSqlite(name_);
}

// The pool has no fixed size: a call that finds no idle connection opens one, and `once` adds it
// to the pool after success. `work` may run twice, so a lambda passed here must give the same
// result when it starts over and must not leave half-changed captures behind.
template <typename T, typename Work>
platform::Result<T> Database::with(bool writing, Work work) {
  std::unique_ptr<Connection> idle;
  {
    // The lock covers only the removal from the list. Opening a connection and running `work`
    // happen without it, so a slow statement does not hold up other threads.
    const std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      idle = std::move(idle_.back());
      idle_.pop_back();
    }
  }
  if (idle) {
    bool broken = false;
    platform::Result<T> outcome = once<T>(std::move(idle), writing, work, &broken);
    // A failure on a live connection, such as a rejected statement, goes straight to the caller;
    // only a lost connection leads on to the second attempt below.
    if (outcome || !broken) return outcome;
    const std::lock_guard lock(mutex_);
    idle_.clear();
  }
  auto opened = connect();
  if (!opened) return opened.failure();
  return once<T>(std::move(*opened), writing, work);
}

// Owns the connection for the length of the call. Success puts it back in the pool; on each
// failure path it is destroyed on return, so no later caller inherits a transaction left open
// halfway.
template <typename T, typename Work>
platform::Result<T> Database::once(std::unique_ptr<Connection> connection, bool writing, Work& work,
                                   bool* broken) {
  // Asks `broken` now, while the connection still exists; after the return there is nothing left
  // to ask. The second attempt passes no pointer, as nothing follows it.
  const auto failed = [&](platform::Failure failure) -> platform::Result<T> {
    if (broken) *broken = connection->broken();
    return failure;
  };
  if (writing) {
    if (auto began = connection->run(connection->beginWriting(), {}); !began) {
      return failed(began.failure());
    }
  }
  // Only a failure keeps the transaction from committing. A lambda that returns a value such as
  // false or nullopt is committed like any other, so it must have written only what should stay.
  platform::Result<T> outcome = work(*connection);
  if (!outcome) return failed(outcome.failure());
  if (writing) {
    if (auto committed = connection->run("COMMIT", {}); !committed) {
      return failed(committed.failure());
    }
  }
  // The connection goes back only after COMMIT, so the next user finds it with no transaction
  // open.
  const std::lock_guard lock(mutex_);
  idle_.push_back(std::move(connection));
  return outcome;
}

platform::Result<std::optional<std::int64_t>> Database::submit(const std::string& sha256,
                                                               const std::string& recording,
                                                               const std::string& address,
                                                               std::int64_t now) {
  using Id = std::optional<std::int64_t>;
  return with<Id>(true, [&](Connection& c) -> platform::Result<Id> {
    // A recording already in the table ends here with an empty id, so a done row met further down
    // did not lead to an entry.
    auto entered = c.run("SELECT id FROM entries WHERE sha256 = $1", {sha256}, "i");
    if (!entered) return entered.failure();
    if (!entered->empty()) return Id();
    // Age counts from `received`: with `now` at 10000, done rows received before 6400 go. This
    // recording's own row is spared whatever its age, so that the UPDATE below can requeue it
    // under its old id.
    auto forgot =
        c.run("DELETE FROM submissions WHERE state = 'done' AND received < $1 AND sha256 <> $2",
              {now - DONE_KEPT_SECONDS, sha256});
    if (!forgot) return forgot.failure();
    // A recording refused before is replayed again (the refusal may have
    // been a worker's limit); one waiting already is waited for again.
    auto again = c.run(
        "UPDATE submissions SET state = 'queued', recording = $1, address = $2, received = $3, "
        "claimer = NULL, attempts = 0, error = NULL WHERE sha256 = $4 AND state = 'done' "
        "RETURNING id",
        {Blob{recording}, address, now, sha256}, "i");
    if (!again) return again.failure();
    // A row came back only if the UPDATE matched a done one. A row still queued or claimed is left
    // untouched, so sending it again does not disturb a replay under way.
    if (!again->empty()) return Id(number(again->front()[0]));
    // Two senders of one recording at once: the second finds the first's.
    auto queued = c.run(
        "INSERT INTO submissions (sha256, recording, address, received, state) "
        "VALUES ($1, $2, $3, $4, 'queued') ON CONFLICT (sha256) DO NOTHING RETURNING id",
        {sha256, Blob{recording}, address, now}, "i");
    if (!queued) return queued.failure();
    if (!queued->empty()) return Id(number(queued->front()[0]));
    // The insert gave no id because a row with this hash exists. Its id is returned, so both
    // senders wait for the same verdict.
    auto waiting = c.run("SELECT id FROM submissions WHERE sha256 = $1", {sha256}, "i");
    if (!waiting) return waiting.failure();
    if (waiting->empty()) return platform::failureOf("the submission was not queued");
    return Id(number(waiting->front()[0]));
  });
}

platform::Result<std::optional<Verdict>> Database::verdict(std::int64_t submission) {
  using Outcome = std::optional<Verdict>;
  return with<Outcome>(false, [&](Connection& c) -> platform::Result<Outcome> {
    auto rows =
        c.run("SELECT state, entry, error FROM submissions WHERE id = $1", {submission}, "sis");
    if (!rows) return rows.failure();
    if (rows->empty()) return platform::failureOf("a submission went from the queue");
    const Row& row = rows->front();
    if (text(row[0]) != "done") return Outcome();
    // A done row without an entry is a refusal: `accept` fills the entry column, while `refuse`
    // fills only the error.
    if (std::holds_alternative<std::nullptr_t>(row[1]))
      return Outcome(Verdict{std::nullopt, text(row[2])});
    auto entry = c.run(std::string("SELECT ") + ENTRY_COLUMNS + " FROM entries WHERE id = $1",
                       {number(row[1])}, "isiisi");
    if (!entry) return entry.failure();
    if (entry->empty()) return platform::failureOf("an accepted submission has no entry");
    return Outcome(Verdict{entryOf(entry->front()), ""});
  });
}

// Lowest id first, so a submission put back in the queue keeps its place ahead of later ones. The
// lease test is strict: a lease until 100 still holds at 100 and can be taken over at 101.
platform::Result<std::optional<Claim>> Database::claim(const std::string& claimer, std::int64_t now,
                                                       std::int64_t leaseUntil) {
  using Taken = std::optional<Claim>;
  return with<Taken>(true, [&](Connection& c) -> platform::Result<Taken> {
    auto rows =
        c.run(std::string("SELECT id, recording, attempts FROM submissions "
                          "WHERE state = 'queued' OR (state = 'claimed' AND lease_until < $1) "
                          "ORDER BY id LIMIT 1") +
                  c.skipLocked(),
              {now}, "ibi");
    if (!rows) return rows.failure();
    if (rows->empty()) return Taken();
    // The new attempt is counted as it is handed out, so a stored 0 becomes 1 on the first claim.
    // A worker that dies in mid-replay has therefore still used up an attempt.
    Claim taken{number(rows->front()[0]), text(rows->front()[1]), number(rows->front()[2]) + 1};
    auto marked = c.run(
        "UPDATE submissions SET state = 'claimed', claimer = $1, lease_until = $2, "
        "attempts = $3 WHERE id = $4",
        {claimer, leaseUntil, taken.attempts, taken.id});
    if (!marked) return marked.failure();
    return Taken(std::move(taken));
  });
}

platform::Result<std::vector<std::string>> Database::claimers(const std::string& prefix) {
  using Names = std::vector<std::string>;
  return with<Names>(false, [&](Connection& c) -> platform::Result<Names> {
    auto rows = c.run("SELECT DISTINCT claimer FROM submissions WHERE state = 'claimed'", {}, "s");
    if (!rows) return rows.failure();
    Names names;
    for (const Row& row : *rows) {
      // Compared here and not with LIKE, so a % or _ in the prefix stands for itself.
      if (text(row[0]).starts_with(prefix)) names.push_back(text(row[0]));
    }
    return names;
  });
}

// Without `only`, everything the claimer holds goes back. The attempts stay as they are, so the
// next claim counts on from them; only a new submission of a done recording sets them to 0.
platform::Result<void> Database::release(const std::string& claimer,
                                         std::optional<std::int64_t> only) {
  auto released = with<bool>(true, [&](Connection& c) -> platform::Result<bool> {
    auto ran = only ? c.run(
                          "UPDATE submissions SET state = 'queued', claimer = NULL "
                          "WHERE state = 'claimed' AND claimer = $1 AND id = $2",
                          {claimer, *only})
                    : c.run(
                          "UPDATE submissions SET state = 'queued', claimer = NULL "
                          "WHERE state = 'claimed' AND claimer = $1",
                          {claimer});
    if (!ran) return ran.failure();
    return true;
  });
  if (!released) return released.failure();
  return {};
}

platform::Result<void> Database::accept(const Claim& claim, const std::string& claimer,
                                        const Entry& entry) {
  auto accepted = with<bool>(true, [&](Connection& c) -> platform::Result<bool> {
    // Only while the claim holds: a worker whose lease ran out has lost it.
    auto held =
        c.run("SELECT sha256 FROM submissions WHERE id = $1 AND state = 'claimed' AND claimer = $2",
              {claim.id, claimer}, "s");
    if (!held) return held.failure();
    // A lost claim writes nothing and still ends as success, so the caller cannot tell it from an
    // accepted entry.
    if (held->empty()) return false;
    auto made = c.run(
        "INSERT INTO entries (sha256, name, score, level, version, submitted, recording) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
        {text(held->front()[0]), entry.name, entry.score, entry.level, entry.version,
         entry.submitted, Blob{claim.recording}},
        "i");
    if (!made) return made.failure();
    if (made->empty()) return platform::failureOf("the entry was not made");
    // The recording now lives in the entry, so the queue's copy is emptied. Both changes share one
    // transaction: `verdict` cannot see a done row whose entry is not there yet.
    auto done =
        c.run("UPDATE submissions SET state = 'done', entry = $1, recording = $2 WHERE id = $3",
              {number(made->front()[0]), Blob{}, claim.id});
    if (!done) return done.failure();
    return true;
  });
  if (!accepted) return accepted.failure();
  return {};
}

platform::Result<void> Database::refuse(const Claim& claim, const std::string& claimer,
                                        const std::string& reason) {
  auto refused = with<bool>(true, [&](Connection& c) -> platform::Result<bool> {
    // The claim is tested in the UPDATE itself, so a worker that lost it changes no row and still
    // gets success.
    auto done = c.run(
        "UPDATE submissions SET state = 'done', error = $1, recording = $2 "
        "WHERE id = $3 AND state = 'claimed' AND claimer = $4",
        {reason, Blob{}, claim.id, claimer});
    if (!done) return done.failure();
    return true;
  });
  if (!refused) return refused.failure();
  return {};
}

platform::Result<std::vector<Entry>> Database::best(std::int64_t limit) {
  using Entries = std::vector<Entry>;
  return with<Entries>(false, [&](Connection& c) -> platform::Result<Entries> {
    // The id settles ties in both score and time, which keeps the order the same from one call to
    // the next.
    auto rows = c.run(std::string("SELECT ") + ENTRY_COLUMNS +
                          " FROM entries ORDER BY score DESC, submitted, id LIMIT $1",
                      {limit}, "isiisi");
    if (!rows) return rows.failure();
    Entries entries;
    for (const Row& row : *rows) entries.push_back(entryOf(row));
    return entries;
  });
}

platform::Result<std::optional<std::string>> Database::recording(std::int64_t entry) {
  using Bytes = std::optional<std::string>;
  return with<Bytes>(false, [&](Connection& c) -> platform::Result<Bytes> {
    auto rows = c.run("SELECT recording FROM entries WHERE id = $1", {entry}, "b");
    if (!rows) return rows.failure();
    if (rows->empty()) return Bytes();
    return Bytes(text(rows->front()[0]));
  });
}

}  // namespace hall

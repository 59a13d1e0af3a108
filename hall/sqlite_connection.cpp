// The hall's database in a SQLite file, shared by the processes of one
// machine: WAL, so that readers never wait for the writer, and a wait for
// the write lock bounded so that a database held elsewhere gives up.
#include <sqlite3.h>

#include "hall/connection.h"

namespace hall {

namespace {

// How long SQLite retries a held lock before the statement fails as busy, which run returns as a
// failure.
constexpr int BUSY_MILLISECONDS = 3000;

// Owns the handle from its construction on and closes it when destroyed.
class SqliteConnection final : public Connection {
 public:
  explicit SqliteConnection(sqlite3* db) : db_(db) {}
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  // Prepares, binds, steps and finalizes within one call, so no statement stays open between
  // calls. `columns` has a letter for each column to read: 'i' an integer, 'b' bytes, anything
  // else text.
  platform::Result<std::vector<Row>> run(const std::string& sql,
                                         const std::vector<Value>& parameters,
                                         const std::string& columns) override {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return fault();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      // SQLite numbers its parameters from 1, but its result columns from 0.
      const int at = static_cast<int>(i) + 1;
      const Value& value = parameters[i];
      int bound = SQLITE_OK;
      if (std::holds_alternative<std::int64_t>(value)) {
        bound = sqlite3_bind_int64(statement, at, std::get<std::int64_t>(value));
      } else if (const auto* s = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes while binding.
        bound = sqlite3_bind_text(statement, at, s->data(), static_cast<int>(s->size()),
                                  SQLITE_TRANSIENT);
      } else if (const auto* b = std::get_if<Blob>(&value)) {
        // data() of an empty string is not null, so empty bytes are bound as an empty blob and not
        // as NULL, which a NOT NULL column would refuse.
        bound = sqlite3_bind_blob(statement, at, b->bytes.data(), static_cast<int>(b->bytes.size()),
                                  SQLITE_TRANSIENT);
      } else {
        bound = sqlite3_bind_null(statement, at);
      }
      if (bound != SQLITE_OK) {
        sqlite3_finalize(statement);
        return fault();
      }
    }
    std::vector<Row> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      Row row;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int at = static_cast<int>(c);
        if (sqlite3_column_type(statement, at) == SQLITE_NULL) {
          row.emplace_back(nullptr);
        } else if (columns[c] == 'i') {
          row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, at)));
        } else {
          // SQLite gives a null pointer for an empty blob, which std::string must not be built
          // from; the length is then 0.
          const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, at));
          std::string bytes(data == nullptr ? "" : data,
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, at)));
          if (columns[c] == 'b') {
            row.emplace_back(Blob{std::move(bytes)});
          } else {
            row.emplace_back(std::move(bytes));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    // SQLITE_DONE is the only good end. After any other, such as a lock still held when the wait
    // is over, the rows read so far are dropped.
    if (step != SQLITE_DONE) return fault();
    return rows;
  }

  bool broken() const override { return false; }
  // Takes the write lock at the start, so a transaction that reads first and writes later cannot
  // find another writer ahead of it halfway.
  const char* beginWriting() const override { return "BEGIN IMMEDIATE"; }
  // SQLite has no row locks to skip: BEGIN IMMEDIATE already lets in one writer at a time.
  const char* skipLocked() const override { return ""; }
  // AUTOINCREMENT keeps the id of a deleted row from being given out again.
  std::vector<std::string> schema() const override {
    return {
        "CREATE TABLE IF NOT EXISTS entries (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "sha256 TEXT NOT NULL UNIQUE, name TEXT NOT NULL, score INTEGER NOT NULL, "
        "level INTEGER NOT NULL, version TEXT NOT NULL, submitted INTEGER NOT NULL, "
        "recording BLOB NOT NULL)",
        "CREATE INDEX IF NOT EXISTS entries_rank ON entries (score DESC, submitted, id)",
        "CREATE TABLE IF NOT EXISTS submissions (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "sha256 TEXT NOT NULL UNIQUE, recording BLOB NOT NULL, address TEXT NOT NULL, "
        "received INTEGER NOT NULL, state TEXT NOT NULL, claimer TEXT, lease_until INTEGER, "
        "attempts INTEGER NOT NULL DEFAULT 0, entry INTEGER, error TEXT)",
    };
  }

 private:
  // Reads the connection's latest error, so it has to be called before another SQLite call
  // replaces it.
  platform::Failure fault() const { return platform::failureOf(sqlite3_errmsg(db_)); }

  sqlite3* db_;
};

}  // namespace

platform::Result<std::unique_ptr<Connection>> openSqlite(const std::string& file) {
  sqlite3* db = nullptr;
  // With NOMUTEX SQLite does not serialize calls on this connection, so two threads must not use
  // it at the same time.
  const int opened = sqlite3_open_v2(
      file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) {
    // A failed open mostly still leaves a handle, which holds the message and has to be closed
    // after the message is read.
    platform::Failure failure = platform::failureOf(db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close_v2(db);
    return failure;
  }
  sqlite3_busy_timeout(db, BUSY_MILLISECONDS);
  auto connection = std::make_unique<SqliteConnection>(db);
  for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
    if (auto ran = connection->run(pragma, {}, ""); !ran) return ran.failure();
  }
  return std::unique_ptr<Connection>(std::move(connection));
}

}  // namespace hall

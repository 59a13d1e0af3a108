// One connection to the hall's database, as the queue and the table use it:
// statements with bound parameters ($1, $2, ... each first met in order) and
// rows of typed values. SQLite and PostgreSQL each implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace hall {

// Bytes stored as they are (a recording), not as text.
struct Blob {
  std::string bytes;
};
using Value = std::variant<std::nullptr_t, std::int64_t, std::string, Blob>;
using Row = std::vector<Value>;

class Connection {
 public:
  virtual ~Connection() = default;
  // Runs `sql` with `parameters`; the rows' columns are read as `columns`
  // says, one letter each: 'i' a number, 's' a text, 'b' bytes (a NULL is
  // nullptr). A failure means the statement did not run.
  virtual platform::Result<std::vector<Row>> run(const std::string& sql,
                                                 const std::vector<Value>& parameters,
                                                 const std::string& columns = "") = 0;
  // Whether the connection is lost for good (its server went away).
  virtual bool broken() const = 0;
  // The statement that starts a transaction that will write, taking the write
  // lock at once where the database has one.
  virtual const char* beginWriting() const = 0;
  // What a SELECT adds so that several workers each take a different row.
  virtual const char* skipLocked() const = 0;
  // The statements that make the tables when they are not there.
  virtual std::vector<std::string> schema() const = 0;
};

// A connection to a SQLite file.
platform::Result<std::unique_ptr<Connection>> openSqlite(const std::string& file);
// A connection to PostgreSQL (a postgresql:// URL).
platform::Result<std::unique_ptr<Connection>> openPostgres(const std::string& url);

std::int64_t number(const Value& value);
const std::string& text(const Value& value);

}  // namespace hall

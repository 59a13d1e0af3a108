// The hall's database on a PostgreSQL server, which several machines may
// share. The statements run on one session, which the queue's transactions
// span with their own BEGIN and COMMIT.
#include <pqxx/pqxx>

#include <cstdio>

#include "hall/connection.h"

namespace hall {

namespace {

// One connection with one session on it for its whole life. Exceptions of libpqxx are turned into
// failures in run and openPostgres.
class PostgresConnection final : public Connection {
 public:
  explicit PostgresConnection(const std::string& url)
      : connection_(url), session_(connection_, "hall") {}

  // Each letter of `columns` tells how to read the result column at its place: 'i' an integer, 'b'
  // bytes, anything else text. Parameters all travel as text, which the server converts to the
  // types the statement needs.
  platform::Result<std::vector<Row>> run(const std::string& sql,
                                         const std::vector<Value>& parameters,
                                         const std::string& columns) override {
    try {
      // Bytes go as bytea's hex text; the statements bind no NULL.
      std::vector<std::string> texts;
      for (const Value& value : parameters) {
        if (const auto* n = std::get_if<std::int64_t>(&value)) {
          texts.push_back(std::to_string(*n));
        } else if (const auto* s = std::get_if<std::string>(&value)) {
          texts.push_back(*s);
        } else if (const auto* b = std::get_if<Blob>(&value)) {
          texts.push_back(hexBytes(b->bytes));
        } else {
          return platform::failureOf("a NULL parameter");
        }
      }
      const pqxx::result result =
          session_.exec_params(sql, pqxx::prepare::make_dynamic_params(texts));
      std::vector<Row> rows;
      for (const auto& fields : result) {
        Row row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
          const pqxx::field field = fields[static_cast<int>(c)];
          // Comes before the typed reads, since converting a NULL field to an integer throws.
          if (field.is_null()) {
            row.emplace_back(nullptr);
          } else if (columns[c] == 'i') {
            row.emplace_back(field.as<std::int64_t>());
          } else if (columns[c] == 'b') {
            row.emplace_back(Blob{pqxx::binarystring(field).str()});
          } else {
            row.emplace_back(std::string(field.c_str(), field.size()));
          }
        }
        rows.push_back(std::move(row));
      }
      return rows;
    } catch (const std::exception& error) {
      return platform::failureOf(error.what());
    }
  }

  bool broken() const override { return !connection_.is_open(); }
  const char* beginWriting() const override { return "BEGIN"; }
  // Starts with a blank because it is appended to a SELECT. Rows locked by another transaction are
  // passed over instead of waited for, so two claimers do not get the same row.
  const char* skipLocked() const override { return " FOR UPDATE SKIP LOCKED"; }
  // Each statement does nothing when its table or index exists, so the list can run at every
  // start. The index ranks by highest score, then earliest submission, then lowest id.
  std::vector<std::string> schema() const override {
    return {
        "CREATE TABLE IF NOT EXISTS entries (id BIGSERIAL PRIMARY KEY, "
        "sha256 TEXT NOT NULL UNIQUE, name TEXT NOT NULL, score BIGINT NOT NULL, "
        "level BIGINT NOT NULL, version TEXT NOT NULL, submitted BIGINT NOT NULL, "
        "recording BYTEA NOT NULL)",
        "CREATE INDEX IF NOT EXISTS entries_rank ON entries (score DESC, submitted, id)",
        "CREATE TABLE IF NOT EXISTS submissions (id BIGSERIAL PRIMARY KEY, "
        "sha256 TEXT NOT NULL UNIQUE, recording BYTEA NOT NULL, address TEXT NOT NULL, "
        "received BIGINT NOT NULL, state TEXT NOT NULL, claimer TEXT, lease_until BIGINT, "
        "attempts BIGINT NOT NULL DEFAULT 0, entry BIGINT, error TEXT)",
    };
  }

 private:
  // Two digits for each byte after the prefix: the bytes 4B 0A become \x4b0a. The unsigned cast
  // matters, as a negative char would index outside DIGITS.
  static std::string hexBytes(const std::string& bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex = "\\x";
    hex.reserve(2 + 2 * bytes.size());
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      hex += DIGITS[byte >> 4];
      hex += DIGITS[byte & 15];
    }
    return hex;
  }

  // The order of these two members matters: the session is built on the connection and must be
  // destroyed before it. Being a nontransaction, it opens no transaction of its own, so a
  // statement outside BEGIN and COMMIT takes effect at once.
  pqxx::connection connection_;
  pqxx::nontransaction session_;
};

}  // namespace

// The constructor connects and throws when it cannot; the caller gets that as a failure.
platform::Result<std::unique_ptr<Connection>> openPostgres(const std::string& url) {
  try {
    return std::unique_ptr<Connection>(std::make_unique<PostgresConnection>(url));
  } catch (const std::exception& error) {
    return platform::failureOf(error.what());
  }
}

}  // namespace hall

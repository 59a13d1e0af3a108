// The shared table's server on loopback with a real SQLite file: the
// fixtures' entries, forged submissions each refused with the replay's own
// reason, the table's order and texts, CORS, the rate limit, and a database
// held by another process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <regex>

#include "support/hall_forgeries.h"

namespace {

using hallforgeries::FIXTURE_ENTRIES;
using hallserver::field;
using hallserver::HallServer;
using hallserver::objects;
namespace fs = std::filesystem;

constexpr const char* PAGE = "http://127.0.0.1:8080";
constexpr const char* OTHER_PAGE = "http://localhost:8080";

class SqliteHall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDirectory;
    fs::create_directories(replays());
    server_ = new HallServer({"--database", database(), "--scratch", replays(), "--workers", "2",
                              "--rate-limit", "0", "--origin", PAGE, "--origin", OTHER_PAGE},
                             scratch_->path() / "hall.log");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete scratch_;
  }

  static fs::path replays() { return scratch_->path() / "replays"; }
  static std::string database() { return (scratch_->path() / "hall.sqlite").string(); }

  // The table as GET /api/entries gives it, an object per entry.
  static std::vector<std::string> table(const std::string& query = "?limit=100") {
    const auto got = server_->client().Get("/api/entries" + query);
    EXPECT_TRUE(got && got->status == 200);
    return got ? objects(got->body) : std::vector<std::string>{};
  }

  static inline ScratchDirectory* scratch_ = nullptr;
  static inline HallServer* server_ = nullptr;
};

TEST_F(SqliteHall, EntersEachFixtureAsItsReplayMadeIt) {
  std::vector<std::future<httplib::Result>> sent;
  for (const auto& entry : FIXTURE_ENTRIES) {
    sent.push_back(std::async(std::launch::async, [&entry] {
      return server_->submit(hallforgeries::fixture(entry.fixture));
    }));
  }
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& entry = FIXTURE_ENTRIES[i];
    const auto answer = sent[i].get();
    ASSERT_TRUE(answer) << entry.fixture;
    EXPECT_EQ(answer->status, 201) << entry.fixture << ": " << answer->body;
    EXPECT_EQ(field(answer->body, "name"), "\"" + std::string(entry.name) + "\"");
    EXPECT_EQ(field(answer->body, "score"), std::to_string(entry.score));
    EXPECT_EQ(field(answer->body, "level"), std::to_string(entry.level));
    // The recording comes back as it was sent.
    const auto recording =
        server_->client().Get("/api/entries/" + field(answer->body, "id") + "/recording");
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->status, 200);
    EXPECT_EQ(recording->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_TRUE(recording->body == hallforgeries::fixture(entry.fixture)) << entry.fixture;
  }
  // Highest score first, each with its version and time of submission.
  std::vector<std::string> names;
  const std::regex iso("\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\"");
  for (const std::string& entry : table()) {
    names.push_back(field(entry, "name"));
    EXPECT_EQ(field(entry, "version"), "\"" KELMORAN_VERSION "\"");
    EXPECT_TRUE(std::regex_match(field(entry, "submitted"), iso)) << entry;
  }
  const std::vector<std::string> best{"\"Bombs\"", "\"Chains\"", "\"Spread\"", "\"aobb\""};
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), best);
  // The same recording again is the same entry.
  const std::size_t entries = table().size();
  const auto again = server_->submit(hallforgeries::fixture("to-level-three"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 422);
  EXPECT_EQ(again->body, "{\"error\": \"already submitted\"}");
  EXPECT_EQ(table().size(), entries);
  // Each replay's folder went with it.
  EXPECT_TRUE(fs::is_empty(replays()));
}

TEST_F(SqliteHall, RefusesForgedSubmissionsWithTheReplaysReason) {
  using platform::replay::Event;
  using platform::replay::Recording;
  using platform::replay::Take;
  std::string flipped = hallforgeries::fixture("spread-the-pieces");
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
  const struct {
    const char* what;
    std::string body;
    int status;
    std::string reason;  // the start of the error, or all of it
  } cases[] = {
      {"a flipped byte", flipped, 422, "damaged at byte "},
      {"an end block claiming a higher score",
       hallforgeries::edited("bombs-and-stones",
                             [](Recording& recording, std::vector<Event>&) {
                               for (auto& file : recording.end->files) {
                                 if (file.name == "hi.dat") file.bytes->replace(22, 5, "99999");
                               }
                             }),
       422, "diverges at its end: hi.dat differs from the recorded one"},
      {"keys edited",
       hallforgeries::edited("to-level-three",
                             [](Recording&, std::vector<Event>& events) {
                               // Escape pressed in the middle of the game.
                               std::vector<Event*> keys;
                               for (Event& event : events) {
                                 if (event.take == Take::KEY) keys.push_back(&event);
                               }
                               if (!keys.empty()) keys[keys.size() / 2]->value = 27 | 0x01 << 8;
                             }),
       422, "diverges at poll "},
      {"another program version",
       hallforgeries::edited("fill-the-well",
                             [](Recording& recording, std::vector<Event>&) {
                               recording.header.programVersion = "0.9";
                             }),
       422, "recorded by kelmoran 0.9"},
      {"a game that makes no entry",
       hallforgeries::recordedGame(scratch_->path() / "no-entry", "Nobody",
                                   readFile(fs::path(KELMORAN_SOURCE_DIR) / "data/hi.dat")),
       422, "the recorded game makes no new entry in the table"},
      {"nothing", "", 422, "not a recording"},
      {"an oversized body", std::string(platform::replay::MAX_RECORDING_BYTES + 1, 'x'), 413,
       platform::replay::largerThanARecording()},
  };
  const std::size_t entries = table().size();
  for (const auto& c : cases) {
    ASSERT_FALSE(c.body.empty() && std::string(c.what) != "nothing") << c.what;
    const auto answer = server_->submit(c.body);
    ASSERT_TRUE(answer) << c.what;
    EXPECT_EQ(answer->status, c.status) << c.what << ": " << answer->body;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json") << c.what;
    const std::string error = field(answer->body, "error");
    EXPECT_EQ(error.substr(0, c.reason.size() + 1), "\"" + c.reason) << c.what;
  }
  EXPECT_EQ(table().size(), entries);
  EXPECT_TRUE(fs::is_empty(replays()));
}

TEST_F(SqliteHall, TiesGoEarlierFirstAndNamesStayText) {
  // The same game twice, told apart by its name: the same score.
  const std::string first = hallforgeries::recordedGame(
      scratch_->path() / "tie-1", "Tie <i>\\\"q\\\"", hallforgeries::lowTable());
  const std::string second = hallforgeries::recordedGame(
      scratch_->path() / "tie-2", "Tie \\\\\xc3\xa9", hallforgeries::lowTable());
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  for (const std::string* game : {&first, &second}) {
    const auto answer = server_->submit(*game);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 201) << answer->body;
  }
  std::vector<std::string> ties;
  for (const std::string& entry : table()) {
    if (field(entry, "name").starts_with("\"Tie")) ties.push_back(field(entry, "name"));
  }
  // Markup stays text, the quote and the backslash escaped, é in UTF-8.
  EXPECT_EQ(ties, (std::vector<std::string>{"\"Tie <i>\\\"q\\\"\"", "\"Tie \\\\\xc3\xa9\""}));
}

TEST_F(SqliteHall, ChecksWhatItIsAsked) {
  const struct {
    const char* path;
    int status;
  } cases[] = {
      {"/api/entries?limit=0", 400},
      {"/api/entries?limit=-1", 400},
      {"/api/entries?limit=abc", 400},
      {"/api/entries?limit=1e3", 400},
      {"/api/entries/999999/recording", 404},
      {"/api/entries/abc/recording", 404},
      {"/api/nothing", 404},
  };
  for (const auto& c : cases) {
    const auto got = server_->client().Get(c.path);
    ASSERT_TRUE(got) << c.path;
    EXPECT_EQ(got->status, c.status) << c.path;
    EXPECT_FALSE(field(got->body, "error").empty()) << c.path << ": " << got->body;
  }
  const std::size_t all = table().size();
  ASSERT_GE(all, 2u);
  EXPECT_EQ(table("?limit=1").size(), 1u);
  EXPECT_EQ(table("?limit=100000").size(), std::min<std::size_t>(all, 100));
  EXPECT_EQ(table("").size(), std::min<std::size_t>(all, 10));
}

TEST_F(SqliteHall, AnswersThePagesOriginsOnly) {
  const struct {
    const char* origin;
    bool allowed;
  } cases[] = {
      {PAGE, true},
      {OTHER_PAGE, true},
      {"http://127.0.0.1:8081", false},
      {"http://evil.example", false},
      {"null", false},
  };
  for (const auto& c : cases) {
    const httplib::Headers headers{{"Origin", c.origin},
                                   {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "content-type"}};
    const auto preflight = server_->client().Options("/api/entries", headers);
    ASSERT_TRUE(preflight) << c.origin;
    EXPECT_EQ(preflight->status, 204) << c.origin;
    const auto read = server_->client().Get("/api/entries", {{"Origin", c.origin}});
    // An error's answer too, so that the page can show it.
    const auto refused = server_->submit("junk", c.origin);
    ASSERT_TRUE(read && refused) << c.origin;
    for (const auto* answer : {&*preflight, &*read, &*refused}) {
      EXPECT_EQ(answer->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "")
          << c.origin << " " << answer->status;
    }
    if (c.allowed) {
      EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("POST"),
                std::string::npos);
      EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Content-Type"),
                std::string::npos);
    }
  }
}

TEST_F(SqliteHall, IsUnavailableWhileAnotherProcessHoldsTheDatabase) {
  const std::string game =
      hallforgeries::recordedGame(scratch_->path() / "held", "Held", hallforgeries::lowTable());
  ASSERT_FALSE(game.empty());
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(database().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto held = server_->submit(game);
  // Readers go on beside the writer that holds it.
  const auto read = server_->client().Get("/api/entries");
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  ASSERT_TRUE(held && read);
  EXPECT_EQ(held->status, 503);
  EXPECT_FALSE(field(held->body, "error").empty()) << held->body;
  EXPECT_EQ(read->status, 200);
  const auto resent = server_->submit(game);
  ASSERT_TRUE(resent);
  EXPECT_EQ(resent->status, 201) << resent->body;
  EXPECT_EQ(field(resent->body, "name"), "\"Held\"");
}

TEST(HallRateLimit, RefusesAnAddressOverItsLimit) {
  const ScratchDirectory scratch;
  const HallServer server({"--database", (scratch.path() / "hall.sqlite").string(), "--scratch",
                           scratch.path().string(), "--workers", "1", "--rate-limit", "2"},
                          scratch.path() / "hall.log");
  std::vector<int> statuses;
  for (int i = 0; i < 3; ++i) {
    const auto answer = server.submit("junk " + std::to_string(i));
    ASSERT_TRUE(answer);
    statuses.push_back(answer->status);
    if (i == 2) {
      EXPECT_FALSE(field(answer->body, "error").empty()) << answer->body;
    }
  }
  EXPECT_EQ(statuses, (std::vector<int>{422, 422, 429}));
  const auto read = server.client().Get("/api/entries");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->status, 200);
}

// The exit status and the output of kelmoran-hall run with `arguments`.
std::pair<int, std::string> runHall(const std::string& arguments) {
  FILE* output =
      popen((std::string(KELMORAN_HALL_BINARY) + " " + arguments + " 2>&1").c_str(), "r");
  std::string text;
  char buffer[256];
  while (output && fgets(buffer, sizeof buffer, output)) text += buffer;
  const int status = output ? pclose(output) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

TEST(HallCommandLine, RefusesWhatItCannotServe) {
  const struct {
    const char* arguments;
    const char* says;
  } cases[] = {
      {"--nothing x", "unknown option: --nothing"},
      {"--workers", "missing value: --workers"},
      {"--listen 127.0.0.1", "--listen takes HOST:PORT"},
      {"--listen 127.0.0.1:70000", "--listen takes HOST:PORT"},
      {"--workers 999", "--workers takes 0 to 256"},
      {"--listen none --workers 0", "leaves nothing to do"},
      {"--database postgresql://hall:s3cret@db.example/hall", "~/.pgpass"},
      {"--database 'postgresql://db.example/hall?password=s3cret'", "~/.pgpass"},
  };
  for (const auto& c : cases) {
    const auto [status, output] = runHall(c.arguments);
    EXPECT_EQ(status, 2) << c.arguments;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << ": " << output;
    EXPECT_EQ(output.find("s3cret"), std::string::npos) << c.arguments << ": " << output;
  }
}

}  // namespace

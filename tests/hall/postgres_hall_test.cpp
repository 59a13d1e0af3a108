// The shared table on a real PostgreSQL: a throwaway cluster of the test's,
// one hall process that only serves and two that only replay, all on one
// queue; and the server stopped under them, and started again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <memory>

#include "support/hall_forgeries.h"

namespace {

using hallforgeries::FIXTURE_ENTRIES;
using hallserver::field;
using hallserver::HallServer;
using hallserver::objects;
namespace fs = std::filesystem;

// The folder of PostgreSQL's programs, "" when it is not installed.
std::string postgresPrograms() {
  std::error_code failed;
  std::string found;
  for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", failed)) {
    if (fs::exists(version.path() / "bin/initdb")) found = (version.path() / "bin").string();
  }
  return found;
}

// A PostgreSQL cluster in a scratch folder, on a free loopback port. initdb
// refuses root, so root runs its programs as the postgres user.
class Cluster {
 public:
  explicit Cluster(const fs::path& folder)
      : folder_(folder / "cluster"), port_(hallserver::freePort()) {
    fs::create_directories(folder_);
    if (geteuid() == 0) {
      as_ = "runuser -u postgres -- ";
      std::system(("chown -R postgres: " + folder.string()).c_str());
    }
    made_ = run("initdb --auth=trust -U postgres -D " + folder_.string() + "/data") && start();
  }
  ~Cluster() { run("pg_ctl -D " + folder_.string() + "/data -m immediate stop"); }

  bool start() {
    return run("pg_ctl -D " + folder_.string() + "/data -l " + folder_.string() +
               "/log -w -o '-p " + std::to_string(port_) + " -k " + folder_.string() +
               " -c listen_addresses=127.0.0.1 -c fsync=off' start");
  }
  bool stop() { return run("pg_ctl -D " + folder_.string() + "/data -m fast -w stop"); }
  bool made() const { return made_; }
  std::string url() const {
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/postgres";
  }

 private:
  bool run(const std::string& command) const {
    return std::system((as_ + postgresPrograms() + "/" + command + " >/dev/null 2>&1").c_str()) ==
           0;
  }

  fs::path folder_;
  int port_;
  std::string as_;
  bool made_ = false;
};

class PostgresHall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (postgresPrograms().empty()) return;
    scratch_ = new ScratchDirectory;
    cluster_ = new Cluster(scratch_->path());
    if (!cluster_->made()) return;
    fs::create_directories(scratch_->path() / "replays");
    const std::vector<std::string> shared{"--database",   cluster_->url(),
                                          "--scratch",    (scratch_->path() / "replays").string(),
                                          "--rate-limit", "0"};
    const auto with = [&](std::vector<std::string> more) {
      more.insert(more.begin(), shared.begin(), shared.end());
      return more;
    };
    // The serving process replays nothing: the two others do it all.
    server_ = new HallServer(with({"--workers", "0"}), scratch_->path() / "server.log");
    for (const char* name : {"workers-1.log", "workers-2.log"}) {
      workers_.push_back(
          std::make_unique<HallServer>(with({"--workers", "2"}), scratch_->path() / name, false));
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    workers_.clear();
    delete cluster_;
    delete scratch_;
  }
  void SetUp() override {
    if (postgresPrograms().empty()) GTEST_SKIP() << "PostgreSQL is not installed";
    ASSERT_TRUE(cluster_->made()) << "the cluster could not be made";
  }

  static inline ScratchDirectory* scratch_ = nullptr;
  static inline Cluster* cluster_ = nullptr;
  static inline HallServer* server_ = nullptr;
  static inline std::vector<std::unique_ptr<HallServer>> workers_;
};

TEST_F(PostgresHall, ProcessesShareOneQueue) {
  std::vector<std::future<httplib::Result>> sent;
  for (const auto& entry : FIXTURE_ENTRIES) {
    if (std::string(entry.fixture) == "fill-the-well") continue;
    sent.push_back(std::async(std::launch::async, [&entry] {
      return server_->submit(hallforgeries::fixture(entry.fixture));
    }));
  }
  for (auto& answer : sent) {
    const auto got = answer.get();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 201) << got->body;
  }
  std::string flipped = hallforgeries::fixture("fill-the-well");
  flipped[1000] = static_cast<char>(flipped[1000] ^ 0x01);
  const auto forged = server_->submit(flipped);
  const auto again = server_->submit(hallforgeries::fixture("bombs-and-stones"));
  ASSERT_TRUE(forged && again);
  EXPECT_EQ(forged->status, 422);
  EXPECT_EQ(field(forged->body, "error").substr(0, 17), "\"damaged at byte ");
  EXPECT_EQ(again->body, "{\"error\": \"already submitted\"}");

  const auto table = server_->client().Get("/api/entries");
  ASSERT_TRUE(table);
  const std::vector<std::string> entries = objects(table->body);
  std::vector<std::string> names;
  for (const std::string& entry : entries) names.push_back(field(entry, "name"));
  ASSERT_EQ(names, (std::vector<std::string>{"\"Bombs\"", "\"Chains\"", "\"Spread\""}));
  const auto recording =
      server_->client().Get("/api/entries/" + field(entries[0], "id") + "/recording");
  ASSERT_TRUE(recording);
  EXPECT_TRUE(recording->body == hallforgeries::fixture("bombs-and-stones"));
}

TEST_F(PostgresHall, IsUnavailableWhileTheDatabaseIsDownAndTakesTheResend) {
  ASSERT_TRUE(cluster_->stop());
  const auto sent = server_->submit(hallforgeries::fixture("fill-the-well"));
  const auto read = server_->client().Get("/api/entries");
  ASSERT_TRUE(cluster_->start());
  ASSERT_TRUE(sent && read);
  EXPECT_EQ(sent->status, 503);
  EXPECT_FALSE(field(sent->body, "error").empty()) << sent->body;
  EXPECT_EQ(read->status, 503);
  const auto resent = server_->submit(hallforgeries::fixture("fill-the-well"));
  ASSERT_TRUE(resent);
  EXPECT_EQ(resent->status, 201) << resent->body;
  EXPECT_EQ(field(resent->body, "name"), "\"aobb\"");
}

}  // namespace

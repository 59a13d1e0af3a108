// The shared table's server and its worker processes killed with SIGKILL in
// the middle of a verification: no accepted entry is lost, none is half
// made, and a queued submission is replayed after the restart.
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <sstream>

#include "support/hall_forgeries.h"

namespace {

using hallforgeries::FIXTURE_ENTRIES;
using hallserver::field;
using hallserver::HallServer;
using hallserver::objects;
namespace fs = std::filesystem;

// A sanitized build leaves the worker's address space unbounded (its
// shadow memory), every other build 1 GiB.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* ADDRESS_SPACE = "unlimited";
#elif defined(__has_feature)
constexpr const char* ADDRESS_SPACE =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ? "unlimited"
                                                                        : "1073741824";
#else
constexpr const char* ADDRESS_SPACE = "1073741824";
#endif

class HallKills : public ::testing::Test {
 protected:
  fs::path replays() const { return scratch.path() / "replays"; }
  std::vector<std::string> arguments(int workers) const {
    fs::create_directories(replays());
    return {"--database",   (scratch.path() / "hall.sqlite").string(),
            "--scratch",    replays().string(),
            "--workers",    std::to_string(workers),
            "--rate-limit", "0"};
  }
  fs::path log() const { return scratch.path() / "hall.log"; }

  // The table's entries by name, waiting up to 20 s for `count` of them.
  static std::vector<std::string> entriesOnceThere(const HallServer& server, std::size_t count) {
    std::vector<std::string> entries;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto got = server.client().Get("/api/entries?limit=100");
      entries = got ? objects(got->body) : std::vector<std::string>{};
      if (entries.size() >= count) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return entries;
  }

  ScratchDirectory scratch;
};

TEST_F(HallKills, AKilledWorkerIsReplayedAgainAndAlwaysKilledIsRefused) {
  std::vector<std::string> slow = arguments(1);
  slow.insert(slow.end(), {"--verify-cpu", "7"});
  const HallServer server(slow, log());
  auto once = std::async(std::launch::async,
                         [&] { return server.submit(hallforgeries::fixture("to-level-three")); });
  // The replay runs within its limits, and none of the server's sockets
  // reaches it.
  const auto worker = server.worker();
  EXPECT_FALSE(worker.files.empty());
  for (const std::string& file : worker.files) EXPECT_FALSE(file.starts_with("socket:")) << file;
  const std::regex limit(std::string("Max cpu time +7 +7 +seconds|Max file size +16777216 "
                                     "+16777216 +bytes|Max open files +32 +32 +files|"
                                     "Max address space +") +
                         ADDRESS_SPACE + " +" + ADDRESS_SPACE);
  std::vector<std::string> limits;
  std::istringstream lines(worker.limits);
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, limit)) limits.push_back(line.substr(0, 18));
  }
  EXPECT_EQ(limits.size(), 4u) << worker.limits;
  EXPECT_TRUE(server.killWorker());
  const auto replayed = once.get();
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->status, 201) << replayed->body;
  EXPECT_EQ(field(replayed->body, "name"), "\"Chains\"");

  // The longest replay of the fixtures, so that no worker ends it unseen.
  auto always = std::async(std::launch::async, [&] {
    return server.submit(hallforgeries::fixture("bombs-and-stones"));
  });
  while (always.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    server.killWorker(0.05);
  }
  const auto refused = always.get();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422);
  EXPECT_EQ(refused->body, "{\"error\": \"the replay did not finish within its worker's limits\"}");
  // Refused for its workers' fate, not for itself: sent again, it is replayed again.
  const auto resent = server.submit(hallforgeries::fixture("bombs-and-stones"));
  ASSERT_TRUE(resent);
  EXPECT_EQ(resent->status, 201) << resent->body;
  EXPECT_EQ(field(resent->body, "name"), "\"Bombs\"");
  EXPECT_TRUE(fs::is_empty(replays()));
}

TEST_F(HallKills, AServerKilledAtAnyMomentLosesNoEntry) {
  HallServer server(arguments(2), log());
  // Killed in the middle of a replay: the queued submission is replayed
  // after the restart, with nothing sent again.
  auto sent = std::async(std::launch::async,
                         [&] { return server.submit(hallforgeries::fixture("bombs-and-stones")); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (hallserver::childrenOf(server.pid()).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_EQ(server.stop(SIGKILL), 128 + SIGKILL);
  const auto lost = sent.get();
  EXPECT_FALSE(lost && lost->status == 201);
  server.start();
  auto entries = entriesOnceThere(server, 1);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(field(entries[0], "name"), "\"Bombs\"");

  // Killed at other moments, from the arrival of the body to the answer;
  // what was not queued is sent again.
  const int delays[] = {0, 1, 3, 10, 30, 80};
  for (std::size_t i = 0; i < std::size(delays); ++i) {
    const auto& entry = FIXTURE_ENTRIES[1 + i % 3];
    auto answer = std::async(std::launch::async,
                             [&] { return server.submit(hallforgeries::fixture(entry.fixture)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(delays[i]));
    server.stop(SIGKILL);
    answer.get();
    server.start();
  }
  for (const auto& entry : FIXTURE_ENTRIES) {
    const auto resent = server.submit(hallforgeries::fixture(entry.fixture));
    ASSERT_TRUE(resent) << entry.fixture;
    EXPECT_TRUE(resent->status == 201 || resent->body == "{\"error\": \"already submitted\"}")
        << entry.fixture << ": " << resent->status << " " << resent->body;
  }
  // Each game once, whole: its entry as its replay made it, its recording
  // as it was sent.
  entries = entriesOnceThere(server, std::size(FIXTURE_ENTRIES));
  ASSERT_EQ(entries.size(), std::size(FIXTURE_ENTRIES));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = FIXTURE_ENTRIES[i];
    EXPECT_EQ(field(entries[i], "name"), "\"" + std::string(entry.name) + "\"");
    EXPECT_EQ(field(entries[i], "score"), std::to_string(entry.score));
    const auto recording =
        server.client().Get("/api/entries/" + field(entries[i], "id") + "/recording");
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->body == hallforgeries::fixture(entry.fixture)) << entry.fixture;
  }
  // The folders of the replays that the kills cut short went at the restart.
  EXPECT_EQ(server.stop(), 0);
  server.start();
  EXPECT_TRUE(fs::is_empty(replays()));
}

}  // namespace

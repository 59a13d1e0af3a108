#include "app/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/headless/headless_host.h"
#include "support/files.h"
#include "support/game_records.h"

namespace {

namespace fs = std::filesystem;

// The program run twice in one process, as the page runs it again after
// Escape: the second run starts as a program loaded afresh does.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGameSideRecords();
    for (const char* name : {"klmoran.bin", "hi.dat"}) {
      fs::copy_file(fs::path(KELMORAN_SOURCE_DIR) / "data" / name, name);
    }
  }

  static int runScript(const std::string& text) {
    auto script = platform::parseScript(text);
    EXPECT_TRUE(script) << script.failure().message;
    platform::HeadlessHost host(*std::move(script));
    return runOn(host);
  }

  ScratchDirectory directory{ScratchDirectory::Enter::YES};
};

TEST_F(RunTest, ASecondRunInTheSameProcessStartsAfresh) {
  // The attract display and its status line, a few seconds in.
  const std::string watch = "wait 6\ndump attract.bin\nkey esc\n";
  ASSERT_EQ(runScript(watch), 0);
  const std::string fresh = readFile("attract.bin");
  // A game left halfway, then the same watch again.
  ASSERT_EQ(runScript("key \" \"\nwait 3\nkey \" \"\nwait 2\nkey esc\nwait 2\nkey esc\n"), 0);
  ASSERT_EQ(runScript(watch), 0);
  EXPECT_TRUE(readFile("attract.bin") == fresh) << "the second run saw what the first one left";
}

}  // namespace

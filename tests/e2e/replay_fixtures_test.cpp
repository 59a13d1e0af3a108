// The recorded games of tests/e2e/recordings/, made in the window by
// scripts/record-fixtures.sh, replayed headless: each ends on its recorded
// screen with its recorded table. A change of the rules that changes a game
// fails here; a deliberate one remakes the files with that script.
#include "platform/replay/recording_format.h"
#include "support/game_run.h"

namespace {

using namespace gamerun;

const fs::path RECORDINGS = fs::path(KELMORAN_SOURCE_DIR) / "tests" / "e2e" / "recordings";

class RecordedGame : public GameRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(RecordedGame, ReplaysToItsScreenAndTable) {
  const std::string name = GetParam();
  fs::copy_file(RECORDINGS / (name + ".kmr"), dir / "game.kmr");
  const std::string table = file("hi.dat");
  const Outcome done = run({"--replay", "game.kmr", "--headless"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.out, readFile(RECORDINGS / (name + ".hash")));
  EXPECT_EQ(file("hi.dat"), table);
  // The colours of the presentation never reach the game.
  const Outcome coloured =
      run({"--replay", "game.kmr", "--headless", "--colours", "all+patterns", "--calm-flashes"});
  EXPECT_EQ(coloured.status, 0) << coloured.err;
  EXPECT_EQ(coloured.out, done.out);
  // The table the replay was held to is the one the recorded game left.
  const auto recording = platform::replay::readRecording(file("game.kmr"), KELMORAN_VERSION);
  ASSERT_TRUE(recording) << recording.failure().message;
  ASSERT_TRUE(recording->end);
  ASSERT_EQ(recording->end->files.size(), 1u);
  EXPECT_EQ(recording->end->files[0].bytes, readFile(RECORDINGS / (name + ".hi.dat")));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordedGame,
                         ::testing::Values("fill-the-well", "spread-the-pieces", "to-level-three",
                                           "bombs-and-stones"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace

/*
 * Runs a headless host on small scripts and checks the keys, files, clock and failures that come
 * of them. A test calls start, which parses the text and attaches the fixture's frame and palette,
 * and then polls; script time moves on by a millisecond a poll, and commands that have come due
 * run inside it. Since the frame is read when a dump or shot runs, what a test draws before a poll
 * is what the file holds.
 */
#include "platform/headless/headless_host.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <filesystem>
#include <memory>

#include "platform/png_writer.h"
#include "support/files.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;
using platform::HeadlessHost;

// A headless host on a script, a frame to show and a scratch directory.
class HeadlessHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 256; ++i) {
      // Components stay within 0 ... 63, the range of a VGA palette, and the three differ in
      // pattern so that swapped channels show.
      palette[i][0] = static_cast<std::uint8_t>(i % 64);
      palette[i][1] = static_cast<std::uint8_t>((i / 4) % 64);
      palette[i][2] = static_cast<std::uint8_t>(63 - i % 64);
    }
  }
  // A failed parse leaves only this helper, not the test that called it. A second call replaces
  // the host, and with it the clock and the keys.
  void start(const std::string& text) {
    auto parsed = platform::parseScript(text);
    ASSERT_TRUE(parsed) << parsed.failure().message;
    host = std::make_unique<HeadlessHost>(*std::move(parsed));
    host->attachFrame(frame.data(), &palette);
  }

  // Polls as a program loop does, drawing the poll count into the frame before
  // each poll, until the script ends the run; returns the number of polls.
  int runUntilQuit(int limit = 100000) {
    int polls = 0;
    while (!host->quitRequested() && polls < limit) {
      // The byte is the number of polls already made, so a dump during the fifth poll holds 4. The
      // limit keeps a script that never ends from hanging the test.
      frame.fill(static_cast<std::uint8_t>(polls));
      host->poll();
      ++polls;
    }
    return polls;
  }

  std::string path(const char* name) const { return (dir / name).string(); }

  ScratchDirectory dir;
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  platform::Palette palette{};
  // Declared last, so it is destroyed before the frame and palette whose addresses it was given.
  std::unique_ptr<HeadlessHost> host;
};

TEST_F(HeadlessHostTest, KeysArriveAtTheFirstPollAtOrAfterTheirTime) {
  start("wait 0.0105\nkey esc\nwait 0.002\ntype \"ab\"\nwait 1\n");
  std::vector<std::pair<std::int64_t, int>> arrivals;  // time, keys waiting
  int waiting = 0;
  while (!host->quitRequested()) {
    host->poll();
    // Nothing is popped in this loop, so a changed count means new keys. The escape due at 10.5 ms
    // arrives at 11 ms, and the two typed letters arrive together at 13 ms.
    if (host->keys().size() != waiting) {
      waiting = host->keys().size();
      arrivals.emplace_back(host->elapsedMicroseconds(), waiting);
    }
  }
  const std::vector<std::pair<std::int64_t, int>> expected = {{11000, 1}, {13000, 3}};
  EXPECT_EQ(arrivals, expected);
  platform::Keystroke key;
  ASSERT_TRUE(host->keys().pop(key));
  // A character and its PC scan code, taken out oldest first.
  EXPECT_EQ(key, (platform::Keystroke{27, 1}));
  ASSERT_TRUE(host->keys().pop(key));
  EXPECT_EQ(key, (platform::Keystroke{'a', 30}));
  // The run ends with the last command, the wait of one second.
  EXPECT_EQ(host->elapsedMicroseconds(), 1013000);
}

TEST_F(HeadlessHostTest, AHeldFrameRunsEveryCommandItPasses) {
  start("wait 0.005\nkey \"4\"\nwait 0.005\nkey \"5\"\nwait 0.1\n");
  // The hold passes the keys at 5 and 10 ms in one call, but not the script's end at 110 ms.
  host->holdFrame();
  EXPECT_EQ(host->keys().size(), 2);
  EXPECT_FALSE(host->quitRequested());
}

TEST_F(HeadlessHostTest, DumpWritesTheFrameAsItIsAtItsTime) {
  start("wait 0.005\ndump \"" + path("first dump.bin") + "\"\nwait 0.005\ndump \"" +
        path("second.bin") + "\"\n");
  // The dumps fall due at 5 and 10 ms, in the fifth and tenth polls, hence the values 4 and 9.
  EXPECT_EQ(runUntilQuit(), 10);
  for (const auto& [name, value] : {std::pair{"first dump.bin", 4}, std::pair{"second.bin", 9}}) {
    const std::string bytes = readFile(path(name));
    ASSERT_EQ(bytes.size(), 64000u) << name;
    EXPECT_EQ(bytes, std::string(64000, static_cast<char>(value))) << name;
  }
}

TEST_F(HeadlessHostTest, DumpKeepsThePixelOrderRowByRowFromTheTopLeft) {
  start("dump \"" + path("d.bin") + "\"\n");
  for (int i = 0; i < platform::FRAME_BYTES; ++i) {
    // Column plus row, cut to a byte: neighbours differ both ways, so a shifted or reversed
    // picture would not match.
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 320 + i / 320);
  }
  host->poll();
  const std::string bytes = readFile(path("d.bin"));
  ASSERT_EQ(bytes.size(), 64000u);
  EXPECT_EQ(bytes, std::string(frame.begin(), frame.end()));
}

TEST_F(HeadlessHostTest, ShotWritesThePictureInThePalettesColours) {
  start("shot \"" + path("s.png") + "\"\n");
  for (int i = 0; i < platform::FRAME_BYTES; ++i) {
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + i / 320) % 256);
  }
  host->poll();
  png_uint_32 width = 0, height = 0;
  const auto rgb = readPng(path("s.png"), width, height);
  ASSERT_EQ(width, 320u);
  ASSERT_EQ(height, 200u);
  for (std::size_t i = 0; i < static_cast<std::size_t>(platform::FRAME_BYTES); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      const int v = palette[frame[i]][c];
      // Scales 0 ... 63 to 0 ... 255, where adding 31 before the division rounds to the nearest:
      // 32 gives 8191 / 63 = 130, and 63 gives 255.
      ASSERT_EQ(rgb[i * 3 + c], (v * 255 + 31) / 63) << "pixel " << i << " component " << c;
    }
  }
}

TEST_F(HeadlessHostTest, EndStopsTheRunAndTheCommandsAfterIt) {
  start("wait 0.003\nend\ndump \"" + path("never.bin") + "\"\n");
  EXPECT_EQ(runUntilQuit(), 3);
  EXPECT_FALSE(fs::exists(path("never.bin")));
  // Stopping before a dump is no failure to write.
  EXPECT_TRUE(host->written());
}

TEST_F(HeadlessHostTest, AnEmptyScriptEndsAtTheFirstPoll) {
  start("# nothing\n");
  EXPECT_EQ(runUntilQuit(), 1);
}

TEST_F(HeadlessHostTest, AFailedDumpIsReportedAndEndsTheRun) {
  start("wait 0.002\ndump no/such/dir/d.bin\nwait 5\n");
  EXPECT_EQ(runUntilQuit(), 2);
  ASSERT_FALSE(host->written());
  const platform::Failure& failure = host->written().failure();
  EXPECT_EQ(failure.line, 2);
  // Only the start of the message is compared, so a reason may follow the path.
  EXPECT_EQ(failure.message.rfind("cannot write 'no/such/dir/d.bin'", 0), 0u) << failure.message;
}

TEST_F(HeadlessHostTest, TheClockStartsAtTheScriptsTimeOfDay) {
  start("clock 3600.004\nwait 1\n");
  // The 4 ms are less than a hundredth and drop out. Without a clock command the time is noon, 12
  // * 3600 * 100 hundredths.
  EXPECT_EQ(host->clockHundredths(), 360000);
  start("wait 1\n");
  EXPECT_EQ(host->clockHundredths(), 4320000);
}

TEST_F(HeadlessHostTest, OutputGoesToTheRealStandardOutput) {
  start("wait 1\n");
  ::testing::internal::CaptureStdout();
  host->writeOutput("File not found\r\n");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "File not found\r\n");
}

}  // namespace

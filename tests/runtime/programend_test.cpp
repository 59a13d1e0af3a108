/*
 * Checks the ways a program ends: a reported runtime error, a break, and a normal end. An error
 * travels as a RuntimeError into reportRuntimeError, which writes the report, waits for a key if
 * the host is interactive, and returns status 1. A normal end leaves endProgram as a thrown
 * ProgramEnd, which finishProgram turns into status 0. The host fixture records output, keys,
 * idling and time, so the tests read results from it.
 */
#include "runtime/programend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "platform/scancodes.h"
#include "runtime/screen.h"
#include "runtime/textfile.h"
#include "runtime/texts.h"
#include "support/host_fixture.h"
#include "support/runtime_error.h"

namespace {

// The error report and the end sequence

TEST_F(HostFixture, ReportWritesOneLineAndEndsWithStatusOne) {
  const int status = reportRuntimeError({"File not found", 0x0F3A, 0x0716});
  EXPECT_EQ(status, 1);
  EXPECT_EQ(host.output(), "\nFile not found in module KELMORAN at address 0F3A:0716\n");
  EXPECT_TRUE(host.displayRestored());
}

TEST_F(HostFixture, ReportOfARaisedError) {
  // The address of a raised error is not fixed here, so only its form is matched: two groups of
  // four uppercase hex digits.
  try {
    charText(300);
  } catch (const RuntimeError& error) {
    reportRuntimeError(error);
  }
  EXPECT_TRUE(std::regex_match(
      host.output(),
      std::regex(
          "\nIllegal function call in module KELMORAN at address [0-9A-F]{4}:[0-9A-F]{4}\n")));
}

TEST_F(HostFixture, ReportDrawsTheLinesOnTheScreen) {
  // The report's leading line break moves the cursor from row 5 to row 6, which covers pixel rows
  // 40 to 47.
  setTextCursor(5, 10);
  reportRuntimeError({"Disk full", 0, 0});
  // The text starts at column 1 of row 6; "D" leaves pixels in its cell.
  bool drawn = false;
  for (int y = 40; y < 48; ++y) {
    for (int x = 0; x < 8; ++x) drawn = drawn || Screen[static_cast<std::size_t>(y * 320 + x)] != 0;
  }
  EXPECT_TRUE(drawn);
  // The 49-character line wraps onto row 7; its line break ends it there.
  EXPECT_EQ(textCursor.row, 8);
  EXPECT_EQ(textCursor.column, 1);
}

TEST_F(TimedHostFixture, PromptDiscardsEarlyKeysAndWaitsForOne) {
  host.interactive = true;
  host.keys().push({'x', 45});
  host.typeAt(200000, {'y', 21});  // during the pause: discarded
  host.typeAt(900000, {' ', scan::SPACE});
  int idlesInPause = 0;
  // Counting stops at 400000 microseconds, so idling during the later wait for a key cannot
  // satisfy the check.
  host.onTimeMoved = [&] {
    if (host.elapsedMicroseconds() <= 400000) idlesInPause = host.idles;
  };
  EXPECT_EQ(reportRuntimeError({"Disk full", 0, 0}), 1);
  EXPECT_GT(idlesInPause, 0);  // the pause sleeps instead of spinning
  EXPECT_EQ(host.output(),
            "\nDisk full in module KELMORAN at address 0000:0000\n"
            "\nHit any key to return to system\n");
  EXPECT_GE(host.elapsedMicroseconds(), 900000);
  EXPECT_LT(host.elapsedMicroseconds(), 1000000);
  EXPECT_TRUE(host.keys().empty());
  EXPECT_TRUE(host.displayRestored());
}

TEST_F(TimedHostFixture, ClosedWindowEndsThePrompt) {
  host.interactive = true;
  // No key is ever typed here, so only the quit request can end the wait.
  host.onTimeMoved = [this] {
    if (host.elapsedMicroseconds() > 700000) host.requestQuit();
  };
  EXPECT_EQ(reportRuntimeError({"Disk full", 0, 0}), 1);
  EXPECT_TRUE(host.displayRestored());
}

TEST_F(HostFixture, EndProgramCompletesAnOpenRewrite) {
  const std::string name = ::testing::TempDir() + "end_program_rewrite.txt";
  openForWriting(name);
  writeText("kept");
  try {
    endProgram();
    ADD_FAILURE() << "endProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(finishProgram(end), 0);
  }
  EXPECT_TRUE(host.displayRestored());
  openForReading(name);
  EXPECT_EQ(readLine(), "kept");
  closeFile();
  std::remove(name.c_str());
}

TEST_F(HostFixture, BreakWritesBreakAndEnds) {
  EXPECT_TRUE(endsProgram(breakProgram));
  EXPECT_EQ(host.output(), "*Break*");
  EXPECT_TRUE(host.displayRestored());
}

}  // namespace

/*
 * Checks that a RuntimeError carries the segment and offset of the call that raised it.
 */
#include "runtime/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "runtime/texts.h"

namespace {

// Run-time errors

TEST(RaiseRuntimeErrorTest, NamesThePlaceOfTheCall) {
  auto placeOf = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const RuntimeError& error) {
      return std::make_pair(error.segment, error.offset);
    }
    return std::make_pair(std::uint16_t{0}, std::uint16_t{0});
  };
  // The same message in both, so only the place can tell them apart: one segment, two offsets. The
  // error from subText has another segment.
  auto first = [] { raiseRuntimeError("Disk full"); };
  auto second = [] { raiseRuntimeError("Disk full"); };
  EXPECT_EQ(placeOf(first), placeOf(first));
  EXPECT_NE(placeOf(first), placeOf(second));
  EXPECT_EQ(placeOf(first).first, placeOf(second).first);
  EXPECT_NE(placeOf([] { subText("", 0, 0); }).first, placeOf(first).first);
}

}  // namespace

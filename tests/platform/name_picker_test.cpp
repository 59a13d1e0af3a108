/*
 * Turns picker actions into keystrokes, pushes them into the host's key buffer and lets the line
 * entry read them back as a name. The tests thus judge the finished line, not the single keys the
 * picker sends. Each action list ends in START, which completes the line.
 */
#include "platform/name_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/lineentry.h"
#include "support/host_fixture.h"

namespace {

using platform::Action;

// The picker's keys typed into the game's own line entry, which says what
// name they make.
class NamePickerTest : public HostFixture {
 protected:
  // All keys are queued before the line is read, in the order of the actions. The picker is new on
  // each call, so no position carries over from one case to the next.
  std::string enter(const std::vector<Action>& actions) {
    platform::NamePicker picker;
    for (const Action action : actions) {
      for (const platform::Keystroke& key : picker.act(action)) host.keys().push(key);
    }
    return inputLine();
  }
};

TEST_F(NamePickerTest, UpAndDownPickRightAndLeftMoveStartEnds) {
  struct Case {
    const char* what;
    std::vector<Action> actions;
    std::string name;
  };
  using enum Action;
  // The characters form a ring that ends in 9, '.', '-' and then starts at A again: from a blank,
  // one DOWN gives '-', the second '.', and UP from '-' gives A.
  const Case cases[] = {
      {"up picks A, down goes back round to the end", {UP, UP, UP, DOWN, START}, "B"},
      {"down first gives the last character", {DOWN, DOWN, START}, "."},
      {"from 9 up comes the dot", {DOWN, DOWN, DOWN, UP, START}, "."},
      {"past the end, A again", {DOWN, UP, START}, "A"},
      {"right moves on to the next character", {UP, RIGHT, UP, UP, RIGHT, UP, START}, "ABA"},
      {"left goes back and changes a character", {UP, RIGHT, UP, LEFT, UP, UP, START}, "CA"},
      {"left at the start is nothing", {LEFT, UP, START}, "A"},
      {"right past the end types a blank", {UP, RIGHT, RIGHT, UP, START}, "A A"},
      {"turn and drop are nothing", {UP, TURN, DROP, START}, "A"},
      {"back clears the name and starts it again", {UP, RIGHT, UP, BACK, DOWN, START}, "-"},
      {"start at once gives an empty name", {START}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(enter(c.actions), c.name) << c.what;
}

TEST_F(NamePickerTest, AResetPickerStartsAFreshName) {
  platform::NamePicker picker;
  // The keys returned here are dropped on purpose, so the host sees just what the picker sends
  // after the reset.
  for (const Action action : {Action::UP, Action::RIGHT, Action::UP}) picker.act(action);
  picker.reset();
  for (const Action action : {Action::UP, Action::UP, Action::START}) {
    for (const platform::Keystroke& key : picker.act(action)) host.keys().push(key);
  }
  EXPECT_EQ(inputLine(), "B");
}

}  // namespace

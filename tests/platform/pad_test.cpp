/*
 * Checks how gamepad input becomes game actions. Buttons are found by index or by mapping name and
 * then looked up in the default layout, while a stick axis turns its positions into presses and
 * releases. The button lookups are compared with tables, where an empty optional means no match.
 * The stick test is different: it feeds one axis a sequence, and each expected change depends on
 * the positions before it.
 */
#include "platform/pad.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using platform::Action;
using platform::PadButton;

TEST(PadTest, TheStandardMappingsButtonsByIndex) {
  struct Case {
    int index;
    std::optional<PadButton> button;
  };
  // The browser's standard layout: face buttons, shoulders, triggers, Back,
  // Start, the sticks' presses, the d-pad, the guide.
  const Case cases[] = {{0, PadButton::A},          {1, PadButton::B},
                        {3, PadButton::Y},          {4, PadButton::LEFT_SHOULDER},
                        {6, std::nullopt},          {7, std::nullopt},
                        {8, PadButton::BACK},       {9, PadButton::START},
                        {12, PadButton::DPAD_UP},   {13, PadButton::DPAD_DOWN},
                        {14, PadButton::DPAD_LEFT}, {15, PadButton::DPAD_RIGHT},
                        {16, PadButton::GUIDE},     {17, std::nullopt},
                        {-1, std::nullopt}};
  // Both ends of the index range are tried: -1 and 17 give no button, and neither do the triggers
  // at 6 and 7.
  for (const Case& c : cases)
    EXPECT_EQ(platform::standardGamepadButton(c.index), c.button) << c.index;
}

TEST(PadTest, ButtonsAreNamedAsTheMappingsNameThem) {
  struct Case {
    const char* name;
    std::optional<PadButton> button;
  };
  // Names match by exact case: "a" is a button, "A" is not.
  const Case cases[] = {{"a", PadButton::A},
                        {"y", PadButton::Y},
                        {"back", PadButton::BACK},
                        {"start", PadButton::START},
                        {"leftshoulder", PadButton::LEFT_SHOULDER},
                        {"rightstick", PadButton::RIGHT_STICK},
                        {"dpleft", PadButton::DPAD_LEFT},
                        {"dpright", PadButton::DPAD_RIGHT},
                        {"A", std::nullopt},
                        {"lefttrigger", std::nullopt},
                        {"", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(platform::padButtonNamed(c.name), c.button) << c.name;
    // An unknown name has no button to turn back into a name, so the round trip is checked just
    // for those that were found.
    if (c.button) {
      EXPECT_EQ(platform::padButtonName(*c.button), c.name);
    }
  }
}

TEST(PadTest, TheDefaultLayout) {
  struct Case {
    PadButton button;
    std::optional<Action> action;
  };
  const Case cases[] = {{PadButton::DPAD_LEFT, Action::LEFT},
                        {PadButton::DPAD_RIGHT, Action::RIGHT},
                        {PadButton::DPAD_UP, Action::UP},
                        {PadButton::DPAD_DOWN, Action::DOWN},
                        {PadButton::A, Action::TURN},
                        {PadButton::B, Action::DROP},
                        {PadButton::START, Action::START},
                        {PadButton::BACK, Action::BACK},
                        {PadButton::X, std::nullopt},
                        {PadButton::GUIDE, std::nullopt},
                        {PadButton::RIGHT_SHOULDER, std::nullopt}};
  // A button may have no action at all, as X, GUIDE and RIGHT_SHOULDER show, so a caller has to
  // handle the empty result.
  for (const Case& c : cases) {
    EXPECT_EQ(platform::defaultPadAction(c.button), c.action) << platform::padButtonName(c.button);
  }
}

TEST(PadTest, AStickAxisLeansPastHalfAndComesBackUnderAThird) {
  struct Step {
    int position;
    std::optional<Action> released, pressed;
  };
  // A lean starts at 16384, half of 32768, and ends below a third of it, 10922.67: 10923 still
  // holds DOWN and 10922 lets it go. The gap keeps a stick resting near one limit from pressing
  // over and over. The step to 20000 crosses from one side to the other and gives both a release
  // and a press, while -12000 ends DOWN without reaching far enough to press UP.
  const Step steps[] = {
      {16383, std::nullopt, std::nullopt},  {16384, std::nullopt, Action::DOWN},
      {32767, std::nullopt, std::nullopt},  {10923, std::nullopt, std::nullopt},
      {10922, Action::DOWN, std::nullopt},  {-16000, std::nullopt, std::nullopt},
      {-32768, std::nullopt, Action::UP},   {20000, Action::UP, Action::DOWN},
      {-12000, Action::DOWN, std::nullopt}, {0, std::nullopt, std::nullopt},
  };
  platform::StickAxis axis(Action::UP, Action::DOWN);
  // The steps share one axis, so reordering them changes what is expected.
  for (const Step& step : steps) {
    const auto change = axis.move(step.position);
    EXPECT_EQ(change.released, step.released) << step.position;
    EXPECT_EQ(change.pressed, step.pressed) << step.position;
  }
  axis.move(-20000);
  // A reset hands back the action still held so that it can be released; a second one finds
  // nothing held.
  EXPECT_EQ(axis.reset(), Action::UP);
  EXPECT_EQ(axis.reset(), std::nullopt);
}

}  // namespace

/*
 * Turns what a pad reports into the player's actions. Buttons go through fixed tables that keep no
 * state: an index of the browser's mapping or a name from the settings becomes a PadButton, and
 * defaultPadAction gives that its action. An input without a meaning comes back as an empty
 * optional. StickAxis does keep state: it remembers which way the stick leans and reports only
 * changes, so its caller has to act on both the released and the pressed half of each one.
 */
#include "platform/pad.h"

#include <array>

namespace platform {

namespace {

// In the order of PadButton, because the two functions below cast between a button and its index
// here. A name left out would still compile and leave an empty one at the end.
constexpr std::array<std::string_view, PAD_BUTTON_COUNT> BUTTON_NAMES = {"a",
                                                                         "b",
                                                                         "x",
                                                                         "y",
                                                                         "back",
                                                                         "guide",
                                                                         "start",
                                                                         "leftstick",
                                                                         "rightstick",
                                                                         "leftshoulder",
                                                                         "rightshoulder",
                                                                         "dpup",
                                                                         "dpdown",
                                                                         "dpleft",
                                                                         "dpright"};

}  // namespace

std::string_view padButtonName(PadButton button) {
  // Unchecked, so the button must be one of the enumerators.
  return BUTTON_NAMES[static_cast<std::size_t>(button)];
}

std::optional<PadButton> padButtonNamed(std::string_view name) {
  // The match is exact, case included: "Start" finds nothing.
  for (std::size_t index = 0; index < BUTTON_NAMES.size(); ++index) {
    if (BUTTON_NAMES[index] == name) return static_cast<PadButton>(index);
  }
  return std::nullopt;
}

std::optional<Action> defaultPadAction(PadButton button) {
  switch (button) {
    case PadButton::DPAD_LEFT:
      return Action::LEFT;
    case PadButton::DPAD_RIGHT:
      return Action::RIGHT;
    case PadButton::DPAD_UP:
      return Action::UP;
    case PadButton::DPAD_DOWN:
      return Action::DOWN;
    case PadButton::A:
      return Action::TURN;
    case PadButton::B:
      return Action::DROP;
    case PadButton::START:
      return Action::START;
    case PadButton::BACK:
      return Action::BACK;
    // X, Y, the guide button, both stick clicks and both shoulders do nothing by default.
    default:
      return std::nullopt;
  }
}

// The browser's order is not that of PadButton, so a cast would not do: index 4 is the left
// shoulder here but BACK in the enumeration.
std::optional<PadButton> standardGamepadButton(int index) {
  // The triggers (6 and 7) are buttons there and nothing here.
  static constexpr std::optional<PadButton> STANDARD[] = {PadButton::A,
                                                          PadButton::B,
                                                          PadButton::X,
                                                          PadButton::Y,
                                                          PadButton::LEFT_SHOULDER,
                                                          PadButton::RIGHT_SHOULDER,
                                                          std::nullopt,
                                                          std::nullopt,
                                                          PadButton::BACK,
                                                          PadButton::START,
                                                          PadButton::LEFT_STICK,
                                                          PadButton::RIGHT_STICK,
                                                          PadButton::DPAD_UP,
                                                          PadButton::DPAD_DOWN,
                                                          PadButton::DPAD_LEFT,
                                                          PadButton::DPAD_RIGHT,
                                                          PadButton::GUIDE};
  // A pad may list more buttons than the 17 of the table; those get the same empty answer as the
  // triggers.
  if (index < 0 || index >= static_cast<int>(std::size(STANDARD))) return std::nullopt;
  return STANDARD[index];
}

// The band between the two thresholds keeps the last state. From rest, 12000 changes nothing,
// 17000 presses the positive action, 12000 again still holds it, and 10000 lets it go.
StickAxis::Change StickAxis::move(int position) {
  int leaning = leaning_;
  if (leaning_ > 0 && position < STICK_RELEASE) leaning = 0;
  if (leaning_ < 0 && position > -STICK_RELEASE) leaning = 0;
  // Tested after the releases, so that a press wins over them: a jump from 20000 to -20000 first
  // sets 0, then -1, and one change releases the positive action and presses the negative one.
  if (position >= STICK_PRESS) leaning = 1;
  if (position <= -STICK_PRESS) leaning = -1;
  Change change;
  if (leaning == leaning_) return change;
  // The release goes by the old lean and the press by the new one, so leaning_ is updated only
  // after both.
  if (leaning_ != 0) change.released = leaning_ < 0 ? negative_ : positive_;
  if (leaning != 0) change.pressed = leaning < 0 ? negative_ : positive_;
  leaning_ = leaning;
  return change;
}

std::optional<Action> StickAxis::reset() {
  // Position 0 releases either way and can press nothing. A stick at rest gives no action, so a
  // second reset is harmless.
  return move(0).released;
}

}  // namespace platform

// What a gamepad or the page's on-screen controls mean to the game, free of
// every host's library: the player's actions, the buttons of a pad in the
// standard layout (the one that SDL's game controllers and the browser's
// standard mapping share), the table of the default layout from buttons to
// actions, and the left stick's dead zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// What a player without a keyboard asks for. UP and DOWN mean nothing in a
// game; they pick the characters of a name.
enum class Action { LEFT, RIGHT, TURN, DROP, START, BACK, UP, DOWN };

// A pad's buttons by where they sit, named as SDL's mappings name them: A is
// the bottom face button, B the right one, X the left one, Y the top one.
enum class PadButton {
  A,
  B,
  X,
  Y,
  BACK,
  GUIDE,
  START,
  LEFT_STICK,
  RIGHT_STICK,
  LEFT_SHOULDER,
  RIGHT_SHOULDER,
  DPAD_UP,
  DPAD_DOWN,
  DPAD_LEFT,
  DPAD_RIGHT,
};
inline constexpr int PAD_BUTTON_COUNT = 15;

// The name of a button in the settings ("a", "start", "dpleft"), and back.
std::string_view padButtonName(PadButton button);
std::optional<PadButton> padButtonNamed(std::string_view name);

// The default layout: the d-pad moves (and picks a name's characters), A
// turns, B drops, Start starts a game and pauses, Back is Escape.
std::optional<Action> defaultPadAction(PadButton button);

// A button of the browser's standard mapping, by its index in the gamepad's
// list of buttons.
std::optional<PadButton> standardGamepadButton(int index);

// One axis of the left stick, from -32768 (left, up) to 32767 (right, down).
enum class PadAxis { LEFT_X, LEFT_Y };

// The stick leans one way once it passes half of its travel, and comes back to
// the middle only under a third of it, so that a stick held near the edge of
// the dead zone does not chatter.
inline constexpr int STICK_PRESS = 16384, STICK_RELEASE = 10923;

// An axis of the stick as two actions, one for each way.
class StickAxis {
 public:
  StickAxis(Action negative, Action positive) : negative_(negative), positive_(positive) {}
  struct Change {
    std::optional<Action> released, pressed;
  };
  // The actions that the stick's move to this position lets go and starts.
  Change move(int position);
  // The stick is gone: what it held is let go.
  std::optional<Action> reset();

 private:
  Action negative_, positive_;
  int leaning_ = 0;  // -1, 0 or 1
};

}  // namespace platform

// What a key press means to the PC keyboard, for every host with a keyboard:
// keys are named by their USB HID usage, the numbering that both SDL's scan
// codes and the browser's key codes follow.
#pragma once

#include <cstdint>

#include "platform/keybuffer.h"

namespace platform {

struct KeyPress {
  enum Kind {
    TEXT,  // nothing now: the typed text brings the character
    KEY,   // deliver `key`; text typed by the same press is dropped
    NONE,  // nothing, and text typed by the same press is dropped
    // Keys of the host, never for the game; text typed by the same press is dropped.
    TOGGLE_FULLSCREEN,  // Alt+Enter
    PAUSE,              // Pause, Alt+P
    TOGGLE_MUTE,        // Alt+M
    VOLUME_DOWN,        // Alt+minus
    VOLUME_UP,          // Alt+plus
    SCREENSHOT,         // Print Screen, Alt+S
  };
  Kind kind = TEXT;
  Keystroke key;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// USB HID usages of the keys the table knows by position.
namespace usage {
inline constexpr int RETURN = 40, ESCAPE = 41, BACKSPACE = 42, TAB = 43;
inline constexpr int F1 = 58, F10 = 67, F11 = 68, F12 = 69;
inline constexpr int PRINT_SCREEN = 70, SCROLL_LOCK = 71, PAUSE = 72, INSERT = 73, HOME = 74,
                     PAGE_UP = 75;
inline constexpr int DELETE = 76, END = 77, PAGE_DOWN = 78, RIGHT = 79, LEFT = 80, DOWN = 81,
                     UP = 82;
inline constexpr int KP_DIVIDE = 84, KP_MULTIPLY = 85, KP_MINUS = 86, KP_PLUS = 87, KP_ENTER = 88;
inline constexpr int KP_1 = 89, KP_2 = 90, KP_3 = 91, KP_4 = 92, KP_5 = 93, KP_6 = 94, KP_7 = 95,
                     KP_8 = 96, KP_9 = 97, KP_0 = 98, KP_PERIOD = 99;
}  // namespace usage

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool leftAlt = false;  // right Alt is AltGr on many layouts, which types characters
};

// The meaning of a key going down: its HID usage, the character its key types
// on the layout without Shift (0 for keys without one), and the modifiers held.
KeyPress mapKeyPress(int usage, char32_t character, KeyModifiers modifiers);

}  // namespace platform

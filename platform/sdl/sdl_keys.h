// What a key press in the window means to the PC keyboard.
#pragma once

#include <SDL.h>

#include "platform/keybuffer.h"

namespace platform {

struct KeyPress {
  enum Kind {
    TEXT,               // nothing now: the typed text (SDL_TEXTINPUT) brings the character
    KEY,                // deliver `key`; text typed by the same press is dropped
    NONE,               // nothing, and text typed by the same press is dropped
    TOGGLE_FULLSCREEN,  // Alt+Enter: not for the game
  };
  Kind kind = TEXT;
  Keystroke key;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The meaning of an SDL_KEYDOWN with this key and these modifiers.
KeyPress mapKeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod);

}  // namespace platform

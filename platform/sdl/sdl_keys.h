// What a key press in the window means to the PC keyboard.
#pragma once

#include <SDL.h>

#include "platform/keypress.h"

namespace platform {

// The meaning of an SDL_KEYDOWN with this key and these modifiers.
KeyPress mapKeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod);

// Keys that only change what other keys give (Shift, Ctrl, Alt, the locks):
// they do not end a pause.
bool isModifierKey(SDL_Scancode scancode);

}  // namespace platform

// What a key press in the window means to the PC keyboard.
#pragma once

#include <SDL.h>

#include "platform/host_core.h"

namespace platform {

// An SDL_KEYDOWN with this key and these modifiers in the key table's terms
// (without the settings' binding and the desktop's repeat, which the host adds).
KeyDown keyDownOf(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod);

// Keys that only change what other keys give (Shift, Ctrl, Alt, the locks):
// they do not end a pause.
bool isModifierKey(SDL_Scancode scancode);

}  // namespace platform

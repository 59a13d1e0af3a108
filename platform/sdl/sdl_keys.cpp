#include "platform/sdl/sdl_keys.h"

namespace platform {

KeyDown keyDownOf(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  // SDL's scan codes are the HID usages; its key codes of keys that type are
  // their characters. Some keyboards report Pause only by its key code.
  KeyDown down;
  down.usage = sym == SDLK_PAUSE ? usage::PAUSE : static_cast<int>(scancode);
  down.character = (sym & SDLK_SCANCODE_MASK) != 0 ? 0 : static_cast<char32_t>(sym);
  down.modifiers = {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0,
                    (mod & KMOD_LALT) != 0};
  down.modifierKey = isModifierKey(scancode);
  down.numLock = (mod & KMOD_NUM) != 0;
  return down;
}

bool isModifierKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

}  // namespace platform

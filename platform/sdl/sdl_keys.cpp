#include "platform/sdl/sdl_keys.h"

#include "platform/keymap.h"
#include "platform/scancodes.h"

namespace platform {

namespace {

KeyPress key(std::uint8_t character, std::uint8_t scanCode) {
  return {KeyPress::KEY, {character, scanCode}};
}

// The keypad, by position: its digits give digits whatever NumLock says.
bool keypadKey(SDL_Scancode scancode, bool ctrl, KeyPress& press) {
  struct Pad {
    SDL_Scancode scancode;
    char character;
    std::uint8_t scanCode;
  };
  static constexpr Pad PADS[] = {
      {SDL_SCANCODE_KP_7, '7', 71},      {SDL_SCANCODE_KP_8, '8', 72},
      {SDL_SCANCODE_KP_9, '9', 73},      {SDL_SCANCODE_KP_4, '4', 75},
      {SDL_SCANCODE_KP_5, '5', 76},      {SDL_SCANCODE_KP_6, '6', 77},
      {SDL_SCANCODE_KP_1, '1', 79},      {SDL_SCANCODE_KP_2, '2', 80},
      {SDL_SCANCODE_KP_3, '3', 81},      {SDL_SCANCODE_KP_0, '0', 82},
      {SDL_SCANCODE_KP_PERIOD, '.', 83}, {SDL_SCANCODE_KP_PLUS, '+', 78},
      {SDL_SCANCODE_KP_MINUS, '-', 74},  {SDL_SCANCODE_KP_MULTIPLY, '*', 55},
      {SDL_SCANCODE_KP_DIVIDE, '/', 53}};
  if (scancode == SDL_SCANCODE_KP_ENTER) {
    press = key(ctrl ? 10 : 13, scan::ENTER);
    return true;
  }
  for (const Pad& pad : PADS) {
    if (pad.scancode == scancode) {
      press = key(static_cast<std::uint8_t>(pad.character), pad.scanCode);
      return true;
    }
  }
  return false;
}

// Keys without a character: the PC's extended codes, Ctrl variants included.
bool editingKey(SDL_Scancode scancode, bool ctrl, KeyPress& press) {
  struct Edit {
    SDL_Scancode scancode;
    std::uint8_t plain;
    std::uint8_t withCtrl;
  };
  static constexpr Edit EDITS[] = {{SDL_SCANCODE_INSERT, scan::INSERT, 146},
                                   {SDL_SCANCODE_DELETE, scan::DELETE, 147},
                                   {SDL_SCANCODE_HOME, scan::HOME, scan::CTRL_HOME},
                                   {SDL_SCANCODE_END, scan::END, scan::CTRL_END},
                                   {SDL_SCANCODE_PAGEUP, scan::PAGE_UP, 132},
                                   {SDL_SCANCODE_PAGEDOWN, scan::PAGE_DOWN, 118},
                                   {SDL_SCANCODE_LEFT, scan::LEFT, scan::CTRL_LEFT},
                                   {SDL_SCANCODE_RIGHT, scan::RIGHT, scan::CTRL_RIGHT},
                                   {SDL_SCANCODE_UP, scan::UP, 141},
                                   {SDL_SCANCODE_DOWN, scan::DOWN, 145}};
  for (const Edit& edit : EDITS) {
    if (edit.scancode == scancode) {
      press = key(0, ctrl ? edit.withCtrl : edit.plain);
      return true;
    }
  }
  return false;
}

// F1 ... F12 with Shift, Ctrl or Alt give codes of their own.
bool functionKey(SDL_Scancode scancode, bool shift, bool ctrl, bool alt, KeyPress& press) {
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : scan::F1;
    press = key(0, static_cast<std::uint8_t>(base + (scancode - SDL_SCANCODE_F1)));
    return true;
  }
  if (scancode == SDL_SCANCODE_F11 || scancode == SDL_SCANCODE_F12) {
    const int base = alt ? 139 : ctrl ? 137 : shift ? 135 : scan::F11;
    press = key(0, static_cast<std::uint8_t>(base + (scancode - SDL_SCANCODE_F11)));
    return true;
  }
  return false;
}

KeyPress ctrlCharacter(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) {
    const auto code = static_cast<std::uint8_t>(sym - SDLK_a + 1);
    return key(code, usScanCode(code));
  }
  switch (sym) {
    case SDLK_LEFTBRACKET:
      return key(27, 26);
    case SDLK_BACKSLASH:
      return key(28, 43);
    case SDLK_RIGHTBRACKET:
      return key(29, 27);
    case SDLK_6:
      return key(30, 7);
    case SDLK_MINUS:
      return key(31, 12);
    case SDLK_2:
      return key(0, 3);
    default:
      return {KeyPress::NONE, {}};
  }
}

KeyPress altCharacter(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) {
    return key(0, usScanCode(static_cast<std::uint8_t>(sym)));
  }
  if (sym >= SDLK_1 && sym <= SDLK_9) return key(0, static_cast<std::uint8_t>(120 + sym - SDLK_1));
  switch (sym) {
    case SDLK_0:
      return key(0, 129);
    case SDLK_MINUS:
      return key(0, 130);
    case SDLK_EQUALS:
      return key(0, 131);
    default:
      return {KeyPress::NONE, {}};
  }
}

}  // namespace

KeyPress mapKeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  // Right Alt is AltGr on many layouts, which types characters.
  const bool leftAlt = (mod & KMOD_LALT) != 0;

  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && alt) return {KeyPress::TOGGLE_FULLSCREEN, {}};
  if (ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK ||
               sym == SDLK_PAUSE)) {
    return {KeyPress::KEY, CTRL_BREAK};
  }
  KeyPress press;
  if (keypadKey(scancode, ctrl, press) || editingKey(scancode, ctrl, press) ||
      functionKey(scancode, shift, ctrl, alt, press)) {
    return press;
  }
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return key(27, scan::ESCAPE);
    case SDL_SCANCODE_RETURN:
      return key(ctrl ? 10 : 13, scan::ENTER);
    case SDL_SCANCODE_BACKSPACE:
      return key(ctrl ? 127 : 8, scan::BACKSPACE);
    case SDL_SCANCODE_TAB:
      return key(shift ? 0 : 9, scan::TAB);
    default:
      break;
  }
  if (ctrl && !alt) return ctrlCharacter(sym);
  if (leftAlt && !ctrl) return altCharacter(sym);
  return {KeyPress::TEXT, {}};
}

}  // namespace platform

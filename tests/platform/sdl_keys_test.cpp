/*
 * Checks how SDL key presses turn into PC keystrokes, typed text or actions the window host keeps
 * for itself. The first two tests are tables: each row's scancode, keycode and modifier bits go
 * through mapKeyDown, and the resulting KeyPress is compared with the one the row expects. The
 * second table also holds near misses, presses that resemble a host key but must not act as one.
 * The last test stands apart and asks isModifierKey about bare scancodes.
 */
#include "platform/sdl/sdl_keys.h"

#include <gtest/gtest.h>

namespace {

using platform::KeyPress;

// The key table's meaning of an SDL key press, as the window host hands it on.
KeyPress mapKeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
  // Both steps run here, so a row fails whether SDL's values are translated wrongly or the table
  // gives the wrong meaning for them.
  const platform::KeyDown down = platform::keyDownOf(scancode, sym, mod);
  return platform::mapKeyPress(down.usage, down.character, down.modifiers);
}

// The scancode names the key's position and sym what the layout puts there. They are separate
// fields so that a row can make them disagree, as the one with m on the semicolon key does.
struct Case {
  const char* what;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  Uint16 mod;
  KeyPress press;
};

// Takes ints so that rows can pass either '4' or 27; the casts are needed because braces reject
// narrowing. Values must lie in 0 to 255, or they would wrap silently. A character of 0 leaves the
// scan code to tell the key: left is 0, 75.
KeyPress pressed(int character, int scanCode) {
  return {KeyPress::KEY,
          {static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scanCode)}};
}
// Expected for a lone Shift as well as for letters, so it does not promise that a character
// follows. NONE is the result for combinations such as ctrl-1.
const KeyPress TEXT{KeyPress::TEXT, {}};
const KeyPress NONE{KeyPress::NONE, {}};
const KeyPress FULLSCREEN{KeyPress::TOGGLE_FULLSCREEN, {}};

TEST(SdlKeysTest, KeyPressesBecomePcKeystrokes) {
  // Ctrl turns a character into its code less 64, counted from the capital for letters: C is 67
  // and gives 3, ] is 93 and gives 29, while the scan code stays the key's own. Function keys
  // change their scan code instead: F1 is 59 plain, 84 with Shift and 104 with Alt. Keypad digits
  // carry both character and scan code, with or without NumLock.
  const Case cases[] = {
      {"letter comes as text", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, TEXT},
      {"shifted digit comes as text", SDL_SCANCODE_4, SDLK_4, KMOD_LSHIFT, TEXT},
      {"space comes as text", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, TEXT},
      {"AltGr types characters", SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, TEXT},
      {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, pressed(27, 1)},
      {"enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, pressed(13, 28)},
      {"ctrl-enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL, pressed(10, 28)},
      {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, pressed(13, 28)},
      {"alt-enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, FULLSCREEN},
      {"alt-keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT, FULLSCREEN},
      {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, pressed(8, 14)},
      {"tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, pressed(9, 15)},
      {"shift-tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, pressed(0, 15)},
      {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, pressed(0, 75)},
      {"ctrl-left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_RCTRL, pressed(0, 115)},
      {"ctrl-right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_LCTRL, pressed(0, 116)},
      {"ctrl-home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, pressed(0, 119)},
      {"ctrl-end", SDL_SCANCODE_END, SDLK_END, KMOD_LCTRL, pressed(0, 117)},
      {"up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, pressed(0, 72)},
      {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, pressed(0, 81)},
      {"insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, pressed(0, 82)},
      {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, pressed(0, 83)},
      {"keypad 4 without NumLock", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, pressed('4', 75)},
      {"keypad 5 with NumLock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, pressed('5', 76)},
      {"keypad 6, shifted", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LSHIFT, pressed('6', 77)},
      {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, pressed('0', 82)},
      {"f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, pressed(0, 59)},
      {"f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, pressed(0, 68)},
      {"shift-f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, pressed(0, 84)},
      {"ctrl-f10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, pressed(0, 103)},
      {"alt-f1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, pressed(0, 104)},
      {"f11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, pressed(0, 133)},
      {"shift-f12", SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT, pressed(0, 136)},
      {"ctrl-c", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, pressed(3, 46)},
      {"ctrl-a", SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL, pressed(1, 30)},
      {"ctrl-z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, pressed(26, 44)},
      {"ctrl-]", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, KMOD_LCTRL, pressed(29, 27)},
      {"ctrl-1 types nothing", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, NONE},
      {"ctrl-pause is ctrl-break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, pressed(0, 0)},
      {"ctrl-scroll lock is ctrl-break", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_LCTRL,
       pressed(0, 0)},
      {"alt-x", SDL_SCANCODE_X, SDLK_x, KMOD_LALT, pressed(0, 45)},
      {"alt-1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, pressed(0, 120)},
      {"alt-0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, pressed(0, 129)},
      {"alt-comma", SDL_SCANCODE_COMMA, SDLK_COMMA, KMOD_LALT, NONE},
      {"shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, TEXT},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name
    // tells which one broke.
    EXPECT_EQ(mapKeyDown(c.scancode, c.sym, c.mod), c.press) << c.what;
  }
}

// The two keystroke bytes are left zero, since a host action has no character or scan code to pass
// on.
KeyPress host(KeyPress::Kind kind) {
  return {kind, {}};
}

// Left Alt picks the host action, while right Alt, or left Alt together with Ctrl, leaves the key
// as text. Shift and NumLock do not get in the way: alt-plus is pressed with Shift held and still
// raises the volume.
TEST(SdlKeysTest, HostKeysNeverBecomeKeystrokes) {
  const Case cases[] = {
      {"pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, host(KeyPress::PAUSE)},
      {"shift-pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LSHIFT, host(KeyPress::PAUSE)},
      {"alt-p", SDL_SCANCODE_P, SDLK_p, KMOD_LALT, host(KeyPress::PAUSE)},
      {"alt-m", SDL_SCANCODE_M, SDLK_m, KMOD_LALT, host(KeyPress::TOGGLE_MUTE)},
      {"alt-m on a layout with m elsewhere", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_LALT,
       host(KeyPress::TOGGLE_MUTE)},
      {"alt-minus", SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LALT, host(KeyPress::VOLUME_DOWN)},
      {"alt-keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_LALT | KMOD_NUM,
       host(KeyPress::VOLUME_DOWN)},
      {"alt-equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, KMOD_LALT, host(KeyPress::VOLUME_UP)},
      {"alt-plus", SDL_SCANCODE_EQUALS, SDLK_PLUS, KMOD_LALT | KMOD_LSHIFT,
       host(KeyPress::VOLUME_UP)},
      {"alt-keypad plus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_LALT, host(KeyPress::VOLUME_UP)},
      {"print screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_NONE,
       host(KeyPress::SCREENSHOT)},
      {"alt-s", SDL_SCANCODE_S, SDLK_s, KMOD_LALT, host(KeyPress::SCREENSHOT)},
      // What stays the game's.
      {"ctrl-pause stays ctrl-break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_RCTRL, pressed(0, 0)},
      {"altgr-m types", SDL_SCANCODE_M, SDLK_m, KMOD_RALT, TEXT},
      {"ctrl-alt-m is no host key", SDL_SCANCODE_M, SDLK_m, KMOD_LALT | KMOD_LCTRL, TEXT},
      {"plain m", SDL_SCANCODE_M, SDLK_m, KMOD_NONE, TEXT},
      {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, pressed('-', 74)},
      {"alt-n stays the game's", SDL_SCANCODE_N, SDLK_n, KMOD_LALT, pressed(0, 49)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapKeyDown(c.scancode, c.sym, c.mod), c.press) << c.what;
  }
}

TEST(SdlKeysTest, ModifiersAndLocksAreModifierKeys) {
  // One side of each left and right pair stands for both; the lock keys and the mode key count as
  // modifiers too.
  for (SDL_Scancode scancode :
       {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_RGUI,
        SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_MODE}) {
    EXPECT_TRUE(platform::isModifierKey(scancode)) << SDL_GetScancodeName(scancode);
  }
  // Ordinary keys of different groups must be told apart from modifiers, among them a keypad
  // digit, whose neighbour NumLock is one.
  for (SDL_Scancode scancode : {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE,
                                SDL_SCANCODE_KP_4, SDL_SCANCODE_F1}) {
    EXPECT_FALSE(platform::isModifierKey(scancode)) << SDL_GetScancodeName(scancode);
  }
}

}  // namespace

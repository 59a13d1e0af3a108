/*
 * Turns a key going down into a keystroke for the game, an action of the host, or word that typed
 * text will follow. mapKeyPress asks its helpers in a fixed order: host keys first, then keys
 * known by position, then Ctrl and Alt combinations by the layout's character. The first match
 * wins, and what nothing claims is left to the text event. No state is kept between presses.
 */
#include "platform/keypress.h"

#include <optional>

#include "platform/keymap.h"
#include "platform/scancodes.h"

namespace platform {

namespace {

KeyPress key(std::uint8_t character, std::uint8_t scanCode) {
  return {KeyPress::KEY, {character, scanCode}};
}

// The keypad, by position: its digits give digits whatever NumLock says.
bool keypadKey(int code, bool ctrl, KeyPress& press) {
  // Ctrl matters only to Enter here, which then gives 10 instead of 13; the other keys give the
  // same keystroke with or without it.
  struct Pad {
    int code;
    char character;
    std::uint8_t scanCode;
  };
  static constexpr Pad PADS[] = {
      {usage::KP_7, '7', 71},     {usage::KP_8, '8', 72},        {usage::KP_9, '9', 73},
      {usage::KP_4, '4', 75},     {usage::KP_5, '5', 76},        {usage::KP_6, '6', 77},
      {usage::KP_1, '1', 79},     {usage::KP_2, '2', 80},        {usage::KP_3, '3', 81},
      {usage::KP_0, '0', 82},     {usage::KP_PERIOD, '.', 83},   {usage::KP_PLUS, '+', 78},
      {usage::KP_MINUS, '-', 74}, {usage::KP_MULTIPLY, '*', 55}, {usage::KP_DIVIDE, '/', 53}};
  if (code == usage::KP_ENTER) {
    press = key(ctrl ? 10 : 13, scan::ENTER);
    return true;
  }
  for (const Pad& pad : PADS) {
    if (pad.code == code) {
      press = key(static_cast<std::uint8_t>(pad.character), pad.scanCode);
      return true;
    }
  }
  return false;
}

// Keys without a character: the PC's extended codes, Ctrl variants included.
bool editingKey(int code, bool ctrl, KeyPress& press) {
  // The character code is 0 for all of these, so the scan code alone tells the keys apart, and
  // Ctrl replaces it with another one.
  struct Edit {
    int code;
    std::uint8_t plain;
    std::uint8_t withCtrl;
  };
  static constexpr Edit EDITS[] = {{usage::INSERT, scan::INSERT, 146},
                                   {usage::DELETE, scan::DELETE, 147},
                                   {usage::HOME, scan::HOME, scan::CTRL_HOME},
                                   {usage::END, scan::END, scan::CTRL_END},
                                   {usage::PAGE_UP, scan::PAGE_UP, 132},
                                   {usage::PAGE_DOWN, scan::PAGE_DOWN, 118},
                                   {usage::LEFT, scan::LEFT, scan::CTRL_LEFT},
                                   {usage::RIGHT, scan::RIGHT, scan::CTRL_RIGHT},
                                   {usage::UP, scan::UP, 141},
                                   {usage::DOWN, scan::DOWN, 145}};
  for (const Edit& edit : EDITS) {
    if (edit.code == code) {
      press = key(0, ctrl ? edit.withCtrl : edit.plain);
      return true;
    }
  }
  return false;
}

// F1 ... F12 with Shift, Ctrl or Alt give codes of their own.
bool functionKey(int code, bool shift, bool ctrl, bool alt, KeyPress& press) {
  if (code >= usage::F1 && code <= usage::F10) {
    // Alt outranks Ctrl, and Ctrl outranks Shift. The codes of F1 to F10 run on from each base:
    // Ctrl+F3 gives 94 + 2 = 96.
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : scan::F1;
    press = key(0, static_cast<std::uint8_t>(base + (code - usage::F1)));
    return true;
  }
  if (code == usage::F11 || code == usage::F12) {
    // F11 and F12 have bases of their own, as their codes don't continue those of F10: Shift+F12
    // gives 135 + 1 = 136.
    const int base = alt ? 139 : ctrl ? 137 : shift ? 135 : scan::F11;
    press = key(0, static_cast<std::uint8_t>(base + (code - usage::F11)));
    return true;
  }
  return false;
}

KeyPress ctrlCharacter(char32_t character) {
  if (character >= 'a' && character <= 'z') {
    // 'a' gives 1 and 'z' 26, so Ctrl+C is 3 with the scan code of the C key.
    const auto code = static_cast<std::uint8_t>(character - 'a' + 1);
    return key(code, usScanCode(code));
  }
  switch (character) {
    case '[':
      // The scan code is written out because usScanCode(27) would answer with the Escape key.
      return key(27, 26);
    case '\\':
      return key(28, 43);
    case ']':
      return key(29, 27);
    case '6':
      return key(30, 7);
    case '-':
      return key(31, 12);
    case '2':
      // Character 0 with a scan code that isn't 0, which keeps this keystroke distinct from
      // CTRL_BREAK.
      return key(0, 3);
    default:
      // NONE rather than TEXT, so that text the same press may type is dropped.
      return {KeyPress::NONE, {}};
  }
}

KeyPress altCharacter(char32_t character) {
  if (character >= 'a' && character <= 'z') {
    // An Alt letter has no character code; the game knows it by the letter's US scan code,
    // wherever the layout puts the key.
    return key(0, usScanCode(static_cast<std::uint8_t>(character)));
  }
  if (character >= '1' && character <= '9')
    return key(0, static_cast<std::uint8_t>(120 + character - '1'));
  switch (character) {
    case '0':
      return key(0, 129);
    case '-':
      return key(0, 130);
    case '=':
      return key(0, 131);
    default:
      return {KeyPress::NONE, {}};
  }
}

// The host's keys besides Alt+Enter. The letters go by what the layout has on
// the key; only the left Alt, as the right one is AltGr on many layouts.
std::optional<KeyPress::Kind> hostKey(int code, char32_t character, bool ctrl, bool leftAlt) {
  if (code == usage::PAUSE) return KeyPress::PAUSE;
  if (code == usage::PRINT_SCREEN) return KeyPress::SCREENSHOT;
  // Pause and Print Screen above work under any modifiers that reach this point; everything below
  // needs the left Alt without Ctrl.
  if (!leftAlt || ctrl) return std::nullopt;
  if (code == usage::KP_MINUS) return KeyPress::VOLUME_DOWN;
  if (code == usage::KP_PLUS) return KeyPress::VOLUME_UP;
  switch (character) {
    case 'p':
      return KeyPress::PAUSE;
    case 'm':
      return KeyPress::TOGGLE_MUTE;
    case 's':
      return KeyPress::SCREENSHOT;
    case '-':
      return KeyPress::VOLUME_DOWN;
    case '=':
    case '+':
      return KeyPress::VOLUME_UP;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyPress mapKeyPress(int code, char32_t character, KeyModifiers modifiers) {
  const bool shift = modifiers.shift;
  const bool ctrl = modifiers.ctrl;
  const bool alt = modifiers.alt;
  const bool leftAlt = modifiers.leftAlt;

  const bool enter = code == usage::RETURN || code == usage::KP_ENTER;
  // Checked before the keypad and Return, which would otherwise deliver Enter to the game. Either
  // Alt will do.
  if (enter && alt) return {KeyPress::TOGGLE_FULLSCREEN, {}};
  // Must precede hostKey, which takes Pause whatever is held and would pause the program instead
  // of giving Ctrl-Break.
  if (ctrl && (code == usage::PAUSE || code == usage::SCROLL_LOCK)) {
    return {KeyPress::KEY, CTRL_BREAK};
  }
  // Ahead of the keypad table, so that left Alt with keypad minus lowers the volume instead of
  // typing '-'.
  if (const auto kind = hostKey(code, character, ctrl, leftAlt)) return {*kind, {}};
  KeyPress press;
  if (keypadKey(code, ctrl, press) || editingKey(code, ctrl, press) ||
      functionKey(code, shift, ctrl, alt, press)) {
    return press;
  }
  switch (code) {
    case usage::ESCAPE:
      return {KeyPress::KEY, ESCAPE_KEY};
    case usage::RETURN:
      return key(ctrl ? 10 : 13, scan::ENTER);
    case usage::BACKSPACE:
      return key(ctrl ? 127 : 8, scan::BACKSPACE);
    case usage::TAB:
      // Shift+Tab keeps Tab's scan code but has character 0, which is how the game can tell the
      // two apart.
      return key(shift ? 0 : 9, scan::TAB);
    default:
      break;
  }
  // Ctrl together with Alt matches neither line and falls through to TEXT, as does the right Alt
  // alone, so characters typed with AltGr still arrive.
  if (ctrl && !alt) return ctrlCharacter(character);
  if (leftAlt && !ctrl) return altCharacter(character);
  return {KeyPress::TEXT, {}};
}

}  // namespace platform

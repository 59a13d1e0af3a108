// A name entered with a pad, as arcade machines take one: up and down pick the
// character under the cursor, right and left move along the name, Start ends
// it. The picker only types keys into the game's own line entry, which it
// follows by the keys it typed, so that the entry stays the game's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/keybuffer.h"
#include "platform/pad.h"

namespace platform {

// The characters that up and down go through, in order, round and round; a
// blank is typed by moving right at the end of the name.
inline constexpr std::string_view NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";

class NamePicker {
 public:
  // The keys that an action types into the line entry; none for one that
  // means nothing there (TURN, DROP). UP and DOWN change the character under
  // the cursor and leave the cursor on it, RIGHT and LEFT move, BACK clears
  // the line, START ends it.
  std::vector<Keystroke> act(Action action);
  // A fresh entry, empty with the cursor at its start.
  void reset();

 private:
  std::string line_;          // what the entry holds, as far as the picker typed it
  std::size_t position_ = 0;  // the entry's cursor
};

}  // namespace platform

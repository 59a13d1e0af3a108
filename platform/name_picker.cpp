#include "platform/name_picker.h"

#include <optional>

#include "platform/keymap.h"
#include "platform/scancodes.h"

namespace platform {

namespace {

constexpr Keystroke LEFT_ARROW{0, scan::LEFT}, RIGHT_ARROW{0, scan::RIGHT},
    ENTER_KEY{13, scan::ENTER};

// The character after (or before) this one; from a place that holds none, the
// first (or the last).
char step(std::optional<char> from, bool up) {
  const std::size_t count = NAME_CHARACTERS.size();
  const std::size_t at = from ? NAME_CHARACTERS.find(*from) : std::string_view::npos;
  if (at == std::string_view::npos) return up ? NAME_CHARACTERS.front() : NAME_CHARACTERS.back();
  return NAME_CHARACTERS[(at + (up ? 1 : count - 1)) % count];
}

}  // namespace

std::vector<Keystroke> NamePicker::act(Action action) {
  switch (action) {
    case Action::UP:
    case Action::DOWN: {
      const bool atEnd = position_ == line_.size();
      const char picked =
          step(atEnd ? std::nullopt : std::optional<char>(line_[position_]), action == Action::UP);
      if (atEnd) {
        line_ += picked;
      } else {
        line_[position_] = picked;
      }
      // Typed over the cursor's place, the character moves the cursor on; the
      // arrow brings it back onto the character, which the next press changes.
      return {characterKey(static_cast<std::uint8_t>(picked)), LEFT_ARROW};
    }
    case Action::RIGHT:
      // At the end of the line the entry types a blank for the arrow.
      if (position_ == line_.size()) line_ += ' ';
      ++position_;
      return {RIGHT_ARROW};
    case Action::LEFT:
      if (position_ == 0) return {};
      --position_;
      return {LEFT_ARROW};
    case Action::TURN:
    case Action::DROP:
      return {};
    case Action::BACK:
      reset();
      return {ESCAPE_KEY};
    case Action::START:
      reset();
      return {ENTER_KEY};
  }
  return {};
}

void NamePicker::reset() {
  line_.clear();
  position_ = 0;
}

}  // namespace platform

// What the window and the page add to the DOS game for a player, each on its
// own: the game's rules, timing and files stay as they are under every one of
// them. A run without a player (headless, a test) is the exact game unless it
// asks for one; --classic turns them all off.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace platform {

struct Comforts {
  // Keys typed before the name prompt appears are dropped when the line entry
  // starts to wait, so that only what is typed at the prompt is the name.
  bool freshName = false;
  // "Game over" over the picture when a game ends, and after a new entry the
  // whole table with that row marked, until a key or a few seconds pass.
  bool gameOverCard = false;
  // The arrow keys type the game's keys as extra bindings.
  bool arrowKeys = false;
  friend bool operator==(const Comforts&, const Comforts&) = default;
};

// The exact game: every comfort off.
inline constexpr Comforts CLASSIC{};
// What a window or a page starts with.
inline constexpr Comforts PLAYER_COMFORTS{true, true, true};

// Each comfort by the name that the settings file and a script give it.
struct NamedComfort {
  std::string_view name;
  bool Comforts::*field;
};
inline constexpr std::array<NamedComfort, 3> COMFORT_NAMES = {{
    {"fresh_name", &Comforts::freshName},
    {"game_over", &Comforts::gameOverCard},
    {"arrow_keys", &Comforts::arrowKeys},
}};

// The field of the comfort of this name, if there is one.
inline std::optional<bool Comforts::*> comfortNamed(std::string_view name) {
  for (const NamedComfort& comfort : COMFORT_NAMES) {
    if (comfort.name == name) return comfort.field;
  }
  return std::nullopt;
}

}  // namespace platform

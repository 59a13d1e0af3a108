// The card of a game's end, a comfort of the window and the page: "Game over"
// when a game ends and, after a new entry, the whole table with that row
// marked, each until a key or a few seconds pass. The key that takes a card
// away goes no further, so that a key still held from the game starts no
// other one; while the name entry waits, keys are the name's and the card
// stays. A host draws it over the picture (overlay.h); the game never sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::int64_t GAME_OVER_CARD_MICROSECONDS = 3000000;
inline constexpr std::int64_t TABLE_CARD_MICROSECONDS = 8000000;

class GameOverCard {
 public:
  // A game ended at `now` (microseconds of the host's monotonic clock).
  void gameOver(std::uint64_t now);
  // The name entry starts to wait, or ends.
  void lineEntry(bool waiting);
  // A new entry went into the table: its lines (code page 437), the new one
  // at `marked`.
  void table(std::vector<std::string> rows, int marked, std::uint64_t now);
  // A key was pressed: true when it takes the card away, and so goes no
  // further.
  bool takeKey(std::uint64_t now);

  // The lines to show now, none when no card shows; the marked one.
  std::vector<std::string> lines(std::uint64_t now) const;
  int markedLine() const { return marked_; }
  // A card shows now.
  bool showing(std::uint64_t now) const;
  // When the card showing goes, if one shows and no name entry holds it.
  std::optional<std::uint64_t> endsAt(std::uint64_t now) const;

 private:
  std::vector<std::string> lines_;
  int marked_ = -1;
  std::uint64_t ends_ = 0;
  bool entryWaits_ = false;
};

}  // namespace platform

/*
 * Holds one card at a time as lines of text with an end time, where no lines means no card.
 * Nothing runs when the time is up: showing compares the clock at each question. A waiting name
 * entry overrides the end time and leaves keys alone.
 */
#include "platform/game_over_card.h"

#include <utility>

namespace platform {

void GameOverCard::gameOver(std::uint64_t now) {
  lines_ = {"Game over"};
  marked_ = -1;
  ends_ = now + GAME_OVER_CARD_MICROSECONDS;
}

void GameOverCard::lineEntry(bool waiting) {
  entryWaits_ = waiting;
}

void GameOverCard::table(std::vector<std::string> rows, int marked, std::uint64_t now) {
  lines_ = {"High scores", ""};
  for (std::string& row : rows) lines_.push_back(std::move(row));
  marked_ = marked < 0 ? -1 : marked + 2;
  ends_ = now + TABLE_CARD_MICROSECONDS;
}

bool GameOverCard::showing(std::uint64_t now) const {
  return !lines_.empty() && (entryWaits_ || now < ends_);
}

bool GameOverCard::takeKey(std::uint64_t now) {
  if (!showing(now) || entryWaits_) return false;
  lines_.clear();
  return true;
}

std::vector<std::string> GameOverCard::lines(std::uint64_t now) const {
  return showing(now) ? lines_ : std::vector<std::string>{};
}

std::optional<std::uint64_t> GameOverCard::endsAt(std::uint64_t now) const {
  if (!showing(now) || entryWaits_) return std::nullopt;
  return ends_;
}

}  // namespace platform

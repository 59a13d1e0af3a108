#include "scores/table_change.h"

#include "scores/highscores.h"

std::vector<std::string> tableLines(const std::string& table) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < table.size()) {
    const std::size_t end = table.find('\n', at);
    lines.push_back(table.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

bool holdsOurNames(const std::string& table) {
  const std::vector<std::string> lines = tableLines(table);
  if (lines.size() != HighScoreTable.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, NAME_WIDTH, HighScoreTable[i].name) != 0) return false;
  }
  return true;
}

TableChange tableChange(const std::string& before, const std::string& after) {
  const std::vector<std::string> old = tableLines(before), lines = tableLines(after);
  std::size_t entry = 0;
  while (entry < lines.size() && entry < old.size() && lines[entry] == old[entry]) ++entry;
  bool inserted = entry < lines.size();
  for (std::size_t i = entry + 1; inserted && i < lines.size(); ++i) {
    inserted = i - 1 < old.size() && lines[i] == old[i - 1];
  }
  TableChange change{lines.size(), std::nullopt};
  if (inserted) change.inserted = entry;
  return change;
}

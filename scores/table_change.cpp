/*
 * Reads the text of a high score table file and tells what a rewrite did to it. The text is first
 * split into lines; tableChange then compares two such lists, and holdsOurNames compares one with
 * the names in HighScoreTable, which must already hold the game's table. A single line is parsed
 * separately, by fixed columns. Nothing here changes the table or touches a file.
 */
#include "scores/table_change.h"

#include "scores/highscores.h"

std::vector<std::string> tableLines(const std::string& table) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < table.size()) {
    const std::size_t end = table.find('\n', at);
    lines.push_back(table.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // A '\n' at the very end starts no further line: "a\nb\n" and "a\nb" both give two lines.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

namespace {

// The number that `width` columns from `at` hold, when they hold only digits.
std::optional<int> digitsAt(const std::string& line, std::size_t at, std::size_t width) {
  if (width == 0 || line.size() < at + width) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    value = value * 10 + (line[i] - '0');
  }
  return value;
}

}  // namespace

std::optional<TableLine> tableLine(const std::string& line) {
  // The name, the level's first digit, a blank, the score, and the rest of
  // a level of more digits (writeTable in highscores.cpp).
  constexpr std::size_t LEVEL = NAME_WIDTH, SCORE = NAME_WIDTH + 2, REST = SCORE + SCORE_WIDTH;
  const auto first = digitsAt(line, LEVEL, 1);
  const auto score = digitsAt(line, SCORE, SCORE_WIDTH);
  // The blank is looked at last, since a score that was read proves the line reaches that far.
  if (!first || !score || line[LEVEL + 1] != ' ') return std::nullopt;
  std::size_t rest = 0;
  while (digitsAt(line, REST + rest, 1)) ++rest;
  const std::size_t end = REST + rest;
  // At most four further digits, none after a leading 0, which also keeps the number within stoi's
  // range. Level 12 with score 500 stands as "1 005002" after the name.
  if (rest > 4 || (rest > 0 && *first == 0) ||
      !(line.size() == end || (line.size() == end + 1 && line[end] == '\r'))) {
    return std::nullopt;
  }
  const int level = rest == 0 ? *first : std::stoi(line.substr(LEVEL, 1) + line.substr(REST, rest));
  return TableLine{line.substr(0, NAME_WIDTH), *score, level};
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

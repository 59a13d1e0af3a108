#include "scores/highscores.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "record/board.h"
#include "runtime/lineentry.h"
#include "runtime/screen.h"
#include "runtime/services.h"
#include "runtime/textfile.h"

std::array<HighScoreEntry, TABLE_ENTRIES> HighScoreTable;

void resetHighScores() {
  HighScoreTable = {};
}

namespace {

// The line's columns: name 1 ... 20, level 21, a blank, score 23 ... 27. A level
// of two or more digits keeps its first digit in column 21 and continues after
// the score, from column 28, so the other columns stay where they are.
constexpr std::int16_t LEVEL_COLUMN = 21;
constexpr std::int16_t SCORE_COLUMN = 23;
constexpr std::int16_t LEVEL_REST_COLUMN = 28;
// The highest level, 32766, has four digits after its first.
constexpr std::int16_t LEVEL_REST_DIGITS = 4;

HighScoreEntry& entryAt(std::int16_t i) {
  return HighScoreTable[static_cast<std::size_t>(i)];
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The rest of a level after column 21, only in the form that writeTable gives
// it: one to four digits from column 28 to the end of the line, after a first
// digit other than 0. Any other tail is ignored, as the columns' rule ignores
// everything after the score, and is never written back.
Text levelRestOfLine(const Text& line) {
  const Text first = subText(line, LEVEL_COLUMN, 1);
  const Text rest = subText(line, LEVEL_REST_COLUMN, textLength(line));
  const bool written = textLength(first) == 1 && isDigit(first[0]) && first[0] != '0' &&
                       textLength(rest) >= 1 && textLength(rest) <= LEVEL_REST_DIGITS &&
                       std::all_of(rest.begin(), rest.end(), isDigit);
  return written ? rest : Text();
}

Text levelRest(const Text& level) {
  return subText(level, 2, textLength(level));
}

std::int16_t qualifyingPlace() {
  std::int16_t place = -1;
  for (std::int16_t i = TABLE_ENTRIES - 1; i >= 0; --i) {
    if (GameState.score > numberValue(entryAt(i).score)) place = i;
  }
  return place;
}

// An entry's line of the file, without its line end.
Text tableLine(const HighScoreEntry& entry) {
  return joinText(
      joinText(joinText(entry.name, leftText(entry.level, 1)), joinText(" ", entry.score)),
      levelRest(entry.level));
}

void writeTable() {
  openForWriting(HIGH_SCORE_FILE);
  for (std::int16_t i = 0; i < TABLE_ENTRIES; ++i) {
    writeText(tableLine(entryAt(i)));
    endLine();
  }
  closeFile();
}

void tellTable(std::int16_t place) {
  std::vector<Text> rows;
  for (std::int16_t i = 0; i < TABLE_ENTRIES; ++i) rows.push_back(tableLine(entryAt(i)));
  tellTableEntered(rows, place);
}

void blankPromptRows() {
  setTextCursor(19, 13);
  printItems({Text(24, ' ')}, true);
  setTextCursor(20, 13);
  printItems({Text(27, ' ')}, true);
}

}  // namespace

void loadHighScores() {
  openForReading(HIGH_SCORE_FILE);
  for (std::int16_t i = 0; i < TABLE_ENTRIES; ++i) {
    const Text line = readLine();
    HighScoreEntry& entry = entryAt(i);
    entry.name = subText(line, 1, NAME_WIDTH);
    entry.level = joinText(subText(line, LEVEL_COLUMN, 1), levelRestOfLine(line));
    entry.score = subText(line, SCORE_COLUMN, SCORE_WIDTH);
  }
  closeFile();
}

void enterHighScore() {
  const std::int16_t place = qualifyingPlace();
  if (place != -1) {
    Text scoreText = trimLeadingBlanks(numberText(GameState.score));
    for (std::int16_t j = TABLE_ENTRIES - 1; j > place; --j) {
      entryAt(j) = entryAt(static_cast<std::int16_t>(j - 1));
    }
    setTextCursor(19, 13);
    printItems({Text("High Score - ENTER NAME!")}, true);
    setTextCursor(20, 13);
    Text typed = inputLine();
    if (textLength(typed) > NAME_WIDTH) typed = leftText(typed, NAME_WIDTH);
    while (textLength(typed) < NAME_WIDTH) typed = joinText(typed, " ");
    while (textLength(scoreText) < SCORE_WIDTH) scoreText = joinText("0", scoreText);
    HighScoreEntry& entry = entryAt(place);
    entry.name = typed;
    entry.level = trimLeadingBlanks(numberText(wrapAdd(GameState.colourCount, -1)));
    entry.score = scoreText;
    writeTable();
    tellTable(place);
  }
  blankPromptRows();
}

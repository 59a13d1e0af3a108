// loadHighScores over any "hi.dat": ten lines give the table by its columns
// (name 1 ... 20, level 21 and at most four digits from column 28 to the end of
// the line, after a first digit 1 ... 9; score 23 ... 27);
// fewer lines are "Input past end of file".
#include <string>

#include "fuzz_support.h"
#include "scores/highscores.h"
#include "text_lines.h"

namespace {

std::string columns(const std::string& line, std::size_t first, std::size_t count) {
  return first - 1 < line.size() ? line.substr(first - 1, count) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enterScratchDirectory();
  const std::string_view file = fuzz::bytesOf(data, size);
  fuzz::writeFile("hi.dat", file);
  const std::vector<std::string> lines = fuzz::textLines(file);
  std::string message;
  try {
    loadHighScores();
  } catch (const RuntimeError& error) {
    message = error.message;
  }
  if (lines.size() < HighScoreTable.size()) {
    fuzz::require(message == "Input past end of file", "a short table is Input past end of file");
    return 0;
  }
  fuzz::require(message.empty(), "ten lines make a table");
  for (std::size_t i = 0; i < HighScoreTable.size(); ++i) {
    const std::string& line = lines[i];
    const HighScoreEntry& entry = HighScoreTable[i];
    fuzz::require(entry.name == columns(line, 1, NAME_WIDTH), "the name is columns 1 ... 20");
    fuzz::require(entry.score == columns(line, 23, SCORE_WIDTH), "the score is columns 23 ... 27");
    fuzz::require(entry.level.substr(0, 1) == columns(line, 21, 1), "the level is column 21");
    const std::string rest = entry.level.substr(std::min<std::size_t>(1, entry.level.size()));
    fuzz::require(rest.find_first_not_of("0123456789") == std::string::npos,
                  "the rest of a level is digits");
    fuzz::require(columns(line, 28, rest.size()) == rest,
                  "the rest of a level comes from column 28 on");
    if (!rest.empty()) {
      fuzz::require(rest.size() <= 4 && line.size() == 27 + rest.size(),
                    "the rest of a level is at most four digits that end the line");
      fuzz::require(entry.level[0] >= '1' && entry.level[0] <= '9',
                    "a level with a rest starts with a digit 1 ... 9");
    }
  }
  return 0;
}

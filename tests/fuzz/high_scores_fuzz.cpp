// loadHighScores over any "hi.dat": ten lines give the table by its columns
// (name 1 ... 20, level 21 and at most four digits from column 28 to the end of
// the line, after a first digit 1 ... 9; score 23 ... 27);
// fewer lines are "Input past end of file".
#include <string>

#include "runtime/errors.h"
#include "scores/highscores.h"
#include "support/fuzz_support.h"
#include "support/text_lines.h"

namespace {

std::string columns(const std::string& line, std::size_t first, std::size_t count) {
  return first - 1 < line.size() ? line.substr(first - 1, count) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enterScratchDirectory();
  const std::string_view file = fuzz::bytesOf(data, size);
  writeFile("hi.dat", file);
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
    // The rest of a level: one to four digits from column 28 to the line's
    // end, after a first digit 1 ... 9, as the game writes it; any other tail
    // is ignored.
    const std::string first = columns(line, 21, 1);
    const std::string tail = line.size() > 27 ? line.substr(27) : std::string();
    const bool written = first.size() == 1 && first[0] >= '1' && first[0] <= '9' && !tail.empty() &&
                         tail.size() <= 4 &&
                         tail.find_first_not_of("0123456789") == std::string::npos;
    fuzz::require(entry.level == first + (written ? tail : std::string()),
                  "the level is column 21 and a written tail");
  }
  return 0;
}

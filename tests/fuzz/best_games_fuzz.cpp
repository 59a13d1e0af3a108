// The recordings beside hi.dat after the table changed, during a game of this
// program, from one text to another (the input: the two, split at the first
// NUL byte): a line put in before the old ones that follow it moves the ones
// below it down, the last one out, and its entry gets the game's recording if
// the game was this program's (its own table holds the names), else none; any
// other change leaves none. Nothing but hi.dat, its hi.dat.N.kmr, each a
// regular file, and the journal of their moves is left.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/best_games.h"
#include "scores/highscores.h"
#include "support/fuzz_support.h"
#include "support/game_records.h"
#include "support/watched_game.h"

namespace {

namespace fs = std::filesystem;

constexpr int ENTRIES = 10;

std::string oldRecording(int entry) {
  return "the recording of entry " + std::to_string(entry) + "\n";
}

// The lines of a table as the recordings follow them: split at LF only.
std::vector<std::string> entriesOf(const std::string& table) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < table.size()) {
    const std::size_t end = table.find('\n', at);
    lines.push_back(table.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enterScratchDirectory();
  const std::string input(fuzz::bytesOf(data, size));
  const std::size_t split = input.find('\0');
  if (split == std::string::npos) return 0;
  const std::string before = input.substr(0, split), after = input.substr(split + 1);
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  writeFile("hi.dat", before);
  for (int entry = 1; entry <= ENTRIES; ++entry)
    writeFile(bestGameFile(entry), oldRecording(entry));

  // This program's game made the table `after`: its own table holds its names.
  resetGameSideRecords();
  const std::vector<std::string> afterLines = entriesOf(after), beforeLines = entriesOf(before);
  for (std::size_t i = 0; i < HighScoreTable.size() && i < afterLines.size(); ++i) {
    HighScoreTable[i].name = afterLines[i].substr(0, NAME_WIDTH);
  }
  playWatchedGame([&] { writeFile("hi.dat", after); });

  bool own = before != after && afterLines.size() == HighScoreTable.size();
  for (std::size_t i = 0; own && i < afterLines.size(); ++i) {
    own = afterLines[i].compare(0, NAME_WIDTH, HighScoreTable[i].name) == 0;
  }
  // Where a line was put in, if one was.
  std::size_t put = 0;
  while (put < afterLines.size() && put < beforeLines.size() && afterLines[put] == beforeLines[put])
    ++put;
  bool inserted = put < afterLines.size();
  for (std::size_t i = put + 1; inserted && i < afterLines.size(); ++i) {
    inserted = i - 1 < beforeLines.size() && afterLines[i] == beforeLines[i - 1];
  }
  for (int entry = 1; entry <= ENTRIES; ++entry) {
    const auto index = static_cast<std::size_t>(entry - 1);
    const std::string file = readFile(bestGameFile(entry));
    const bool there = fs::exists(fs::symlink_status(bestGameFile(entry)));
    if (before == after) {
      fuzz::require(file == oldRecording(entry), "no change moves nothing");
    } else if (!inserted || index >= afterLines.size()) {
      fuzz::require(!there, "an entry that is not an old one moved has no recording");
    } else if (index < put) {
      fuzz::require(file == oldRecording(entry), "an entry above the new one keeps its own");
    } else if (index == put) {
      fuzz::require(
          own ? file.compare(0, platform::replay::MAGIC.size(), platform::replay::MAGIC) == 0
              : !there,
          "the new entry has the game's recording if the game was ours, else none");
    } else {
      fuzz::require(file == oldRecording(entry - 1), "an entry below it has the one above's");
    }
    fuzz::require(!there || fs::is_regular_file(fs::symlink_status(bestGameFile(entry))),
                  "each recording is a regular file");
  }
  std::set<std::string> allowed{"hi.dat", "hi.dat.moves"};
  for (int entry = 1; entry <= ENTRIES; ++entry) allowed.insert(bestGameFile(entry));
  for (const auto& entry : fs::directory_iterator(".")) {
    fuzz::require(allowed.count(entry.path().filename().string()) == 1,
                  "nothing but the table and its recordings is left");
  }
  return 0;
}

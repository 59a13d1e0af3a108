#include "app/best_games.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/options.h"
#include "game/board.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* TABLE_FILE = "hi.dat";

std::string readTable() {
  std::ifstream in(TABLE_FILE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> linesOf(const std::string& table) {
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

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

}  // namespace

std::string bestGameFile(int entry) {
  return std::string(TABLE_FILE) + "." + std::to_string(entry) + ".kmr";
}

BestGames::BestGames(platform::replay::RecordingHost& recorder) : recorder_(recorder) {
  if (stat(TABLE_FILE, &seen_) == 0) table_ = readTable();
}

void BestGames::poll() {
  const bool playing = GameState.playing == 1;
  if (playing && !playing_) gameStart_ = recorder_.polls();
  playing_ = playing;
  struct stat now {};
  if (stat(TABLE_FILE, &now) != 0 || sameFile(now, seen_)) return;
  seen_ = now;
  const std::string table = readTable();
  if (table != table_) tableChanged(table);
  table_ = table;
}

// A new entry is a line put in before the old ones that follow it; any other
// change leaves no recording that can be told apart, and all go.
void BestGames::tableChanged(const std::string& table) {
  const std::vector<std::string> before = linesOf(table_), after = linesOf(table);
  std::size_t entry = 0;
  while (entry < after.size() && entry < before.size() && after[entry] == before[entry]) ++entry;
  bool inserted = entry < after.size();
  for (std::size_t i = entry + 1; inserted && i < after.size(); ++i) {
    inserted = i - 1 < before.size() && after[i] == before[i - 1];
  }
  std::error_code ignored;
  for (int n = TABLE_ENTRIES; n >= 1; --n) {
    const auto index = static_cast<std::size_t>(n - 1);
    if (!inserted || index >= after.size()) {
      fs::remove(bestGameFile(n), ignored);
    } else if (index > entry) {
      fs::remove(bestGameFile(n), ignored);
      fs::rename(bestGameFile(n - 1), bestGameFile(n), ignored);
    }
  }
  if (!inserted || entry >= static_cast<std::size_t>(TABLE_ENTRIES)) return;
  const std::string file = bestGameFile(static_cast<int>(entry) + 1);
  const std::string part = file + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << recorder_.snapshot(gameStart_);
    if (!out.flush()) {
      fs::remove(part, ignored);
      return;
    }
  }
  fs::rename(part, file, ignored);
}

#include "app/best_games.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "app/options.h"
#include "game/board.h"
#include "platform/replay/recording_format.h"
#include "runtime/rewrite.h"
#include "scores/highscores.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* TABLE_FILE = "hi.dat";

// The table as the game reads it: a regular file only, so that nothing here
// waits on a FIFO; "" for anything else.
std::string readTable() {
  std::string table;
  const int in = open(TABLE_FILE, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat status {};
  if (in >= 0 && fstat(in, &status) == 0 && S_ISREG(status.st_mode)) {
    char buffer[4096];
    for (ssize_t count; (count = read(in, buffer, sizeof buffer)) > 0;)
      table.append(buffer, static_cast<std::size_t>(count));
  }
  if (in >= 0) close(in);
  return table;
}

// Writes a file beside the table as the table itself is written: a file of
// its own, made new (whatever had the name goes first, a link or a FIFO only
// by its name), on disk before it is renamed to `name`.
bool writeBeside(const std::string& name, const std::string& bytes) {
  const std::string part = name + ".part";
  unlink(part.c_str());
  const int out = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return false;
  bool written = writeAll(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) &&
                 fsync(out) == 0;
  written = close(out) == 0 && written;
  if (written && rename(part.c_str(), name.c_str()) == 0) return true;
  unlink(part.c_str());
  return false;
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

// Whether the table holds the names that this program's game has in its own
// table: a change made by another program does not.
bool ownTable(const std::string& table) {
  const std::vector<std::string> lines = linesOf(table);
  if (lines.size() != HighScoreTable.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, NAME_WIDTH, HighScoreTable[i].name) != 0) return false;
  }
  return true;
}

void BestGames::poll() {
  const bool playing = GameState.playing == 1;
  if (playing && !playing_) {
    gameStart_ = recorder_.polls();
    gamePlayed_ = true;
  }
  playing_ = playing;
  struct stat now {};
  if (stat(TABLE_FILE, &now) != 0 || sameFile(now, seen_)) return;
  seen_ = now;
  const std::string table = readTable();
  // Only a game of this program's own moves the recordings: another program
  // in the same directory moves them for the change it made.
  if (table != table_ && gamePlayed_ && ownTable(table)) {
    tableChanged(table);
    gamePlayed_ = false;
  }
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
  // A recording too large to be replayed is not kept.
  const std::string recording = recorder_.snapshot(gameStart_);
  if (recording.size() <= platform::replay::MAX_RECORDING_BYTES) {
    writeBeside(bestGameFile(static_cast<int>(entry) + 1), recording);
  }
}

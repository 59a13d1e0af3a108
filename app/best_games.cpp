#include "app/best_games.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/replay/recording_format.h"
#include "record/board.h"
#include "runtime/rewrite.h"
#include "scores/highscores.h"
#include "scores/table_change.h"

namespace {

// What the recordings are arranged for while a program moves them: a program
// killed half way leaves it, and the next one finishes the move.
const std::string JOURNAL_FILE = std::string(HIGH_SCORE_FILE) + ".moves";

// The contents of a regular file, without a wait on anything else; none when
// there is no regular file of that name.
std::optional<std::string> readRegular(const char* name, int flags = 0) {
  const int in = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
  if (in < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat status {};
  if (fstat(in, &status) == 0 && S_ISREG(status.st_mode)) {
    bytes.emplace();
    char buffer[4096];
    for (ssize_t count; (count = read(in, buffer, sizeof buffer)) > 0;)
      bytes->append(buffer, static_cast<std::size_t>(count));
  }
  close(in);
  return bytes;
}

// The table as the game reads it: "" for anything but a regular file.
std::string readTable() {
  return readRegular(HIGH_SCORE_FILE).value_or("");
}

// Makes `name` a new file of its own with these bytes, on disk: whatever had
// the name goes first, a link or a FIFO only by its name.
bool writeNew(const std::string& name, const std::string& bytes) {
  unlink(name.c_str());
  const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return false;
  bool written = writeAll(out, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) &&
                 fsync(out) == 0;
  written = close(out) == 0 && written;
  if (!written) unlink(name.c_str());
  return written;
}

// Replaces `name` with a file of these bytes in one step: a new file first,
// then its rename.
bool replaceWith(const std::string& name, const std::string& bytes) {
  const std::string part = name + ".part";
  if (writeNew(part, bytes) && rename(part.c_str(), name.c_str()) == 0) return true;
  unlink(part.c_str());
  return false;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The entry (from 1) of the line put in before the old ones that follow it,
// or 0 when the change is any other: then no recording can be told apart.
int entryPutIn(const std::string& before, const std::string& after) {
  const TableChange change = tableChange(before, after);
  return change.inserted ? static_cast<int>(*change.inserted) + 1 : 0;
}

std::string movingFile(int entry) {
  return bestGameFile(entry) + ".moving";
}
std::string newFile(int entry) {
  return bestGameFile(entry) + ".part";
}

// A move of the recordings to the table `table`, with the new line at
// `entry` (0: all go). Its two steps each take every file once and can be
// run again from their start: first every recording that stays below the new
// line aside (the others go), then each into its place and the new one (if it
// was made) into its own.
struct Move {
  enum Step : char { ARRANGED = 'A', ASIDE = 'S', INTO_PLACE = 'P' } step = ARRANGED;
  int entry = 0;
  std::string table;
};

std::string journalText(const Move& move) {
  return std::string(1, move.step) + " " + std::to_string(move.entry) + "\n" + move.table;
}

std::optional<Move> readJournal() {
  const auto text = readRegular(JOURNAL_FILE.c_str(), O_NOFOLLOW);
  if (!text || text->size() < 4 || (*text)[1] != ' ') return std::nullopt;
  const std::size_t end = text->find('\n');
  if (end == std::string::npos) return std::nullopt;
  Move move;
  move.step = static_cast<Move::Step>((*text)[0]);
  if (move.step != Move::ARRANGED && move.step != Move::ASIDE && move.step != Move::INTO_PLACE) {
    return std::nullopt;
  }
  move.entry = std::atoi(text->substr(2, end - 2).c_str());
  if (move.entry < 0 || move.entry > TABLE_ENTRIES + 1) return std::nullopt;
  move.table = text->substr(end + 1);
  return move;
}

// Runs the rest of the move from its step; the recordings are then arranged
// for its table, and the journal says so.
void finish(Move move) {
  const auto entries = static_cast<int>(tableLines(move.table).size());
  if (move.step == Move::ASIDE) {
    for (int n = TABLE_ENTRIES; n >= 1; --n) {
      const bool stays = move.entry > 0 && n <= entries && (n < move.entry || n + 1 <= entries);
      if (!stays || move.entry == 0) {
        unlink(bestGameFile(n).c_str());
      } else if (n >= move.entry) {
        rename(bestGameFile(n).c_str(), movingFile(n).c_str());
      }
    }
    move.step = Move::INTO_PLACE;
    replaceWith(JOURNAL_FILE, journalText(move));
  }
  if (move.step == Move::INTO_PLACE) {
    for (int n = TABLE_ENTRIES - 1; move.entry > 0 && n >= move.entry; --n) {
      rename(movingFile(n).c_str(), bestGameFile(n + 1).c_str());
    }
    if (move.entry > 0 && move.entry <= TABLE_ENTRIES) {
      rename(newFile(move.entry).c_str(), bestGameFile(move.entry).c_str());
    }
  }
  // What a move killed before its journal left: files of no entry.
  for (int n = 1; n <= TABLE_ENTRIES; ++n) {
    unlink(movingFile(n).c_str());
    unlink(newFile(n).c_str());
  }
  replaceWith(JOURNAL_FILE, journalText({Move::ARRANGED, 0, move.table}));
}

// Moves the recordings from the table they are arranged for (the journal's,
// else `from`) to `table`, with a new recording of the game that put its line
// in when `withNew`; a move that a killed program left is finished first.
void follow(const std::string& from, const std::string& table, bool withNew) {
  const auto journal = readJournal();
  if (journal && journal->step != Move::ARRANGED) finish(*journal);
  const std::string arranged = journal ? journal->table : from;
  const int entry = entryPutIn(arranged, table);
  if (!withNew && entry > 0 && entry <= TABLE_ENTRIES) unlink(newFile(entry).c_str());
  if (arranged == table) {
    if (!journal) replaceWith(JOURNAL_FILE, journalText({Move::ARRANGED, 0, table}));
    return;
  }
  const Move move{Move::ASIDE, entry, table};
  replaceWith(JOURNAL_FILE, journalText(move));
  finish(move);
}

// The lock of the one program that moves the recordings of a directory: on
// the directory itself, so that no file is left for it. -1 when another holds it.
int takeLock() {
  const int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0 && flock(directory, LOCK_EX | LOCK_NB) == 0) return directory;
  if (directory >= 0) close(directory);
  return -1;
}

}  // namespace

std::string bestGameFile(int entry) {
  return std::string(HIGH_SCORE_FILE) + "." + std::to_string(entry) + ".kmr";
}

void settleBestGames() {
  const int lock = takeLock();
  if (lock < 0) return;
  const std::string table = readTable();
  follow(table, table, false);
  close(lock);
}

BestGames::BestGames(platform::replay::RecordingHost& recorder) : recorder_(recorder) {
  settleBestGames();
  if (stat(HIGH_SCORE_FILE, &seen_) == 0) table_ = readTable();
}

BestGames::~BestGames() {
  release();
}

// Only one program at a time moves the recordings of a directory: the one
// whose game started first, or whose table changed while none did. It
// follows every change of the table, another program's too.
bool BestGames::lead() {
  if (lock_ >= 0) return true;
  lock_ = takeLock();
  if (lock_ < 0) return false;
  if (const auto journal = readJournal(); journal && journal->step != Move::ARRANGED) {
    finish(*journal);
  }
  return true;
}

void BestGames::release() {
  if (lock_ < 0) return;
  close(lock_);
  lock_ = -1;
}

void BestGames::poll() {
  const bool playing = GameState.playing == 1;
  if (playing && !playing_) {
    gameStart_ = recorder_.polls();
    gamePlayed_ = true;
    if (lead()) follow(table_, table_, false);
  }
  const bool ended = playing_ && !playing;
  playing_ = playing;
  struct stat now {};
  if (stat(HIGH_SCORE_FILE, &now) == 0 && !sameFile(now, seen_)) {
    seen_ = now;
    const std::string table = readTable();
    if (table != table_ && lead()) {
      const bool own = gamePlayed_ && holdsOurNames(table);
      if (own) gamePlayed_ = false;
      keepRecording(table, own);
      follow(table_, table, own);
    }
    table_ = table;
  }
  if (ended) release();
}

// The recording of this program's game, ready for its entry's move.
void BestGames::keepRecording(const std::string& table, bool own) {
  const auto journal = readJournal();
  const int entry = entryPutIn(journal ? journal->table : table_, table);
  if (!own || entry == 0 || entry > TABLE_ENTRIES) return;
  // A recording too large to be replayed is not kept.
  const std::string recording = recorder_.snapshot(gameStart_);
  if (recording.size() <= platform::replay::MAX_RECORDING_BYTES) {
    writeNew(newFile(entry), recording);
  }
}

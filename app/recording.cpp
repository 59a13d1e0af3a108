#include "app/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/best_games.h"
#include "app/program.h"
#include "app/run.h"
#include "platform/headless/virtual_host.h"
#include "platform/replay/recording_host.h"
#include "platform/replay/replay_host.h"
#include "platform/stop_signals.h"
#include "runtime/rewrite.h"
#include "runtime/screen.h"
#include "scores/table_change.h"

namespace {

namespace fs = std::filesystem;
using platform::replay::DataFile;

const std::vector<std::string> RECORDED_FILES(DATA_FILES.begin(), DATA_FILES.end());
// The data file that the program writes.
const std::vector<std::string> FILES_LEFT{HIGH_SCORE_FILE};

// Whether `path` is, or would become, one of the game's data files where it
// plays (the current directory): by its name, or as the same file.
bool isDataFile(const std::string& path) {
  std::error_code failed;
  const fs::path target = fs::weakly_canonical(path, failed);
  struct stat given {};
  const bool exists = stat(path.c_str(), &given) == 0;
  for (const char* name : DATA_FILES) {
    struct stat data {};
    if (exists && stat(name, &data) == 0 && data.st_dev == given.st_dev &&
        data.st_ino == given.st_ino) {
      return true;
    }
    if (!failed && fs::weakly_canonical(fs::absolute(name), failed) == target) return true;
  }
  return false;
}

// Whether the recording names only the game's own data files, each once: the
// names say which file a replay writes, so anything else (a path, another
// file) is refused before anything is written.
platform::Result<void> namesOnlyDataFiles(const platform::replay::Recording& recording) {
  std::vector<std::vector<DataFile>> lists{recording.header.files};
  if (recording.end) lists.push_back(recording.end->files);
  for (const auto& files : lists) {
    std::vector<std::string> seen;
    for (const DataFile& file : files) {
      const bool known =
          std::find(DATA_FILES.begin(), DATA_FILES.end(), file.name) != DATA_FILES.end();
      if (!known || std::find(seen.begin(), seen.end(), file.name) != seen.end()) {
        return platform::failureOf("names a data file '" + file.name +
                                   "', which is not one of the game's");
      }
      seen.push_back(file.name);
    }
  }
  return {};
}

// A directory of the replay's own, holding the data files as the recorded run
// found them; the replay runs in it, and it goes with everything in it.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::vector<DataFile>& files) {
    std::string pattern = (fs::temp_directory_path() / "kelmoran-replay-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      made_ = platform::systemFailure(errno);
      return;
    }
    path_ = pattern;
    const int directory = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const DataFile& file : files) {
      if (!file.bytes || !made_) continue;
      // Only a file of its own, made here: never through a name that leads elsewhere.
      const int out = openat(directory, file.name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (out < 0) {
        made_ = platform::systemFailure(errno);
        continue;
      }
      made_ = writeAll(out, reinterpret_cast<const std::uint8_t*>(file.bytes->data()),
                       file.bytes->size());
      if (close(out) != 0 && made_) made_ = platform::systemFailure(errno);
    }
    if (directory >= 0) close(directory);
    home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made_ && (directory < 0 || home_ < 0 || chdir(path_.c_str()) != 0))
      made_ = platform::systemFailure(errno);
  }
  ~ScratchDirectory() {
    if (home_ >= 0) {
      if (fchdir(home_) != 0) std::perror("kelmoran: cannot return to the starting directory");
      close(home_);
    }
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // Whether it was made and entered, or why not.
  const platform::Result<void>& made() const { return made_; }

 private:
  fs::path path_;
  int home_ = -1;
  platform::Result<void> made_;
};

// A recording as it is on disk: a regular file of at most the size a
// recording may have. Anything else (a FIFO, a device, /dev/zero) is refused
// without a wait.
platform::Result<std::string> readRecordingFile(const std::string& path) {
  const int in = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return platform::systemFailure(errno);
  struct stat status {};
  platform::Result<std::string> read = std::string();
  if (fstat(in, &status) != 0) {
    read = platform::systemFailure(errno);
  } else if (!S_ISREG(status.st_mode)) {
    read = platform::failureOf("not a regular file");
  } else if (static_cast<std::uintmax_t>(status.st_size) > platform::replay::MAX_RECORDING_BYTES) {
    read = platform::failureOf(platform::replay::largerThanARecording());
  } else {
    std::string bytes;
    char buffer[65536];
    ssize_t count = 0;
    while (bytes.size() <= platform::replay::MAX_RECORDING_BYTES &&
           ((count = ::read(in, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))) {
      if (count > 0) bytes.append(buffer, static_cast<std::size_t>(count));
    }
    if (count < 0) {
      read = platform::systemFailure(errno);
    } else if (bytes.size() > platform::replay::MAX_RECORDING_BYTES) {
      read = platform::failureOf(platform::replay::largerThanARecording());
    } else {
      read = std::move(bytes);
    }
  }
  close(in);
  return read;
}

// The text with every byte that is not printable ASCII as \xNN, so that the
// bytes of a file never reach the terminal as they are.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out;
}

}  // namespace

int runRecorded(platform::Host& host, const Options& options, bool bestGames,
                const platform::Comforts& comforts) {
  const auto refuse = [&](const char* why) {
    std::cerr << "kelmoran: cannot record in '" << options.record << "': " << why << '\n';
    return 1;
  };
  const auto complain = [&](const platform::Failure& failure, const char* then = "") {
    std::cerr << "kelmoran: cannot write the recording '" << options.record
              << "': " << failure.message << then << '\n';
    return 1;
  };
  int fd = -1;
  if (!options.record.empty()) {
    if (isDataFile(options.record)) return refuse("it is one of the game's data files");
    const int replace = options.force ? O_TRUNC : O_EXCL;
    fd = open(options.record.c_str(), O_WRONLY | O_CREAT | replace | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) return refuse("the file exists (--force replaces it)");
    if (fd < 0) return complain(platform::systemFailure(errno));
  }
  platform::replay::RecordingHost recorder(
      host,
      {KELMORAN_VERSION, host.refreshHz(), platform::replay::readDataFiles(RECORDED_FILES),
       comforts},
      FILES_LEFT, fd);
  // A recording that cannot be written stops there; the game goes on to its
  // end, and its score is kept.
  bool stopped = false;
  const auto tellStop = [&](const char* then) {
    if (stopped || recorder.written()) return;
    stopped = true;
    complain(recorder.written().failure(), then);
  };
  std::optional<BestGames> games;
  if (bestGames) games.emplace(recorder);
  recorder.onPoll([&] {
    if (games) games->poll();
    tellStop("; the game goes on unrecorded");
  });
  const int status = runOn(recorder);
  recorder.finish();
  tellStop("");
  if (fd >= 0 && close(fd) != 0 && !stopped) return complain(platform::systemFailure(errno));
  return stopped ? 1 : status;
}

int runReplay(const Options& options, OpenWindow openWindow, const WatchAgain& watchAgain) {
  bool again = false;
  const std::string path =
      options.replayEntry != 0 ? bestGameFile(options.replayEntry) : options.replay;
  const auto complain = [&](const std::string& message) {
    std::cerr << "kelmoran: " << path << ": " << printable(message) << '\n';
    return 1;
  };
  // A move of the table's recordings that a kill cut short is finished first.
  if (options.replayEntry != 0) settleBestGames();
  if (options.replayEntry != 0 && !fs::exists(fs::symlink_status(path))) {
    std::cerr << "kelmoran: entry " << options.replayEntry << " of the table has no recording\n";
    return 1;
  }
  const auto bytes = readRecordingFile(path);
  if (!bytes) {
    std::cerr << "kelmoran: cannot read the recording '" << path << "': " << bytes.failure().message
              << '\n';
    return 1;
  }
  const auto recording = platform::replay::readRecording(*bytes, KELMORAN_VERSION);
  if (!recording) return complain(recording.failure().message);
  if (const auto names = namesOnlyDataFiles(*recording); !names) {
    return complain(names.failure().message);
  }
  if (options.headless) platform::catchStopSignals();
  platform::Result<void> verdict;
  platform::VirtualHost virtualHost;
  {
    const ScratchDirectory scratch(recording->header.files);
    if (!scratch.made()) {
      std::cerr << "kelmoran: cannot make a directory for the replay: "
                << scratch.made().failure().message << '\n';
      return 1;
    }
    std::unique_ptr<platform::Host> window;
    if (!options.headless) {
      window = openWindow();
      if (!window) return 1;
    }
    platform::Host& inner = window ? *window : virtualHost;
    platform::replay::ReplayHost replay(inner, *recording, !options.headless);
    runOn(replay);
    verdict = replay.verdict(platform::replay::readDataFiles(FILES_LEFT));
    if (replay.endedByViewer()) return 0;
    again = replay.watchAgain();
  }
  if (options.headless) {
    std::cout << virtualHost.output();
    std::printf("%016" PRIx64 "\n", platform::replay::frameHash64(Screen.data()));
    std::fflush(stdout);
  }
  if (!verdict) return complain(verdict.failure().message);
  // The program's state is its own from start to end: another showing is
  // another run of it.
  if (again && watchAgain) return watchAgain();
  return 0;
}

namespace {

// The file's bytes among `files`, empty when it is not there.
std::string bytesOf(const std::vector<DataFile>& files, const std::string& name) {
  for (const DataFile& file : files) {
    if (file.name == name && file.bytes) return *file.bytes;
  }
  return {};
}

}  // namespace

platform::Result<ReplayedEntry> replayNewEntry(std::string_view bytes) {
  const auto recording = platform::replay::readRecording(bytes, KELMORAN_VERSION);
  if (!recording) return recording.failure();
  if (const auto names = namesOnlyDataFiles(*recording); !names) return names.failure();
  const std::string before = bytesOf(recording->header.files, HIGH_SCORE_FILE);
  std::string after;
  {
    const ScratchDirectory scratch(recording->header.files);
    if (!scratch.made())
      return during("cannot make a directory for the replay", scratch.made().failure());
    platform::VirtualHost virtualHost;
    platform::replay::ReplayHost replay(virtualHost, *recording, false);
    runOn(replay);
    const std::vector<DataFile> left = platform::replay::readDataFiles(FILES_LEFT);
    if (auto verdict = replay.verdict(left); !verdict) return verdict.failure();
    after = bytesOf(left, HIGH_SCORE_FILE);
  }
  // The game's entry is the one line put in before the old ones, which each
  // moved down a line; a table changed any other way holds no entry of a game.
  const TableChange change = tableChange(before, after);
  const auto noEntry = platform::failureOf("the recorded game makes no new entry in the table");
  if (!change.inserted) return noEntry;
  const auto entry = tableLine(tableLines(after)[*change.inserted]);
  if (!entry || entry->score == 0) return noEntry;
  return ReplayedEntry{entry->name, entry->score, entry->level, recording->header.programVersion};
}

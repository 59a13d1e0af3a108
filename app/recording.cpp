#include "app/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/best_games.h"
#include "platform/headless/virtual_host.h"
#include "platform/replay/recording_host.h"
#include "platform/replay/replay_host.h"
#include "runtime/screen.h"

namespace {

namespace fs = std::filesystem;
using platform::replay::DataFile;

const std::vector<std::string> DATA_FILES{"klmoran.bin", "hi.dat"};
// The data file that the program writes.
const std::vector<std::string> FILES_LEFT{"hi.dat"};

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
    for (const DataFile& file : files) {
      if (!file.bytes) continue;
      std::FILE* out = std::fopen((path_ / file.name).c_str(), "wb");
      if (out == nullptr ||
          std::fwrite(file.bytes->data(), 1, file.bytes->size(), out) != file.bytes->size()) {
        made_ = platform::systemFailure(errno);
      }
      if (out != nullptr && std::fclose(out) != 0 && made_) made_ = platform::systemFailure(errno);
    }
    home_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made_ && (home_ < 0 || chdir(path_.c_str()) != 0)) made_ = platform::systemFailure(errno);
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

platform::Result<std::string> readWhole(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return platform::systemFailure(errno);
  std::string bytes;
  char buffer[65536];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    bytes.append(buffer, count);
  const platform::Result<std::string> read =
      std::ferror(in) != 0 ? platform::Result<std::string>(platform::systemFailure(errno))
                           : std::move(bytes);
  std::fclose(in);
  return read;
}

}  // namespace

int runRecorded(platform::Host& host, const Options& options, RunOn run, bool bestGames) {
  const auto complain = [&](const platform::Failure& failure) {
    std::cerr << "kelmoran: cannot write the recording '" << options.record
              << "': " << failure.message << '\n';
    return 1;
  };
  int fd = -1;
  if (!options.record.empty()) {
    fd = open(options.record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return complain(platform::systemFailure(errno));
  }
  platform::replay::RecordingHost recorder(
      host, {KELMORAN_VERSION, host.refreshHz(), platform::replay::readDataFiles(DATA_FILES)},
      FILES_LEFT, fd);
  std::optional<BestGames> games;
  if (bestGames) {
    games.emplace(recorder);
    recorder.onPoll([&games] { games->poll(); });
  }
  const int status = run(recorder);
  recorder.finish();
  if (!recorder.written()) {
    if (fd >= 0) close(fd);
    return complain(recorder.written().failure());
  }
  if (fd >= 0 && close(fd) != 0) return complain(platform::systemFailure(errno));
  return status;
}

int runReplay(const Options& options, RunOn run, OpenWindow openWindow) {
  const std::string path =
      options.replayEntry != 0 ? bestGameFile(options.replayEntry) : options.replay;
  if (options.replayEntry != 0 && !fs::exists(path)) {
    std::cerr << "kelmoran: entry " << options.replayEntry << " of the table has no recording\n";
    return 1;
  }
  const auto bytes = readWhole(path);
  if (!bytes) {
    std::cerr << "kelmoran: cannot read the recording '" << path << "': " << bytes.failure().message
              << '\n';
    return 1;
  }
  const auto recording = platform::replay::readRecording(*bytes, KELMORAN_VERSION);
  if (!recording) {
    std::cerr << "kelmoran: " << path << ": " << recording.failure().message << '\n';
    return 1;
  }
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
    run(replay);
    verdict = replay.verdict(platform::replay::readDataFiles(FILES_LEFT));
    if (replay.endedByViewer()) return 0;
  }
  if (options.headless) {
    std::cout << virtualHost.output();
    std::printf("%016" PRIx64 "\n", platform::replay::frameHash64(Screen.data()));
    std::fflush(stdout);
  }
  if (!verdict) {
    std::cerr << "kelmoran: " << path << ": " << verdict.failure().message << '\n';
    return 1;
  }
  return 0;
}

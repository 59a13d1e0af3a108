#include "app/share_entry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "app/best_games.h"
#include "app/places.h"
#include "platform/replay/recording_format.h"
#include "runtime/rewrite.h"

namespace {

// The recording of the entry, or why there is none to send. A file larger
// than a recording is never read whole.
platform::Result<std::string> entryRecording(int entry) {
  const std::string name = bestGameFile(entry);
  std::ifstream file(name, std::ios::binary);
  if (!file) {
    return platform::failureOf("entry " + std::to_string(entry) + " has no recording (" + name +
                               ")");
  }
  std::string bytes(platform::replay::MAX_RECORDING_BYTES + 1, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (file.bad()) return platform::failureOf(name + ": cannot be read");
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  if (bytes.size() > platform::replay::MAX_RECORDING_BYTES) {
    return platform::failureOf(name + ": " + platform::replay::largerThanARecording());
  }
  return bytes;
}

// The bytes as standard input, read from their start: a file in memory,
// which the client reads as the bytes were when they were checked.
platform::Result<void> standardInputOf(const std::string& bytes) {
  const int file = memfd_create("kelmoran-recording", 0);
  if (file < 0) return platform::systemFailure(errno);
  auto written = writeAll(file, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (written && (lseek(file, 0, SEEK_SET) != 0 || dup2(file, STDIN_FILENO) < 0)) {
    written = platform::systemFailure(errno);
  }
  close(file);
  return written;
}

}  // namespace

int shareEntry(int entry, const HallAddress& hall) {
  settleBestGames();
  const auto recording = entryRecording(entry);
  if (!recording) {
    std::cerr << "kelmoran: " << recording.failure().message << '\n';
    return 1;
  }
  const std::string client = hallClient().string();
  if (const auto given = standardInputOf(*recording); !given) {
    std::cerr << "kelmoran: cannot hand the recording to the hall client: "
              << given.failure().message << '\n';
    return 1;
  }
  const std::string number = std::to_string(entry);
  const std::string url = hallUrl(hall);
  const char* const arguments[] = {client.c_str(), number.c_str(), url.c_str(), nullptr};
  execv(client.c_str(), const_cast<char* const*>(arguments));
  std::cerr << "kelmoran: cannot start the hall client '" << client << "': " << std::strerror(errno)
            << '\n';
  return 1;
}

#include "app/share_entry.h"

#include <httplib.h>

#include <fstream>
#include <iostream>

#include "app/best_games.h"
#include "platform/replay/recording_format.h"

namespace {

// A hall verifies the game by replaying it before it answers, and says when
// the verdict has not come within its wait (by default a minute): the
// answer is waited for longer than that.
constexpr time_t CONNECT_SECONDS = 5;
constexpr time_t ANSWER_SECONDS = 90;

// The reason a request got no answer, in words.
std::string unanswered(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "could not connect";
    case httplib::Error::ConnectionTimeout:
      return "no connection in time";
    case httplib::Error::Read:
      return "the connection broke before the answer came";
    case httplib::Error::Write:
      return "the connection broke while the recording was sent";
    case httplib::Error::SSLConnection:
      return "the secure connection failed";
    case httplib::Error::SSLServerVerification:
      return "its certificate could not be verified";
    default:
      return httplib::to_string(error);
  }
}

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

}  // namespace

int shareEntry(int entry, const HallAddress& hall) {
  settleBestGames();
  const auto recording = entryRecording(entry);
  if (!recording) {
    std::cerr << "kelmoran: " << recording.failure().message << '\n';
    return 1;
  }
  const std::string url = hallUrl(hall);
  httplib::Client client(url);
  client.set_connection_timeout(CONNECT_SECONDS);
  client.set_read_timeout(ANSWER_SECONDS);
  client.set_write_timeout(ANSWER_SECONDS);
  const auto answer =
      client.Post("/api/entries", recording->data(), recording->size(), "application/octet-stream");
  if (!answer) {
    std::cerr << "kelmoran: cannot reach the hall at " << url << ": " << unanswered(answer.error())
              << '\n';
    return 1;
  }
  const auto fields = flatJsonObject(answer->body);
  const auto field = [&](const char* key) {
    if (!fields) return std::string();
    const auto found = fields->find(key);
    return found != fields->end() ? terminalLine(found->second) : std::string();
  };
  if (answer->status == 201) {
    std::cout << "The hall at " << url << " has entered entry " << entry << " as number "
              << field("id") << ": \"" << field("name") << "\", " << field("score")
              << " points, level " << field("level") << ".\n";
    return 0;
  }
  const std::string reason = field("error");
  std::cerr << "kelmoran: the hall at " << url << " did not enter entry " << entry << " ("
            << answer->status << "): " << (reason.empty() ? "it gave no reason" : reason) << '\n';
  if (answer->status == 429 || answer->status == 503) {
    std::cerr << "The hall is busy or cannot store entries at the moment: send it again later.\n";
  }
  return 1;
}

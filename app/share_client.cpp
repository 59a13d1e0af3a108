// The hall client, kelmoran-share: a recording read from standard input sent
// to a hall of fame, which replays it and enters the game when the replay
// makes the entry; the hall's answer in a line or two. A program of its own,
// so that the game's process never loads an HTTP or TLS library:
// `kelmoran --share-entry N` finds the entry's recording and runs this as
// `kelmoran-share N URL`, the recording on its standard input.
#include <httplib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "app/hall_protocol.h"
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

// The whole of standard input, or why not: the game has checked the file,
// but no more than a recording is ever read.
platform::Result<std::string> standardInput() {
  std::string bytes(platform::replay::MAX_RECORDING_BYTES + 1, '\0');
  std::size_t size = 0;
  while (size < bytes.size()) {
    const ssize_t got = read(STDIN_FILENO, bytes.data() + size, bytes.size() - size);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return platform::during("cannot read the recording", platform::systemFailure(errno));
    }
    size += static_cast<std::size_t>(got);
  }
  if (size > platform::replay::MAX_RECORDING_BYTES) {
    return platform::failureOf("the recording on standard input is larger than a recording");
  }
  bytes.resize(size);
  return bytes;
}

// The entry's number from the command line, which only the messages name; 0
// for anything but a whole number from 1.
int entryNumber(std::string_view text) {
  int entry = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), entry);
  const bool whole = error == std::errc() && end == text.data() + text.size();
  return whole && entry >= 1 ? entry : 0;
}

// Sends the recording to the hall and prints its answer. The exit status: 0
// only when the hall has entered the game.
int share(int entry, const HallAddress& hall, const std::string& recording) {
  const std::string url = hallUrl(hall);
  httplib::Client client(url);
  client.set_connection_timeout(CONNECT_SECONDS);
  client.set_read_timeout(ANSWER_SECONDS);
  client.set_write_timeout(ANSWER_SECONDS);
  const auto answer =
      client.Post("/api/entries", recording.data(), recording.size(), "application/octet-stream");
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

}  // namespace

int main(int argc, char** argv) {
  const int entry = argc == 3 ? entryNumber(argv[1]) : 0;
  const auto hall = hallAddress(argc == 3 ? argv[2] : "");
  if (entry == 0 || !hall) {
    std::cerr << "usage: kelmoran-share ENTRY URL <RECORDING\n"
                 "(run by 'kelmoran --share-entry ENTRY [--hall URL]')\n";
    return 2;
  }
  const auto recording = standardInput();
  if (!recording) {
    std::cerr << "kelmoran: " << recording.failure().message << '\n';
    return 1;
  }
  return share(entry, *hall, *recording);
}

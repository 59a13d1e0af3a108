#include "hall/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "platform/replay/recording_format.h"

namespace hall {

namespace {

namespace fs = std::filesystem;

// The sanitizers' shadow memory takes terabytes of address space, so a
// sanitized build leaves a worker's address space unbounded; the other
// limits hold in every build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool ADDRESS_SPACE_LIMITED = false;
#elif defined(__has_feature)
constexpr bool ADDRESS_SPACE_LIMITED =
    !(__has_feature(address_sanitizer) || __has_feature(thread_sanitizer));
#else
constexpr bool ADDRESS_SPACE_LIMITED = true;
#endif

constexpr const char* RECORDING_NAME = "submission.kmr";
// A replay's folder: the prefix, the pid of the hall process, a unique end.
constexpr std::string_view FOLDER_PREFIX = "kelmoran-hall-";
// The most a worker may say: a name, three numbers and a line of reason.
constexpr std::size_t MAX_ANSWER_BYTES = 4096;

std::string hexOf(const std::string& bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += DIGITS[static_cast<unsigned char>(c) >> 4];
    hex += DIGITS[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::optional<std::string> bytesOfHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int high = digit(hex[i]), low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// The worker's answer: "entry", the name in hex, score, level, version; or
// "refused" and the reason; each on a line.
WorkerVerdict parseAnswer(const std::string& answer) {
  std::istringstream lines(answer);
  std::string kind;
  std::getline(lines, kind);
  WorkerVerdict verdict;
  if (kind == "refused") {
    verdict.finished = static_cast<bool>(std::getline(lines, verdict.error));
  } else if (kind == "entry") {
    std::string name, score, level, version;
    if (std::getline(lines, name) && std::getline(lines, score) && std::getline(lines, level) &&
        std::getline(lines, version)) {
      const auto bytes = bytesOfHex(name);
      try {
        if (bytes) {
          verdict.entry = ReplayedEntry{*bytes, std::stoi(score), std::stoi(level), version};
          verdict.finished = true;
        }
      } catch (const std::exception&) {
      }
    }
  }
  return verdict;
}

void limit(int resource, rlim_t value) {
  const rlimit bound{value, value};
  setrlimit(resource, &bound);
}

}  // namespace

WorkerVerdict verifyInWorker(const std::string& program, const std::string& recording,
                             const std::string& scratchRoot, const WorkerLimits& limits) {
  std::string pattern =
      (fs::path(scratchRoot) / (std::string(FOLDER_PREFIX) + std::to_string(getpid()) + "-XXXXXX"))
          .string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  const std::string scratch = pattern;
  const auto cleanUp = [&] {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  };
  const std::string input = scratch + "/" + RECORDING_NAME;
  {
    const int out = open(input.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = out >= 0 && write(out, recording.data(), recording.size()) ==
                                         static_cast<ssize_t>(recording.size());
    if (out >= 0) close(out);
    if (!written) {
      cleanUp();
      return {};
    }
  }
  // Everything the child needs is made before the fork: after it, in a
  // process of many threads, only the calls safe in a signal handler.
  const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  int answer[2] = {-1, -1};
  if (in < 0 || pipe2(answer, O_CLOEXEC) != 0) {
    if (in >= 0) close(in);
    cleanUp();
    return {};
  }
  const std::string tmpdir = "TMPDIR=" + scratch;
  const char* argv[] = {program.c_str(), "--verify", nullptr};
  const char* envp[] = {tmpdir.c_str(), "LC_ALL=C", nullptr};
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = fork();
  if (child == 0) {
    // A worker outlives no hall process that a kill ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(in, STDIN_FILENO);
    dup2(answer[1], STDOUT_FILENO);
    if (null >= 0) dup2(null, STDERR_FILENO);
    // Nothing of the server reaches the replay: not a client's socket, not
    // the database.
    if (close_range(3, ~0U, 0) != 0) {
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    }
    if (chdir(scratch.c_str()) != 0) _exit(126);
    limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds));
    if (ADDRESS_SPACE_LIMITED) limit(RLIMIT_AS, limits.memoryBytes);
    limit(RLIMIT_FSIZE, limits.fileBytes);
    limit(RLIMIT_NOFILE, static_cast<rlim_t>(limits.openFiles));
    limit(RLIMIT_CORE, 0);
    execve(program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    _exit(127);
  }
  close(in);
  close(answer[1]);
  if (null >= 0) close(null);
  WorkerVerdict verdict;
  if (child > 0) {
    // The CPU limit ends a busy worker; this ends one that waits on nothing.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(2 * limits.cpuSeconds + 10);
    std::string said;
    char buffer[1024];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd ready{answer[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
        kill(child, SIGKILL);
        said.clear();
        break;
      }
      const ssize_t count = read(answer[0], buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      said.append(buffer, static_cast<std::size_t>(count));
      if (said.size() > MAX_ANSWER_BYTES) {
        kill(child, SIGKILL);
        said.clear();
        break;
      }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) verdict = parseAnswer(said);
  }
  close(answer[0]);
  cleanUp();
  return verdict;
}

void removeFoldersOfTheDead(const std::string& scratchRoot) {
  std::error_code failed;
  for (const auto& folder : fs::directory_iterator(scratchRoot, failed)) {
    const std::string name = folder.path().filename().string();
    if (!name.starts_with(FOLDER_PREFIX)) continue;
    const std::string rest = name.substr(FOLDER_PREFIX.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) {
      continue;
    }
    const long pid = std::stol(rest.substr(0, dash));
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::error_code ignored;
      fs::remove_all(folder.path(), ignored);
    }
  }
}

int verifyMain() {
  // A write past the file limit fails, and the replay says so, rather than
  // killing the worker without a word.
  signal(SIGXFSZ, SIG_IGN);
  std::string bytes;
  char buffer[65536];
  ssize_t count = 0;
  while (
      bytes.size() <= platform::replay::MAX_RECORDING_BYTES &&
      ((count = read(STDIN_FILENO, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))) {
    if (count > 0) bytes.append(buffer, static_cast<std::size_t>(count));
  }
  if (count < 0) return 1;
  std::string answer;
  if (bytes.size() > platform::replay::MAX_RECORDING_BYTES) {
    answer = "refused\n" + platform::replay::largerThanARecording() + "\n";
  } else if (const auto entry = replayNewEntry(bytes); entry) {
    answer = "entry\n" + hexOf(entry->name) + "\n" + std::to_string(entry->score) + "\n" +
             std::to_string(entry->level) + "\n" + entry->version + "\n";
  } else {
    std::string reason = entry.failure().message;
    for (char& c : reason) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    answer = "refused\n" + reason + "\n";
  }
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace hall

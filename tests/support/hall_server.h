// The shared table's server for the tests: the real kelmoran-hall started on
// a free loopback port with a database of the test's, its worker processes
// found and killed, and its HTTP answers read with a real client.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hallserver {

namespace fs = std::filesystem;

// A loopback port that nothing listens on just now.
inline int freePort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
}

// The children of process `pid`, from each of its threads.
inline std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code failed;
  for (const auto& task :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", failed)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child = 0; list >> child;) children.push_back(child);
  }
  return children;
}

// Runs the game headless on `script` in `folder` (which holds its data files)
// and returns the recording of the run; "" when the run failed.
inline std::string recordHeadlessGame(const fs::path& folder, const std::string& script) {
  { std::ofstream(folder / "script.txt", std::ios::binary) << script; }
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execl(KELMORAN_BINARY, KELMORAN_BINARY, "--headless", "--script", "script.txt", "--record",
          "game.kmr", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  std::ifstream file(folder / "game.kmr", std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The value of `key` in a flat JSON object: a number or a string as written
// (quotes and escapes kept); "" when it is not there.
inline std::string field(const std::string& json, const std::string& key) {
  const std::string lead = "\"" + key + "\": ";
  const std::size_t at = json.find(lead);
  if (at == std::string::npos) return "";
  std::size_t end = at + lead.size();
  if (json[end] == '"') {
    for (++end; end < json.size() && json[end] != '"'; ++end) {
      if (json[end] == '\\') ++end;
    }
    ++end;
  } else {
    end = json.find_first_of(",}", end);
  }
  return json.substr(at + lead.size(), end - at - lead.size());
}

// The objects of a flat JSON array, each as its text.
inline std::vector<std::string> objects(const std::string& json) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while ((at = json.find('{', at)) != std::string::npos) {
    std::size_t end = at;
    bool quoted = false;
    for (; end < json.size(); ++end) {
      if (json[end] == '\\' && quoted) {
        ++end;
      } else if (json[end] == '"') {
        quoted = !quoted;
      } else if (json[end] == '}' && !quoted) {
        break;
      }
    }
    found.push_back(json.substr(at, end + 1 - at));
    at = end + 1;
  }
  return found;
}

class HallServer {
 public:
  // kelmoran-hall with `arguments` and --listen on a port of its own (none
  // when `listens` is false), its standard error in `log`.
  HallServer(std::vector<std::string> arguments, fs::path log, bool listens = true)
      : arguments_(std::move(arguments)), log_(std::move(log)), listens_(listens) {
    if (listens_) port_ = freePort();
    start();
  }
  ~HallServer() { stop(); }
  HallServer(const HallServer&) = delete;
  HallServer& operator=(const HallServer&) = delete;

  // Starts the program and waits until its port answers.
  void start() {
    std::vector<std::string> all{KELMORAN_HALL_BINARY, "--listen",
                                 listens_ ? "127.0.0.1:" + std::to_string(port_) : "none"};
    all.insert(all.end(), arguments_.begin(), arguments_.end());
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies leaves no server behind.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::vector<char*> argv;
      for (std::string& argument : all) argv.push_back(argument.data());
      argv.push_back(nullptr);
      const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(out, STDERR_FILENO);
      execv(KELMORAN_HALL_BINARY, argv.data());
      _exit(127);
    }
    if (!listens_) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (client().Get("/api/entries?limit=1")) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // Sends the signal and waits for the end; the exit status, or 128 + the signal.
  int stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(90, 0);
    c.set_connection_timeout(5, 0);
    return c;
  }

  httplib::Result submit(const std::string& recording, const std::string& origin = "") const {
    httplib::Headers headers;
    if (!origin.empty()) headers.emplace("Origin", origin);
    return client().Post("/api/entries", headers, recording, "application/octet-stream");
  }

  // Kills the first worker process that appears within `seconds`; whether
  // it found one.
  bool killWorker(double seconds = 20) const {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      for (const pid_t child : childrenOf(pid_)) {
        if (kill(child, SIGKILL) == 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
  }

  // The first worker process seen running a replay (after its exec): what
  // its open files lead to and its limits, as /proc shows them; empty when
  // none showed within `seconds`.
  struct Worker {
    std::vector<std::string> files;
    std::string limits;
  };
  Worker worker(double seconds = 20) const {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
      for (const pid_t child : childrenOf(pid_)) {
        const fs::path proc = "/proc/" + std::to_string(child);
        std::ifstream cmdline(proc / "cmdline");
        const std::string arguments{std::istreambuf_iterator<char>(cmdline), {}};
        // The argument itself: a child not yet past its exec still shows the
        // server's own command line, whose --verify-cpu would match too.
        if (arguments.find(std::string("\0--verify\0", 10)) == std::string::npos) continue;
        Worker seen;
        std::error_code failed;
        for (const auto& fd : fs::directory_iterator(proc / "fd", failed)) {
          seen.files.push_back(fs::read_symlink(fd.path(), failed).string());
        }
        std::ifstream limits(proc / "limits");
        seen.limits.assign(std::istreambuf_iterator<char>(limits), {});
        if (!seen.files.empty() && !seen.limits.empty()) return seen;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return {};
  }

  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::vector<std::string> arguments_;
  fs::path log_;
  bool listens_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace hallserver

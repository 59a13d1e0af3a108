// kelmoran-hall: the shared table of the game, each entry proved by the
// replay of its own recording. The HTTP interface, the workers, or both,
// over one database (a SQLite file, or PostgreSQL for several machines).
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "hall/database.h"
#include "hall/http_api.h"
#include "hall/verifier.h"
#include "hall/workers.h"

namespace {

// Printed by --help as it stands, so a default changed in HallOptions, or a range changed in main,
// has to be changed here by hand as well.
const char* const USAGE =
    "Usage: kelmoran-hall [OPTION]...\n"
    "Serves the shared table of entries, each proved by replaying its recording.\n"
    "\n"
    "  --listen HOST:PORT     where to serve HTTP (default 127.0.0.1:8090);\n"
    "                         'none' runs only the workers\n"
    "  --database FILE|URL    a SQLite file (default hall.sqlite) or postgresql://...\n"
    "  --workers N            replays at once in this process (default 2; 0 for none)\n"
    "  --origin URL           an origin of the page that may read the answers\n"
    "                         (repeatable; default http://127.0.0.1:8080 and\n"
    "                         http://localhost:8080)\n"
    "  --rate-limit N         submissions per minute from one address (default 30;\n"
    "                         0 for no limit)\n"
    "  --wait SECONDS         how long a submission waits for its verdict (default 60)\n"
    "  --verify-cpu SECONDS   CPU time of one replay (default 120)\n"
    "  --scratch DIR          where the replays get their folders (default $TMPDIR)\n"
    "  --help                 this text\n";

// Holds the defaults until the command line changes them. The host and port here are copied into
// api after the parsing, so they overwrite whatever api held.
struct HallOptions {
  std::string host = "127.0.0.1";
  int port = 8090;
  bool listen = true;
  std::string database = "hall.sqlite";
  hall::ApiOptions api;
  hall::WorkerOptions workers;
};

// Exit status 2 marks a bad command line; 1 is kept for a database or a socket that cannot be
// opened.
int usageError(const std::string& message) {
  std::cerr << "kelmoran-hall: " << message << "\nTry 'kelmoran-hall --help'.\n";
  return 2;
}

// Takes plain digits only, so a sign or a blank is refused, and both bounds are inclusive. Nine
// digits at most, up to 999999999, fit an int, so stoi below cannot throw.
std::optional<int> count(const std::string& text, int lowest, int highest) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int value = std::stoi(text);
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

// Whether a postgresql:// URL holds a password, which the command line
// would show to every user of the machine.
bool holdsPassword(const std::string& url) {
  const std::size_t scheme = url.find("://");
  // A plain SQLite file name has no scheme and ends here.
  if (scheme == std::string::npos || !url.starts_with("postgres")) return false;
  const std::string rest = url.substr(scheme + 3);
  // An '@' counts only ahead of the first slash. With user:word@db/hall after the scheme, '@' is
  // at 9 and the slash at 12, and the colon in user:word tells of a password. With db:5432/hall
  // there is no '@', so the port's colon is not taken for one.
  const std::size_t at = rest.find('@'), slash = rest.find('/');
  const bool inUser = at != std::string::npos && (slash == std::string::npos || at < slash) &&
                      rest.substr(0, at).find(':') != std::string::npos;
  return inUser || url.find("password=") != std::string::npos;
}

// Gives the path through which a replay can start this same program again with --verify. readlink
// writes no closing zero, so the length it returns bounds the string; a failed call gives an empty
// path.
std::string ownProgram() {
  char path[PATH_MAX] = {};
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // A replay's child process enters here, before any signal mask, database or worker is set up.
  // Only a lone --verify counts; ahead of further words it is an unknown option.
  if (argc == 2 && std::strcmp(argv[1], "--verify") == 0) return hall::verifyMain();
  HallOptions options;
  const char* tmpdir = std::getenv("TMPDIR");
  options.workers.scratchRoot = tmpdir && *tmpdir ? tmpdir : "/tmp";
  std::vector<std::string> origins;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::cout << USAGE;
      return 0;
    }
    // Every option but --help takes a value, so a last word alone is either unknown or incomplete.
    // Its name is not yet checked, hence one message for both.
    if (i + 1 >= argc) return usageError("unknown option or missing value: " + option);
    const std::string value = argv[++i];
    const auto number = [&](int lowest, int highest) -> std::optional<int> {
      return count(value, lowest, highest);
    };
    if (option == "--listen") {
      if (value == "none") {
        options.listen = false;
        continue;
      }
      // The last colon splits, so the host may hold colons itself: [::1]:8090 gives [::1] and
      // 8090. An empty host or port 0 is refused.
      const std::size_t colon = value.rfind(':');
      const auto port =
          colon == std::string::npos ? std::nullopt : count(value.substr(colon + 1), 1, 65535);
      if (!port || colon == 0) return usageError("--listen takes HOST:PORT, not '" + value + "'");
      options.host = value.substr(0, colon);
      options.port = *port;
    } else if (option == "--database") {
      if (holdsPassword(value)) {
        return usageError(
            "--database: a password in the URL is seen by every user of the machine; put it in "
            "~/.pgpass (or the file PGPASSFILE names) instead");
      }
      options.database = value;
    } else if (option == "--workers") {
      const auto n = number(0, 256);
      if (!n) return usageError("--workers takes 0 to 256");
      options.workers.count = *n;
    } else if (option == "--origin") {
      origins.push_back(value);
    } else if (option == "--rate-limit") {
      const auto n = number(0, 1000000);
      if (!n) return usageError("--rate-limit takes a number");
      options.api.submissionsPerMinute = *n;
    } else if (option == "--wait") {
      const auto n = number(1, 3600);
      if (!n) return usageError("--wait takes 1 to 3600 seconds");
      options.api.verdictWaitSeconds = *n;
    } else if (option == "--verify-cpu") {
      const auto n = number(1, 3600);
      if (!n) return usageError("--verify-cpu takes 1 to 3600 seconds");
      options.workers.limits.cpuSeconds = *n;
    } else if (option == "--scratch") {
      options.workers.scratchRoot = value;
    } else {
      return usageError("unknown option: " + option);
    }
  }
  if (!options.listen && options.workers.count == 0) {
    return usageError("--listen none with --workers 0 leaves nothing to do");
  }
  // The first --origin replaces both defaults rather than adding to them.
  options.api.origins =
      origins.empty() ? std::vector<std::string>{"http://127.0.0.1:8080", "http://localhost:8080"}
                      : origins;
  options.api.host = options.host;
  options.api.port = options.port;
  options.workers.program = ownProgram();

  // A client gone before its answer, or a worker gone before its input, is
  // no reason to end.
  signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM end the serving and the workers, each after what it
  // is doing; a thread of its own waits for them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  // Must come before the database and the workers are set up: new threads inherit the mask, and
  // one with SIGTERM unblocked could take the signal and end the process at once, past sigwait.
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  auto database = hall::Database::open(options.database);
  if (!database) {
    std::cerr << "kelmoran-hall: cannot open the database '" << options.database
              << "': " << database.failure().message << '\n';
    return 1;
  }
  // Declared after the database it is given, so on each return below it is destroyed first, while
  // the database still exists.
  hall::Workers workers(**database, options.workers);
  if (!options.listen) {
    int signal = 0;
    sigwait(&stops, &signal);
    return 0;
  }
  // Set through onReady and read by the waiter thread, hence the mutex. It stays empty when the
  // socket never listened.
  std::function<void()> stop;
  std::mutex stopMutex;
  std::thread waiter([&] {
    int signal = 0;
    sigwait(&stops, &signal);
    const std::lock_guard lock(stopMutex);
    // Calling an empty std::function would throw out of the thread and end the process; it is
    // empty when the failure path below wakes the waiter.
    if (stop) stop();
  });
  const bool served = hall::serveApi(
      **database, options.api, [&] { workers.wake(); },
      [&](std::function<void()> stopper) {
        const std::lock_guard lock(stopMutex);
        stop = std::move(stopper);
        std::cerr << "kelmoran-hall: serving on http://" << options.host << ':' << options.port
                  << '\n';
      });
  if (!served) {
    std::cerr << "kelmoran-hall: cannot listen on " << options.host << ':' << options.port << '\n';
    // No signal need ever come on this path, so the waiter is sent one, or the join below could
    // wait forever. SIGTERM is blocked in that thread, so sigwait takes it and main goes on to
    // return 1.
    pthread_kill(waiter.native_handle(), SIGTERM);
  }
  // A std::thread destroyed unjoined ends the process, and the waiter refers to stop and
  // stopMutex, which must outlive it.
  waiter.join();
  return served ? 0 : 1;
}

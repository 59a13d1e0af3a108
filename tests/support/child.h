// Runs part of a test in a child process, for what must not touch the test
// process itself: lost privileges, resource limits.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// The user nobody, for access checks that mean nothing to root.
inline constexpr uid_t NOBODY = 65534;

// The text that call returns in a child process.
inline std::string inChild(const std::function<std::string()>& call) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::string result = call();
    if (write(channel[1], result.data(), result.size()) < 0) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  std::string result;
  char chunk[256];
  for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) result.append(chunk, n);
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return result;
}

// Inside a child: this process becomes nobody; false when it cannot.
inline bool becomeNobody() {
  return setresgid(NOBODY, NOBODY, NOBODY) == 0 && setresuid(NOBODY, NOBODY, NOBODY) == 0;
}

// Inside a child: root becomes nobody, anyone else stays who they are. False
// when the privileges cannot be dropped.
inline bool becomeNobodyIfRoot() {
  return geteuid() != 0 || becomeNobody();
}

// The text that call returns in a child process that runs as nobody where the
// test runs as root, for access checks that mean nothing to root; "cannot drop
// privileges" when it cannot.
inline std::string inChildAsNobody(const std::function<std::string()>& call) {
  return inChild([&] {
    if (!becomeNobodyIfRoot()) return std::string("cannot drop privileges");
    return call();
  });
}

// Whole games played by the real program on headless scripts, in a scratch
// directory, and what they leave behind: the exit status, the output, the
// files, and the screen dumps read back as cells and text.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/screen.h"
#include "support/child.h"
#include "support/files.h"

namespace gamerun {

namespace fs = std::filesystem;

// Exit status of a child that could not become NOBODY.
constexpr int NO_PRIVILEGE_DROP = 126;
// A run that has not ended by then is stopped by SIGALRM, so that a program
// that hangs fails its test instead of blocking the suite. The longest run,
// an hour of play, took over two minutes under the sanitizers on two busy
// cores; ctest stops a test at five.
constexpr unsigned RUN_LIMIT_SECONDS = 240;

// One line of hi.dat as the game writes it.
inline std::string tableLine(const std::string& name, const std::string& level,
                             const std::string& score) {
  return name + std::string(20 - name.size(), ' ') + level + " " + score + "\r\n";
}

// Where the program's standard output goes.
enum class Stdout { CAPTURED, FULL, CLOSED };

// Ten entries worth 1 point each: the first drop's score takes place 0.
inline std::string lowTable() {
  std::string table;
  for (const char* name :
       {"Ada", "Ben", "Cleo", "Dan", "Eve", "Finn", "Gail", "Hal", "Iris", "Joe"}) {
    table += tableLine(name, "1", "00001");
  }
  return table;
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The palette index inside cell (row, column) of the well, where a tile shows its colour.
inline int cellColour(const std::string& dump, int row, int column) {
  return static_cast<unsigned char>(
      dump[static_cast<std::size_t>(SCREEN_WIDTH * (8 * row + 2) + 8 * column + 2)]);
}

// Starts a game and hard-drops its first piece, moved one column left, straight
// from its starting row; the game then runs on until Escape ends it at 1 s,
// well before the next piece lands. "landed.bin" shows the first piece on the floor.
inline std::string firstDropScript() {
  return "key \" \"\nkey \"4\"\nkey \" \"\nwait 1\ndump landed.bin\nkey esc\nwait 0.5\n";
}

// The score of that drop, worked out from where the piece came to rest: a drop
// from frame row 0 to frame row R makes R + 1 steps of 2 points (two colours).
// -1 if the floor does not show one piece of rotation 0 with its frame at column 3.
inline int firstDropScore(const std::string& dump) {
  // The cells of rotation 0 of the seven shapes, as letters of the 4 x 4 frame.
  static const char* const SHAPES[] = {"efgh", "efgj", "aefj", "befi", "abei", "bcgk", "abef"};
  constexpr int FRAME_COLUMN = 3;
  std::set<std::pair<int, int>> floor;
  for (int row = 17; row < 21; ++row) {
    for (int column = 0; column < 11; ++column) {
      const int colour = cellColour(dump, row, column);
      if (colour != 0 && colour != 1 && colour != 2) return -1;
      if (colour != 0) floor.insert({row, column});
    }
  }
  for (const char* shape : SHAPES) {
    int lowest = 0;
    for (int i = 0; i < 4; ++i) lowest = std::max(lowest, (shape[i] - 'a') / 4);
    const int frameRow = 20 - lowest;
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < 4; ++i) {
      cells.insert({frameRow + (shape[i] - 'a') / 4, FRAME_COLUMN + (shape[i] - 'a') % 4});
    }
    if (cells == floor) return 2 * (frameRow + 1);
  }
  return -1;
}

// A scratch directory holding the shipped data files; the program runs in its
// folder "run", and its output is kept beside that folder.
class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir);
    for (const char* name : {"klmoran.bin", "hi.dat"}) {
      fs::copy_file(fs::path(KELMORAN_SOURCE_DIR) / "data" / name, dir / name);
    }
  }
  // Runs the program on a script; as NOBODY if asked and the test runs as root.
  Outcome play(const std::string& script, bool asNobody = false) const {
    writeFile(dir / "script.txt", script);
    return run({"--headless", "--script", "script.txt"}, asNobody);
  }

  // Runs the program with these arguments in "run", its standard input empty.
  Outcome run(const std::vector<std::string>& arguments, bool asNobody = false,
              Stdout stdoutTo = Stdout::CAPTURED) const {
    std::vector<char*> argv{const_cast<char*>(KELMORAN_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int out = stdoutTo == Stdout::FULL
                        ? open("/dev/full", O_WRONLY)
                        : open((root / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((root / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t child = fork();
    if (child == 0) {
      dup2(out, STDOUT_FILENO);
      int channel[2];
      if (outputClosed && pipe(channel) == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
      }
      if (stdoutTo == Stdout::CLOSED) close(STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      const int in = open("/dev/null", O_RDONLY);
      dup2(in, STDIN_FILENO);
      if (chdir(dir.c_str()) != 0) _exit(NO_PRIVILEGE_DROP);
      if (asNobody && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
        _exit(NO_PRIVILEGE_DROP);
      }
      alarm(RUN_LIMIT_SECONDS);
      execv(KELMORAN_BINARY, argv.data());
      _exit(127);
    }
    close(out);
    close(err);
    int result = 0;
    waitpid(child, &result, 0);
    Outcome done;
    done.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    done.out = readFile(root / "out.txt");
    done.err = readFile(root / "err.txt");
    return done;
  }

  std::string file(const std::string& name) const { return readFile(dir / name); }

  ScratchDirectory scratch;
  fs::path root = scratch.path();
  fs::path dir = root / "run";
  // The program's standard output is a pipe whose reader has gone.
  bool outputClosed = false;
};

}  // namespace gamerun

// A game of the window as the recordings beside hi.dat see it, for the kills
// at each system call of their move: "play NAME" starts a game, puts NAME in
// at the head of the table in the current directory as the game writes it (a
// new file, then its rename) and ends the game, with the program's recorder
// and its BestGames watching at every poll; "start" is the start of a program,
// which finishes a move that a kill cut short.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/best_games.h"
#include "game/board.h"
#include "platform/headless/virtual_host.h"
#include "platform/replay/recording_host.h"
#include "scores/highscores.h"
#include "support/files.h"
#include "support/game_records.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "start") == 0) {
    settleBestGames();
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "play") != 0) {
    std::fprintf(stderr, "usage: best_games_game play NAME | start\n");
    return 2;
  }
  resetGameSideRecords();
  const std::string name =
      std::string(argv[2]) + std::string(NAME_WIDTH - std::strlen(argv[2]), ' ');
  std::vector<std::string> lines{name + "1 00009\r\n"};
  const std::string old = readFile("hi.dat");
  for (std::size_t at = 0; at < old.size() && lines.size() < HighScoreTable.size();) {
    const std::size_t end = old.find('\n', at);
    lines.push_back(old.substr(at, end + 1 - at));
    at = end + 1;
  }
  std::string table;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    HighScoreTable[i].name = lines[i].substr(0, NAME_WIDTH);
    table += lines[i];
  }
  // An old time stamp, so that the new table is a change however soon it comes.
  const timespec past[2] = {{1, 0}, {1, 0}};
  utimensat(AT_FDCWD, "hi.dat", past, 0);

  platform::VirtualHost inner;
  platform::replay::RecordingHost recorder(inner, {"1.0.0", 60, {}}, {"hi.dat"}, -1);
  BestGames games(recorder);
  recorder.onPoll([&games] { games.poll(); });
  recorder.poll();
  GameState.playing = 1;
  recorder.poll();
  if (!writeFile(".hi.dat.new", table) || rename(".hi.dat.new", "hi.dat") != 0) return 1;
  recorder.poll();
  GameState.playing = 0;
  recorder.poll();
  return 0;
}

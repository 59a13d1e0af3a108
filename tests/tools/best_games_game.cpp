// A game of the window as the recordings beside hi.dat see it, for the kills
// at each system call of their move: "play NAME" starts a game, puts NAME in
// at the head of the table in the current directory as the game writes it (a
// new file, then its rename) and ends the game, with the program's recorder
// and its BestGames watching at every poll; "start" is the start of a program,
// which finishes a move that a kill cut short.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/best_games.h"
#include "scores/highscores.h"
#include "support/files.h"
#include "support/game_records.h"
#include "support/watched_game.h"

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
  bool written = false;
  playWatchedGame(
      [&] { written = writeFile(".hi.dat.new", table) && rename(".hi.dat.new", "hi.dat") == 0; });
  return written ? 0 : 1;
}

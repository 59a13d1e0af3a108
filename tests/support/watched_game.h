// A game as the recordings beside hi.dat see it: the program's recorder and
// its BestGames watching every poll of a game, at whose end the table is
// written. For the tests, the fuzz target and the kill table of their moves.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "app/best_games.h"
#include "platform/headless/virtual_host.h"
#include "platform/replay/recording_host.h"
#include "record/board.h"

// Starts a game, runs `writeTable` as the game ends (it writes hi.dat), and
// ends the game.
inline void playWatchedGame(const std::function<void()>& writeTable) {
  // An old time stamp, so that the new table is a change however soon it comes.
  const timespec past[2] = {{1, 0}, {1, 0}};
  utimensat(AT_FDCWD, "hi.dat", past, 0);
  platform::VirtualHost inner;
  platform::replay::RecordingHost recorder(inner, {"1.0.0", 60, {}, {}}, {"hi.dat"}, -1);
  BestGames games(recorder);
  recorder.onPoll([&games] { games.poll(); });
  recorder.poll();
  GameState.playing = 1;
  recorder.poll();
  writeTable();
  recorder.poll();
  GameState.playing = 0;
  recorder.poll();
}

// The recordings of the games in the score table: after a game that enters
// the table, the recording of the run up to then is kept beside hi.dat as
// hi.dat.N.kmr for entry N; the files move down with their entries, and the
// one whose entry leaves the table goes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/replay/recording_host.h"

// The recording of entry `entry` (1 ... 10) of the table in the current directory.
std::string bestGameFile(int entry);

// Finishes a move of the recordings that a program killed half way left, so
// that each entry has its own recording or none; nothing while another
// program is moving them.
void settleBestGames();

class BestGames {
 public:
  // Watches hi.dat of the current directory through the polls of `recorder`.
  explicit BestGames(platform::replay::RecordingHost& recorder);
  ~BestGames();
  BestGames(const BestGames&) = delete;
  BestGames& operator=(const BestGames&) = delete;

  // At each poll: notes where a game starts, and keeps its recording when the
  // table has changed since.
  void poll();

 private:
  void keepRecording(const std::string& table, bool own);
  bool lead();
  void release();

  platform::replay::RecordingHost& recorder_;
  std::string table_;
  struct stat seen_ {};
  bool playing_ = false;
  int lock_ = -1;                // while this program moves the recordings
  bool gamePlayed_ = false;      // a game has started since the last change of ours
  std::uint64_t gameStart_ = 0;  // the poll at which the last game started
};

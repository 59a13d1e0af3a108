// Recorded runs and replays of the Linux program: --record FILE, --replay FILE
// and --replay-entry N.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/options.h"
#include "platform/comforts.h"
#include "platform/platform.h"
#include "platform/result.h"

// Opens the window host, or reports why it cannot (nullptr).
using OpenWindow = std::function<std::unique_ptr<platform::Host>()>;

// The run on `host`, recorded in options.record when one is named, and kept
// for the score table when `bestGames` (a game in the window); comforts: those
// of the host, which the recording states.
int runRecorded(platform::Host& host, const Options& options, bool bestGames,
                const platform::Comforts& comforts);

// Starts the replay again from nothing (the program run anew), or returns
// the status to end with when it cannot.
using WatchAgain = std::function<int()>;

// --replay FILE or --replay-entry N (in the directory the game plays in): the
// recorded run in a scratch directory of its own, in the window at the
// recorded pace or headless at once; when the viewer asks at its end card,
// watchAgain.
int runReplay(const Options& options, OpenWindow openWindow, const WatchAgain& watchAgain = {});

// The entry of the score table that a recorded game made, as the replay's own
// table holds it: the name in code page 437 with its trailing blanks, the
// score and the level as numbers, and the program version that recorded it.
struct ReplayedEntry {
  std::string name;
  int score = 0;
  int level = 0;
  std::string version;
};

// Replays the recording `bytes` headless in a scratch directory of its own and
// says which entry its game put into the table; else the replay's one-line
// reason (damaged, another version, diverges, no new entry).
platform::Result<ReplayedEntry> replayNewEntry(std::string_view bytes);

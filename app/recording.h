// Recorded runs and replays of the Linux program: --record FILE, --replay FILE
// and --replay-entry N.
#pragma once

#include <functional>
#include <memory>

#include "app/options.h"
#include "platform/comforts.h"
#include "platform/platform.h"

// Opens the window host, or reports why it cannot (nullptr).
using OpenWindow = std::function<std::unique_ptr<platform::Host>()>;

// The run on `host`, recorded in options.record when one is named, and kept
// for the score table when `bestGames` (a game in the window); comforts: those
// of the host, which the recording states.
int runRecorded(platform::Host& host, const Options& options, bool bestGames,
                const platform::Comforts& comforts);

// --replay FILE or --replay-entry N (in the directory the game plays in): the
// recorded run in a scratch directory of its own, in the window at the
// recorded pace or headless at once.
int runReplay(const Options& options, OpenWindow openWindow);

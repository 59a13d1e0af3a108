// The Linux program: reads the command line, sets up the host (a window, or a
// scripted headless run) and runs the game on it.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/options.h"
#include "app/places.h"
#include "app/recording.h"
#include "app/run.h"
#include "app/well_cells.h"
#include "platform/headless/headless_host.h"
#include "platform/stop_signals.h"
#include "record/board.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_host.h"
#include "platform/web/yielding_host.h"
#else
#include "app/settings.h"
#include "app/share_entry.h"
#include "platform/sdl/sdl_host.h"
#endif

namespace {

#ifdef __EMSCRIPTEN__
// A page runs a script of at most an hour: a tab that plays it spends about
// half a minute of its processor on it.
constexpr std::int64_t SCRIPT_RUN_LIMIT_SECONDS = 3600;
#else
constexpr std::int64_t SCRIPT_RUN_LIMIT_SECONDS = platform::SCRIPT_LIMIT_SECONDS;
#endif

// The script of a headless run, or nullptr after reporting why there is none.
// Its files are named relative to the directory the program started in.
std::unique_ptr<platform::HeadlessHost> openHeadlessHost(const std::string& path,
                                                         const platform::ColourLook& look) {
  const auto text = platform::readScriptFile(path);
  if (!text) {
    std::cerr << "kelmoran: " << text.failure().message << '\n';
    return nullptr;
  }
  auto parsed = platform::parseScript(*text, SCRIPT_RUN_LIMIT_SECONDS);
  if (!parsed) {
    std::cerr << path << ':' << parsed.failure().line << ": " << parsed.failure().message << '\n';
    return nullptr;
  }
  platform::Script script = *std::move(parsed);
  const auto start = std::filesystem::current_path();
  if (enterPlayDirectory()) {
    for (auto& command : script.commands) {
      if (!command.file.empty()) command.file = start / command.file;
    }
  }
  return std::make_unique<platform::HeadlessHost>(std::move(script), look);
}

// The window of this command line and the settings file; comforts: set to
// the window's.
std::unique_ptr<platform::Host> openWindow([[maybe_unused]] int argc,
                                           [[maybe_unused]] const char* const* argv,
                                           platform::Comforts& comforts) {
#ifdef __EMSCRIPTEN__
  const auto parsed = parseOptions(argc, argv);
  platform::ColourLook look = parsed ? parsed->window.look : platform::ColourLook{};
  look.cells = wellCells();
  comforts = parsed ? parsed->window.comforts : platform::PLAYER_COMFORTS;
  return platform::openWebHost(look, comforts, [] { return GameState.playing != 0; });
#else
  platform::SdlHostOptions hostOptions = windowOptions(argc, argv, settingsFile());
  comforts = hostOptions.comforts;
  hostOptions.iconFile = windowIcon().string();
  hostOptions.look.cells = wellCells();
  hostOptions.playing = [] { return GameState.playing != 0; };
  auto host = platform::openSdlHost(hostOptions);
  if (!host) {
    std::cerr << "kelmoran: " << host.failure().message << '\n';
    return nullptr;
  }
  return *std::move(host);
#endif
}

// The program, from its command line to its exit status.
int runMain(int argc, char** argv) {
  auto commandLine = readCommandLine(argc, argv);
  if (const int* status = std::get_if<int>(&commandLine)) return *status;
  auto* options = &std::get<Options>(commandLine);
  // The recording goes where it was named, wherever the game then plays.
  if (!options->record.empty()) options->record = std::filesystem::absolute(options->record);
  platform::Comforts windowComforts;
  const auto window = [&] { return openWindow(argc, argv, windowComforts); };
#ifdef __EMSCRIPTEN__
  const WatchAgain again;
#else
  // The same command line in the directory it started in.
  const auto start = std::filesystem::current_path();
  const WatchAgain again = [&]() -> int {
    std::error_code error;
    std::filesystem::current_path(start, error);
    execv("/proc/self/exe", argv);
    std::cerr << "kelmoran: cannot start the replay again: " << std::strerror(errno) << '\n';
    return 1;
  };
#endif
  if (!options->replay.empty()) return runReplay(*options, window, again);
#ifndef __EMSCRIPTEN__
  if (options->shareEntry != 0) {
    enterPlayDirectory();
    return shareEntry(options->shareEntry, options->hall);
  }
  if (options->replayEntry != 0) {
    enterPlayDirectory();
    return runReplay(*options, window, again);
  }
#endif
  if (options->headless) {
    platform::ColourLook look = options->window.look;
    look.cells = wellCells();
    const auto host = openHeadlessHost(options->script, look);
    if (!host) return 2;
    if (options->classic) host->useComforts(platform::CLASSIC);
    platform::catchStopSignals();
#ifdef __EMSCRIPTEN__
    const auto run = platform::yieldingHost(*host);
#else
    platform::Host* run = host.get();
#endif
    const int status = options->record.empty()
                           ? runOn(*run)
                           : runRecorded(*run, *options, false, host->comforts());
    if (const auto& written = host->written(); !written) {
      std::cerr << "kelmoran: line " << written.failure().line << ": " << written.failure().message
                << '\n';
      return 1;
    }
    return status;
  }
#ifndef __EMSCRIPTEN__
  enterPlayDirectory();
#endif
  const auto host = window();
  if (!host) return 1;
  // A game in the window is recorded for the score table.
  return runRecorded(*host, *options, true, windowComforts);
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output may be a pipe whose reader has gone: what the program
  // writes there is then lost, and the game goes on.
  std::signal(SIGPIPE, SIG_IGN);
  const int status = runMain(argc, argv);
#ifdef __EMSCRIPTEN__
  // The page's call of main has returned long ago when a run has yielded.
  platform::reportProgramEnd(status);
#endif
  return status;
}

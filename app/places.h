// Where the program finds its shipped data and where the game plays: the
// directory whose data files (DATA_FILES, app/program.h) it reads and writes.
#pragma once

#include <filesystem>
#include <string>

// Makes the directory the game plays in the current one: the directory the
// program was started in when that holds a data file of the game (as the DOS
// game was run from its own directory), else the player's data directory,
// $XDG_DATA_HOME/kelmoran, which gets each shipped data file it lacks (an
// existing one is never replaced). What cannot be done is one line on
// standard error; the game then reports the missing file itself. True when
// the game plays somewhere else than where the program started.
bool enterPlayDirectory();

// The settings file of window runs: $XDG_CONFIG_HOME/kelmoran/kelmoran.conf,
// by default ~/.config/kelmoran/kelmoran.conf.
std::filesystem::path settingsFile();

// The installed icon for the window: the 64-pixel PNG of the icon theme, found
// from where the program is, as the shipped data is. It may not be there (a
// program run from its build folder).
std::filesystem::path windowIcon();

// The hall client that --share-entry runs: the one beside the program where
// there is one (a build folder), else its installed place, found from where
// the program is, as the shipped data is. It may be in neither.
std::filesystem::path hallClient();

// The line on standard error after a run-time error raised while `file` was in
// use: the file and the directory it was looked for in.
void reportDataFile(const std::string& file);

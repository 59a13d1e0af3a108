// The settings file of window runs, $XDG_CONFIG_HOME/kelmoran/kelmoran.conf:
// the window's place, the sound, the pause and extra keys, kept between runs.
// Headless runs never read or write it, so that they stay the same everywhere.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/window_options.h"

// The settings of an INI text over `settings`: what it holds replaces what is
// there. What is wrong in it is left out, and each thing left out is one line
// of the returned list.
std::vector<std::string> parseSettings(const std::string& text, platform::SdlHostOptions& settings);

// The INI text of the settings, as a file is written afresh.
std::string settingsText(const platform::SdlHostOptions& settings);

// The text changed so that it says `settings`: each value of the game's that
// differs from what the text gives is written in the line that gives it (or
// added to its section); every other line stays as it is, comments, unknown
// names and lines that are no setting included.
std::string editSettings(const std::string& text, const platform::SdlHostOptions& settings);

// Reads the file over `settings`. A file that is missing is no error; one that
// cannot be read or is no text, and each thing ignored in it, is one line on
// standard error, and the defaults stand.
void loadSettings(const std::filesystem::path& file, platform::SdlHostOptions& settings);

// Reads the file again, lets `change` change its settings and writes what
// changed back into it (editSettings), through a symbolic link to its target
// and with its mode; a missing file is made whole, with its directory. A file
// that cannot be read or is no text is left as it is. The write is atomic (a
// new file renamed over the old one) where that keeps all of the file, and in
// place otherwise. False after one line on standard error.
bool updateSettings(const std::filesystem::path& file,
                    const std::function<void(platform::SdlHostOptions&)>& change);

// updateSettings to exactly these settings.
bool saveSettings(const std::filesystem::path& file, const platform::SdlHostOptions& settings);

// The window's options of this command line over the settings of the file;
// at the window's close, its place is saved there, and the sound's level when
// a key changed it.
platform::SdlHostOptions windowOptions(int argc, const char* const* argv,
                                       const std::filesystem::path& file);

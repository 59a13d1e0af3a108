// The settings file of window runs, $XDG_CONFIG_HOME/kelmoran/kelmoran.conf:
// the window's place, the sound, the pause and extra keys, kept between runs.
// Headless runs never read or write it, so that they stay the same everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/window_options.h"

// The settings of an INI text over `settings`: what it holds replaces what is
// there. What is wrong in it is left out, and each thing left out is one line
// of the returned list.
std::vector<std::string> parseSettings(const std::string& text, platform::SdlHostOptions& settings);

// The INI text of the settings, as the file is written.
std::string settingsText(const platform::SdlHostOptions& settings);

// Reads the file over `settings`. A file that is missing is no error; one that
// cannot be read, and each thing ignored in it, is one line on standard error,
// and the defaults stand.
void loadSettings(const std::filesystem::path& file, platform::SdlHostOptions& settings);

// Writes the file atomically (a new file renamed over the old one), making its
// directory if need be; false after one line on standard error.
bool saveSettings(const std::filesystem::path& file, const platform::SdlHostOptions& settings);

// The window's options of this command line over the settings of the file;
// at the window's close, its place is saved there, and the sound's level when
// a key changed it.
platform::SdlHostOptions windowOptions(int argc, const char* const* argv,
                                       const std::filesystem::path& file);

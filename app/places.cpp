#include "app/places.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <system_error>

#include "app/program.h"
#include "platform/result.h"

namespace {

namespace fs = std::filesystem;

// An installed folder, found from where the program is: its place relative
// to the installed program, so that a moved prefix or a staged installation
// (DESTDIR) still finds it.
fs::path besideProgram(const char* relative) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return (program.parent_path() / relative).lexically_normal();
}

fs::path shippedDataDirectory() {
  return besideProgram(KELMORAN_DATA_FROM_BINARY);
}

// An absolute directory named by an environment variable; relative values are
// invalid, as the XDG rules say.
std::optional<fs::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path homeDirectory() {
  if (const auto home = absoluteFromEnvironment("HOME")) return *home;
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? fs::path(entry->pw_dir) : fs::path("/");
}

// An XDG base directory: the variable's, or its default under the home.
fs::path baseDirectory(const char* variable, const fs::path& underHome) {
  const auto named = absoluteFromEnvironment(variable);
  return named ? *named : homeDirectory() / underHome;
}

fs::path playerDataDirectory() {
  return baseDirectory("XDG_DATA_HOME", ".local/share") / "kelmoran";
}

bool holdsDataFile(const fs::path& directory) {
  std::error_code error;
  for (const char* name : DATA_FILES) {
    if (fs::exists(fs::symlink_status(directory / name, error))) return true;
  }
  return false;
}

// A step on `path` that failed with this errno, named as its line on standard
// error names it: "cannot make '...': Permission denied".
platform::Failure failedOn(const std::string& what, const fs::path& path, int errorNumber) {
  return platform::during(what + " '" + path.string() + "'", platform::systemFailure(errorNumber));
}

void complain(const platform::Failure& failure) {
  std::cerr << "kelmoran: " << failure.message << '\n';
}

// Copies a shipped file to `target` unless something already has that name:
// the copy is made under a temporary name and linked into place, so that an
// interrupted copy never leaves half a file and an existing one is never
// replaced, even by a second program starting at the same moment.
platform::Result<void> copyIfMissing(const fs::path& source, const fs::path& target) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(target, error))) return {};
  const fs::path temporary =
      target.parent_path() / ("." + target.filename().string() + "." + std::to_string(getpid()));
  if (!fs::copy_file(source, temporary, error))
    return failedOn("cannot copy", source, error.value());
  platform::Result<void> linked;
  if (link(temporary.c_str(), target.c_str()) != 0 && errno != EEXIST) {
    linked = failedOn("cannot make", target, errno);
  }
  fs::remove(temporary, error);
  return linked;
}

}  // namespace

bool enterPlayDirectory() {
  if (holdsDataFile(".")) return false;
  const fs::path place = playerDataDirectory();
  std::error_code error;
  fs::create_directories(place, error);
  if (error) {
    complain(failedOn("cannot make", place, error.value()));
    return false;
  }
  const fs::path shipped = shippedDataDirectory();
  for (const char* name : DATA_FILES) {
    if (const auto copied = copyIfMissing(shipped / name, place / name); !copied) {
      complain(copied.failure());
    }
  }
  if (chdir(place.c_str()) != 0) {
    complain(failedOn("cannot enter", place, errno));
    return false;
  }
  return true;
}

fs::path settingsFile() {
  return baseDirectory("XDG_CONFIG_HOME", ".config") / "kelmoran" / "kelmoran.conf";
}

fs::path windowIcon() {
  return besideProgram(KELMORAN_ICONS_FROM_BINARY) / "hicolor" / "64x64" / "apps" /
         "io.github.kelmoran.kelmoran.png";
}

fs::path hallClient() {
  const fs::path beside = besideProgram(KELMORAN_HALL_CLIENT);
  if (access(beside.c_str(), X_OK) == 0) return beside;
  return besideProgram(KELMORAN_HALL_CLIENT_FROM_BINARY);
}

void reportDataFile(const std::string& file) {
  std::error_code error;
  std::cerr << "kelmoran: file '" << file << "', looked for in '"
            << fs::current_path(error).string() << "'\n";
}

#include "runtime/rewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace {

// mkostemp's random part: six letters and digits.
constexpr std::size_t RANDOM_PART = 6;

struct PathParts {
  Text directory;  // with its slash; empty for a name in the current directory
  Text base;
};

PathParts splitPath(const Text& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == Text::npos) return {Text(), name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

Text directoryToOpen(const PathParts& parts) {
  return parts.directory.empty() ? Text(".") : parts.directory;
}

bool isLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNewFileName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + RANDOM_PART || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size())) {
    if (!isLetterOrDigit(c)) return false;
  }
  return true;
}

// Removes the file unless a rewrite still holds its lock. A file of more than
// one name is never a new file; it may be the very file whose lock we hold,
// which closing any handle of it would release.
void removeIfAbandoned(const Text& path) {
  struct stat named {};
  if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1) return;
  const int handle = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return;
  struct stat opened {};
  if (fstat(handle, &opened) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino && claimLock(handle, F_RDLCK)) {
    unlink(path.c_str());
  }
  close(handle);
}

bool isNoRoom(int error) {
  return error == ENOSPC || error == EDQUOT;
}

platform::Result<void> writeFromStart(int handle, const Text& bytes) {
  if (lseek(handle, 0, SEEK_SET) < 0) return platform::systemFailure(errno);
  return writeAll(handle, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

bool claimLock(int handle, short type) {
  struct flock claim {};
  claim.l_type = type;
  claim.l_whence = SEEK_SET;
  return fcntl(handle, F_SETLK, &claim) == 0 || (errno != EAGAIN && errno != EACCES);
}

platform::Result<void> writeAll(int handle, const std::uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t count = write(handle, data + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return platform::systemFailure(errno);
    if (count == 0) return platform::systemFailure(ENOSPC);
    written += static_cast<std::size_t>(count);
  }
  return {};
}

Text newFilePattern(const Text& target) {
  const PathParts parts = splitPath(target);
  return parts.directory + "." + parts.base + "." + Text(RANDOM_PART, 'X');
}

bool renameKeepsAll(const struct stat& old, const Text& target) {
  const Text directory = directoryToOpen(splitPath(target));
  return old.st_nlink == 1 && old.st_uid == geteuid() &&
         faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void syncDirectoryOf(const Text& name) {
  const Text directory = directoryToOpen(splitPath(name));
  const int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

void removeLeftovers(const Text& target) {
  const PathParts parts = splitPath(target);
  DIR* listing = opendir(directoryToOpen(parts).c_str());
  if (listing == nullptr) return;
  const Text prefix = "." + parts.base + ".";
  while (const dirent* entry = readdir(listing)) {
    if (isNewFileName(entry->d_name, prefix)) removeIfAbandoned(parts.directory + entry->d_name);
  }
  closedir(listing);
}

platform::Result<void> rewriteInPlace(int handle, const Text& contents) {
  const auto length = static_cast<off_t>(contents.size());
  if (length > 0 && fallocate(handle, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && isNoRoom(errno)) {
    return platform::systemFailure(errno);
  }
  struct stat before {};
  if (fstat(handle, &before) != 0) return platform::systemFailure(errno);
  Text old(static_cast<std::size_t>(std::min(before.st_size, length)), '\0');
  const bool oldRead = pread(handle, old.data(), old.size(), 0) == static_cast<ssize_t>(old.size());
  // A step that fails puts the old bytes back, if that can still be done; the
  // first error is the one reported.
  const auto putBack = [&](const platform::Failure& failure) -> platform::Result<void> {
    const bool restored =
        oldRead && writeFromStart(handle, old) && ftruncate(handle, before.st_size) == 0;
    static_cast<void>(restored);
    return failure;
  };
  if (const auto written = writeFromStart(handle, contents); !written) {
    return putBack(written.failure());
  }
  if (ftruncate(handle, length) != 0) return putBack(platform::systemFailure(errno));
  if (fsync(handle) != 0) return putBack(platform::systemFailure(errno));
  return {};
}

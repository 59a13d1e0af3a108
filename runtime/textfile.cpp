// Sequential text files. A rewrite goes to a new file next to the old one and
// is renamed over it only once it is complete and on disk; where a rename
// would lose something of the old file (its owner, group or other names, or a
// directory we may not write), the old file is rewritten in place, with room
// for the new contents claimed first. Either way a failed rewrite leaves the
// old file whole.
#include "runtime/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "runtime/datafile.h"
#include "runtime/errors.h"
#include "runtime/fileerrors.h"
#include "runtime/rewrite.h"

namespace {

constexpr std::size_t BUFFER_BYTES = 512;
constexpr int END_OF_FILE_BYTE = 26;
constexpr mode_t NEW_FILE_MODE = 0644;
// Names to try for a new file that another program's clean-up may take before
// it is locked.
constexpr int NEW_FILE_TRIES = 8;

enum class Use { CLOSED, READING, REWRITE_BY_RENAME, REWRITE_IN_PLACE };

struct TextFile {
  Use use = Use::CLOSED;
  int handle = -1;     // the file read, or the new file of a rewrite by rename
  int oldFile = -1;    // a rewrite: the file it replaces, locked; in place, the one written
  Text targetName;     // a rewrite by rename: the name the new file takes when complete
  Text temporaryName;  // a rewrite by rename: the new file's name until then
  Text contents;       // a rewrite in place: everything written, put in place at the close
  std::array<std::uint8_t, BUFFER_BYTES> buffer{};
  std::size_t position = 0;
  std::size_t fill = 0;
  bool atEnd = false;
};

TextFile textFile;

bool writing() {
  return textFile.use == Use::REWRITE_BY_RENAME || textFile.use == Use::REWRITE_IN_PLACE;
}

void closeHandle(int& handle) {
  if (handle >= 0) close(handle);
  handle = -1;
}

void discardNewFile() {
  closeHandle(textFile.handle);
  if (!textFile.temporaryName.empty()) unlink(textFile.temporaryName.c_str());
  textFile.temporaryName.clear();
}

// A failed or abandoned rewrite: the new file goes, the old one stays as it was.
void discardFile() {
  discardNewFile();
  closeHandle(textFile.oldFile);
  textFile = TextFile{};
}

[[noreturn]] void failWith(const char* message) {
  discardFile();
  raiseRuntimeError(message);
}

platform::Result<void> writeBuffer() {
  if (textFile.use == Use::REWRITE_IN_PLACE) {
    textFile.contents.append(textFile.buffer.begin(), textFile.buffer.begin() + textFile.fill);
  } else if (auto written = writeAll(textFile.handle, textFile.buffer.data(), textFile.fill);
             !written) {
    return written;
  }
  textFile.fill = 0;
  return {};
}

// Puts the new file on disk and renames it over the old one.
platform::Result<void> renameIntoPlace() {
  if (fsync(textFile.handle) != 0) return platform::systemFailure(errno);
  const int handle = textFile.handle;
  textFile.handle = -1;
  if (close(handle) != 0) return platform::systemFailure(errno);
  if (rename(textFile.temporaryName.c_str(), textFile.targetName.c_str()) != 0) {
    return platform::systemFailure(errno);
  }
  textFile.temporaryName.clear();
  syncDirectoryOf(textFile.targetName);
  return {};
}

// Writes out the rest and puts the new contents in place; on a failure the
// record is left for discardFile.
platform::Result<void> completeRewrite() {
  if (auto written = writeBuffer(); !written) return written;
  auto completed = textFile.use == Use::REWRITE_IN_PLACE
                       ? rewriteInPlace(textFile.oldFile, textFile.contents)
                       : renameIntoPlace();
  if (!completed) return completed;
  closeHandle(textFile.oldFile);
  textFile = TextFile{};
  return {};
}

// The file that a rewrite replaces: the target of a symbolic link, so that the
// link stays.
Text rewriteTarget(const Text& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
  char resolved[PATH_MAX];
  return realpath(name.c_str(), resolved) != nullptr ? Text(resolved) : name;
}

// The new file of a rewrite by rename, locked so that no clean-up takes it;
// false when it cannot have the old file's group (the rewrite then goes in
// place).
bool createNewFile(const Text& name, const Text& target, const struct stat* old) {
  struct stat created {};
  for (int tries = 1;; ++tries) {
    textFile.temporaryName = newFilePattern(target);
    const int handle = mkostemp(textFile.temporaryName.data(), O_CLOEXEC);
    if (handle < 0) {
      textFile.temporaryName.clear();
      failWith(createErrorMessage(errno, name));
    }
    textFile.handle = handle;
    if (claimLock(handle, F_WRLCK) && fstat(handle, &created) == 0 && created.st_nlink > 0) break;
    discardNewFile();
    if (tries == NEW_FILE_TRIES) failWith(PERMISSION_DENIED);
  }
  if (old != nullptr && created.st_gid != old->st_gid &&
      fchown(textFile.handle, static_cast<uid_t>(-1), old->st_gid) != 0) {
    discardNewFile();
    return false;
  }
  const mode_t mode = old != nullptr ? old->st_mode & 07777 : NEW_FILE_MODE;
  if (fchmod(textFile.handle, mode) != 0) failWith(openErrorMessage(errno, true, name));
  return true;
}

bool fillBuffer() {
  if (textFile.atEnd) return false;
  if (textFile.position < textFile.fill) return true;
  ssize_t count = 0;
  do {
    count = read(textFile.handle, textFile.buffer.data(), BUFFER_BYTES);
  } while (count < 0 && errno == EINTR);
  if (count < 0) failWith(readErrorMessage(errno));
  textFile.position = 0;
  textFile.fill = static_cast<std::size_t>(count);
  textFile.atEnd = count == 0;
  return !textFile.atEnd;
}

// The next byte of the file without taking it, or -1 at the end of the file.
int peekByte() {
  if (!fillBuffer()) return -1;
  const int byte = textFile.buffer[textFile.position];
  if (byte == END_OF_FILE_BYTE) {
    textFile.atEnd = true;
    return -1;
  }
  return byte;
}

int nextByte() {
  const int byte = peekByte();
  if (byte >= 0) ++textFile.position;
  return byte;
}

}  // namespace

void openForReading(const Text& name) {
  closeAllFiles();
  FileInUse = name;
  textFile.handle = openDataFile(name);
  textFile.use = Use::READING;
  if (!claimLock(textFile.handle, F_RDLCK)) failWith(PERMISSION_DENIED);
  removeLeftovers(rewriteTarget(name));
}

void openForWriting(const Text& name) {
  closeAllFiles();
  FileInUse = name;
  const Text target = rewriteTarget(name);
  // Read access too where there is, so that a failed write in place can put
  // the old bytes back; without blocking, so that a FIFO is refused at once.
  constexpr int FLAGS = O_NONBLOCK | O_CLOEXEC;
  int oldFile = open(target.c_str(), O_RDWR | FLAGS);
  if (oldFile < 0 && errno == EACCES) oldFile = open(target.c_str(), O_WRONLY | FLAGS);
  if (oldFile < 0 && errno != ENOENT) raiseRuntimeError(openErrorMessage(errno, true, name));
  textFile.oldFile = oldFile;
  textFile.targetName = target;
  textFile.use = Use::REWRITE_BY_RENAME;
  if (oldFile < 0) {
    createNewFile(name, target, nullptr);
    return;
  }
  struct stat old {};
  if (fstat(oldFile, &old) != 0 || !S_ISREG(old.st_mode)) failWith(PATH_FILE_ACCESS_ERROR);
  if (!claimLock(oldFile, F_WRLCK)) failWith(PERMISSION_DENIED);
  removeLeftovers(target);
  if (!renameKeepsAll(old, target) || !createNewFile(name, target, &old)) {
    textFile.use = Use::REWRITE_IN_PLACE;
  }
}

Text readLine() {
  if (peekByte() < 0) raiseRuntimeError(INPUT_PAST_END);
  constexpr auto FULL = static_cast<std::size_t>(TEXT_LIMIT);
  Text line;
  // Every byte taken counts, the dropped zero bytes too, so that a line of
  // them ends at the limit as any other line does.
  std::size_t taken = 0;
  for (;;) {
    // A line longer than a text goes on as the next line; a line end right at
    // the limit still ends this one.
    if (taken == FULL && peekByte() != '\r') break;
    const int byte = nextByte();
    if (byte < 0) break;
    ++taken;
    if (byte == 0) continue;
    if (byte == '\r') {
      if (peekByte() == '\n') ++textFile.position;
      break;
    }
    line += static_cast<char>(byte);
    // A line feed of its own is part of the line, and so is a carriage return
    // right after it.
    if (byte == '\n' && taken < FULL && peekByte() == '\r') {
      line += '\r';
      ++taken;
      ++textFile.position;
    }
  }
  return line;
}

void writeText(const Text& t) {
  for (char byte : t) {
    textFile.buffer[textFile.fill++] = static_cast<std::uint8_t>(byte);
    if (textFile.fill == BUFFER_BYTES) {
      if (const auto written = writeBuffer(); !written) {
        failWith(writeErrorMessage(written.failure().errorNumber));
      }
    }
  }
}

void endLine() {
  writeText("\r\n");
}

void closeFile() {
  if (!writing()) {
    closeHandle(textFile.handle);
    textFile = TextFile{};
    FileInUse.clear();
    return;
  }
  if (const auto completed = completeRewrite(); !completed) {
    failWith(writeErrorMessage(completed.failure().errorNumber));
  }
  FileInUse.clear();
}

void closeAllFiles() {
  if (!writing()) {
    closeFile();
  } else if (!completeRewrite()) {
    discardFile();
  }
  FileInUse.clear();
}

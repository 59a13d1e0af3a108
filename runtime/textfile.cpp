// Sequential text files. A rewrite goes to a new file next to the old one and
// is renamed over it only once it is complete and on disk, so a failed rewrite
// leaves the old file whole.
#include "runtime/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "runtime/fileerrors.h"
#include "runtime/services.h"

namespace {

constexpr std::size_t BUFFER_BYTES = 512;
constexpr int END_OF_FILE_BYTE = 26;
constexpr mode_t NEW_FILE_MODE = 0644;
constexpr const char* PERMISSION_DENIED = "Permission denied";
constexpr const char* ACCESS_ERROR = "Path/File access error";

struct TextFile {
  int handle = -1;   // the file read, or the new file being written
  int oldFile = -1;  // a rewrite: the file it replaces, held for the lock claim
  bool writing = false;
  Text targetName;     // a rewrite: the name the new file takes when complete
  Text temporaryName;  // a rewrite: the new file's name until then
  std::array<std::uint8_t, BUFFER_BYTES> buffer{};
  std::size_t position = 0;
  std::size_t fill = 0;
  bool atEnd = false;
};

TextFile textFile;

void closeHandle(int& handle) {
  if (handle >= 0) close(handle);
  handle = -1;
}

// A failed or abandoned rewrite: the new file goes, the old one stays as it was.
void discardFile() {
  closeHandle(textFile.handle);
  closeHandle(textFile.oldFile);
  if (!textFile.temporaryName.empty()) unlink(textFile.temporaryName.c_str());
  textFile = TextFile{};
}

[[noreturn]] void failWith(const char* message) {
  discardFile();
  raiseRuntimeError(message);
}

// Takes a lock claim on the whole file; false when another process holds a
// conflicting one. File systems without locks give no claim and no conflict.
bool claimLock(int handle, short type) {
  struct flock claim {};
  claim.l_type = type;
  claim.l_whence = SEEK_SET;
  return fcntl(handle, F_SETLK, &claim) == 0 || (errno != EAGAIN && errno != EACCES);
}

// Returns 0, or the error of the failed write.
int writeBuffer() {
  std::size_t written = 0;
  while (written < textFile.fill) {
    const ssize_t count =
        write(textFile.handle, textFile.buffer.data() + written, textFile.fill - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    // The disk took part of it and nothing more.
    if (count == 0) return ENOSPC;
    written += static_cast<std::size_t>(count);
  }
  textFile.fill = 0;
  return 0;
}

void syncDirectoryOf(const Text& name) {
  const std::size_t slash = name.find_last_of('/');
  const Text directory = slash == Text::npos ? Text(".") : name.substr(0, slash + 1);
  const int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

// Writes out the rest, puts the new file on disk and renames it over the old
// one. Returns 0, or the error that stopped it (the record is then left for
// discardFile).
int completeRewrite() {
  if (const int error = writeBuffer(); error != 0) return error;
  if (fsync(textFile.handle) != 0) return errno;
  const int handle = textFile.handle;
  textFile.handle = -1;
  if (close(handle) != 0) return errno;
  if (rename(textFile.temporaryName.c_str(), textFile.targetName.c_str()) != 0) return errno;
  textFile.temporaryName.clear();
  syncDirectoryOf(textFile.targetName);
  closeHandle(textFile.oldFile);
  textFile = TextFile{};
  return 0;
}

// The file that a rewrite replaces: the target of a symbolic link, so that the
// link stays.
Text rewriteTarget(const Text& name) {
  struct stat status {};
  if (lstat(name.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return name;
  char resolved[PATH_MAX];
  return realpath(name.c_str(), resolved) != nullptr ? Text(resolved) : name;
}

bool fillBuffer() {
  if (textFile.atEnd) return false;
  if (textFile.position < textFile.fill) return true;
  ssize_t count = 0;
  do {
    count = read(textFile.handle, textFile.buffer.data(), BUFFER_BYTES);
  } while (count < 0 && errno == EINTR);
  if (count < 0) failWith(writeErrorMessage(errno));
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
  const int handle = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) raiseRuntimeError(openErrorMessage(errno, false, name));
  textFile.handle = handle;
  struct stat status {};
  if (fstat(handle, &status) != 0 || S_ISDIR(status.st_mode)) failWith(ACCESS_ERROR);
  if (!claimLock(handle, F_RDLCK)) failWith(PERMISSION_DENIED);
}

void openForWriting(const Text& name) {
  closeAllFiles();
  const Text target = rewriteTarget(name);
  mode_t mode = NEW_FILE_MODE;
  const int oldFile = open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (oldFile < 0 && errno != ENOENT) raiseRuntimeError(openErrorMessage(errno, true, name));
  textFile.oldFile = oldFile;
  if (oldFile >= 0) {
    struct stat status {};
    if (fstat(oldFile, &status) == 0) mode = status.st_mode & 07777;
    if (!claimLock(oldFile, F_WRLCK)) failWith(PERMISSION_DENIED);
  }
  const std::size_t slash = target.find_last_of('/');
  const Text directory = slash == Text::npos ? Text() : target.substr(0, slash + 1);
  const Text base = slash == Text::npos ? target : target.substr(slash + 1);
  Text pattern = directory + "." + base + ".XXXXXX";
  const int handle = mkostemp(pattern.data(), O_CLOEXEC);
  if (handle < 0) failWith(openErrorMessage(errno, true, name));
  textFile.handle = handle;
  textFile.temporaryName = pattern;
  textFile.targetName = target;
  textFile.writing = true;
  if (fchmod(handle, mode) != 0) failWith(openErrorMessage(errno, true, name));
}

Text readLine() {
  if (peekByte() < 0) raiseRuntimeError("Input past end of file");
  constexpr auto FULL = static_cast<std::size_t>(TEXT_LIMIT);
  Text line;
  for (;;) {
    // A line longer than a text goes on as the next line; a line end right at
    // the limit still ends this one.
    if (line.size() == FULL && peekByte() != '\r') break;
    const int byte = nextByte();
    if (byte < 0) break;
    if (byte == 0) continue;
    if (byte == '\r') {
      if (peekByte() == '\n') ++textFile.position;
      break;
    }
    line += static_cast<char>(byte);
    // A line feed of its own is part of the line, and so is a carriage return
    // right after it.
    if (byte == '\n' && line.size() < FULL && peekByte() == '\r') {
      line += '\r';
      ++textFile.position;
    }
  }
  return line;
}

void writeText(const Text& t) {
  for (char byte : t) {
    textFile.buffer[textFile.fill++] = static_cast<std::uint8_t>(byte);
    if (textFile.fill == BUFFER_BYTES) {
      if (const int error = writeBuffer(); error != 0) failWith(writeErrorMessage(error));
    }
  }
}

void endLine() {
  writeText("\r\n");
}

void closeFile() {
  if (!textFile.writing) {
    closeHandle(textFile.handle);
    textFile = TextFile{};
    return;
  }
  if (const int error = completeRewrite(); error != 0) failWith(writeErrorMessage(error));
}

void closeAllFiles() {
  if (!textFile.writing) {
    closeFile();
  } else if (completeRewrite() != 0) {
    discardFile();
  }
}

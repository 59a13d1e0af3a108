#include "runtime/datafile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/errors.h"
#include "runtime/fileerrors.h"

namespace {

bool isRegularFile(int handle) {
  struct stat status {};
  return fstat(handle, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

int openDataFile(const Text& name) {
  // Without blocking, so that a FIFO does not wait for its writer; a regular
  // file reads the same either way.
  const int handle = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) raiseRuntimeError(openErrorMessage(errno, false, name));
  if (!isRegularFile(handle)) {
    close(handle);
    raiseRuntimeError(PATH_FILE_ACCESS_ERROR);
  }
  return handle;
}

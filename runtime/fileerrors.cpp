// The messages of failed file operations, from the errors of Linux.
#include "runtime/fileerrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "runtime/errors.h"

namespace {

bool isLockConflict(int errorNumber) {
  return errorNumber == EAGAIN || errorNumber == EWOULDBLOCK || errorNumber == ETXTBSY;
}

bool isAccessRefusal(int errorNumber) {
  // A socket or a device without its driver cannot be opened at all.
  return errorNumber == EACCES || errorNumber == EPERM || errorNumber == EROFS ||
         errorNumber == EISDIR || errorNumber == ENXIO || errorNumber == ENODEV;
}

// The directory part of a name is there (the current directory for a bare name).
bool directoryExists(const Text& name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == Text::npos) return true;
  const Text directory = slash == 0 ? Text("/") : name.substr(0, slash);
  struct stat status {};
  return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

const char* openErrorMessage(int errorNumber, bool forWriting) {
  if (errorNumber == ENOTDIR || (errorNumber == ENOENT && forWriting)) return PATH_NOT_FOUND;
  if (isAccessRefusal(errorNumber)) return PATH_FILE_ACCESS_ERROR;
  if (isLockConflict(errorNumber)) return PERMISSION_DENIED;
  // Any other failure to open for reading, a missing file first of all.
  if (!forWriting) return FILE_NOT_FOUND;
  if (errorNumber == EMFILE || errorNumber == ENFILE || errorNumber == ENOSPC) {
    return TOO_MANY_FILES;
  }
  return PATH_FILE_ACCESS_ERROR;
}

const char* openErrorMessage(int errorNumber, bool forWriting, const Text& name) {
  if (errorNumber == ENOENT && !directoryExists(name)) return PATH_NOT_FOUND;
  return openErrorMessage(errorNumber, forWriting);
}

const char* createErrorMessage(int errorNumber, const Text& name) {
  // Out of quota is out of room, at the create as at a write.
  if (errorNumber == EDQUOT) return DISK_FULL;
  return openErrorMessage(errorNumber, true, name);
}

const char* writeErrorMessage(int errorNumber) {
  if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG) return DISK_FULL;
  if (isLockConflict(errorNumber)) return PERMISSION_DENIED;
  return PATH_FILE_ACCESS_ERROR;
}

const char* readErrorMessage(int errorNumber) {
  if (isLockConflict(errorNumber)) return PERMISSION_DENIED;
  return PATH_FILE_ACCESS_ERROR;
}

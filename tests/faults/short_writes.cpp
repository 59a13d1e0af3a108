// Preloaded into the program by rewrite_faults.sh: writes to hi.dat and to the
// new files of its rewrite go short, as KELMORAN_SHORT_WRITES says.
//   one-byte    every write takes one byte at most
//   then-full   the first write takes half its bytes, every later one fails
//               with ENOSPC, as a disk that fills up
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using WriteCall = ssize_t (*)(int, const void*, size_t);

bool isTableFile(int handle) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0) return false;
  const std::string_view path(target, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  const std::string_view name = path.substr(slash + 1);
  return name == "hi.dat" || name.starts_with(".hi.dat.");
}

int writesSeen = 0;

}  // namespace

extern "C" ssize_t write(int handle, const void* bytes, size_t count) {
  static const auto realWrite = reinterpret_cast<WriteCall>(dlsym(RTLD_NEXT, "write"));
  const char* mode = std::getenv("KELMORAN_SHORT_WRITES");
  if (mode == nullptr || count == 0 || !isTableFile(handle)) return realWrite(handle, bytes, count);
  if (std::strcmp(mode, "one-byte") == 0) return realWrite(handle, bytes, 1);
  if (writesSeen++ == 0) return realWrite(handle, bytes, (count + 1) / 2);
  errno = ENOSPC;
  return -1;
}

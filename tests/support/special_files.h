// Names that lead to something other than a regular file, made in a scratch
// directory for the tests of the game's files.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Makes "dir", "fifo", "socket", "zero" (a symbolic link to /dev/zero),
// "chardev" (a node of the null device, or where this user may not make one, a
// symbolic link to /dev/zero) and "block" (a block device node, where this user
// may make one) in directory; returns the names made. A rewrite that went wrong
// would replace only the nodes in directory, never a device of /dev.
inline std::vector<std::string> makeSpecialFiles(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  std::vector<std::string> names = {"chardev", "dir", "fifo", "zero"};
  fs::create_directory(directory / "dir");
  mkfifo((directory / "fifo").c_str(), 0666);
  fs::create_symlink("/dev/zero", directory / "zero");
  if (mknod((directory / "chardev").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    fs::create_symlink("/dev/zero", directory / "chardev");
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (directory / "socket").string();
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  if (socketPath.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      names.push_back("socket");
    }
  }
  close(listener);
  // The loop device's numbers: opening it touches nothing.
  if (mknod((directory / "block").c_str(), S_IFBLK | 0666, makedev(7, 0)) == 0) {
    names.push_back("block");
  }
  std::sort(names.begin(), names.end());
  return names;
}

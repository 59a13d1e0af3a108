// Files on the real file system for the tests: a scratch directory that goes
// away with all it holds, and whole files read and written.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

// The bytes of the whole file; "" when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// Makes or replaces the file with exactly these bytes; false if they could
// not all be written.
inline bool writeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes. Others may read and search it, as some tests run
// the program inside it as user nobody.
class ScratchDirectory {
 public:
  // Whether the directory is the current one while it lives.
  enum class Enter { NO, YES };

  explicit ScratchDirectory(Enter enter = Enter::NO) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "kelmoran-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
    }
    path_ = pattern;
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    if (enter == Enter::YES) {
      previous_ = fs::current_path();
      fs::current_path(path_);
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The lines of a text file as the file rules give them, worked out on the
// whole file at once: byte 26 or the end of the data ends the file; a carriage
// return (with a line feed right after it) ends a line; a line feed alone
// belongs to the line, and so does a carriage return right after it; zero
// bytes are dropped but count; a line ends after 32 767 bytes taken unless a
// carriage return comes next, which then ends it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string> textLines(std::string_view file) {
  constexpr std::size_t LIMIT = 32767;
  const std::size_t end = std::min(file.find('\x1a'), file.size());
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < end) {
    std::string line;
    std::size_t taken = 0;
    while (at < end) {
      if (taken == LIMIT) {
        if (file[at] != '\r') break;
      }
      const char byte = file[at++];
      ++taken;
      if (byte == '\r') {
        if (at < end && file[at] == '\n') ++at;
        break;
      }
      if (byte != '\0') line += byte;
      if (byte == '\n' && taken < LIMIT && at < end && file[at] == '\r') {
        line += '\r';
        ++taken;
        ++at;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace fuzz

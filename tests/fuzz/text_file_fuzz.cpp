// readLine over any file contents: the lines read are the lines of the file
// rules, and reading past the last one is "Input past end of file".
#include "runtime/errors.h"
#include "runtime/textfile.h"
#include "support/fuzz_support.h"
#include "support/text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enterScratchDirectory();
  const std::string_view file = fuzz::bytesOf(data, size);
  writeFile("lines.txt", file);
  const std::vector<std::string> expected = fuzz::textLines(file);
  openForReading("lines.txt");
  for (const std::string& line : expected) {
    fuzz::require(readLine() == line, "each line as the file rules give it");
  }
  try {
    readLine();
    fuzz::require(false, "no line after the last");
  } catch (const RuntimeError& error) {
    fuzz::require(error.message == "Input past end of file", "Input past end of file");
  }
  closeFile();
  return 0;
}

// The screen-image loader over any file: a whole image (seven header bytes,
// the length in bytes 5 and 6, then that many bytes) lands on the screen,
// anything shorter is "Bad file mode".
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/errors.h"
#include "runtime/screen.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::enterScratchDirectory();
  writeFile("image.bin", fuzz::bytesOf(data, size));
  Screen.fill(7);
  const std::size_t length = size >= 7 ? (data[5] | data[6] << 8) : 0;
  const bool whole = size >= 7 && size >= 7 + length;
  std::string message;
  try {
    loadScreenImage("image.bin");
  } catch (const RuntimeError& error) {
    message = error.message;
  }
  if (!whole) {
    fuzz::require(message == "Bad file mode", "a short image is Bad file mode");
    return 0;
  }
  fuzz::require(message.empty(), "a whole image loads");
  const std::size_t shown = std::min<std::size_t>(length, SCREEN_BYTES);
  fuzz::require(std::memcmp(Screen.data(), data + 7, shown) == 0, "the image is on the screen");
  fuzz::require(std::all_of(Screen.begin() + static_cast<long>(shown), Screen.end(),
                            [](std::uint8_t pixel) { return pixel == 7; }),
                "the rest of the screen is untouched");
  return 0;
}

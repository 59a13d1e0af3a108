// numberValue over any text: never a crash, never NaN; blanks between the
// characters of a decimal number change nothing, and plain digits read as
// the C library reads them.
#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/texts.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::bytesOf(data, size));
  const double value = numberValue(text);
  fuzz::require(!std::isnan(value), "a number is never NaN");
  // Only the first 255 characters are looked at.
  if (text.size() <= 255 && text.find('&') == std::string::npos) {
    std::string packed;
    for (char c : text) {
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') packed += c;
    }
    fuzz::require(value == numberValue(packed), "blanks inside a decimal number are skipped");
    if (!packed.empty() && packed.find_first_not_of("0123456789") == std::string::npos) {
      fuzz::require(value == std::strtod(packed.c_str(), nullptr), "digits read as strtod");
    }
  }
  return 0;
}

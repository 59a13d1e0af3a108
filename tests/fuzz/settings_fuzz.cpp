// The settings file's parser and its edit over any text: each thing left out
// is one short line; an edit that changes nothing gives the text back byte for
// byte; an edit to other values gives a text that reads back as those values,
// keeps every line that is not one of the game's settings, in order, and is
// itself left as it is by a second edit. The first bytes choose the values.
#include <string>
#include <vector>

#include "app/settings.h"
#include "support/fuzz_support.h"

namespace {

using platform::SdlHostOptions;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1) {
    lines.push_back(text.substr(start, feed - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A line that may give a value of the game's: its name first, then '='.
bool namesASetting(const std::string& line) {
  static const char* const NAMES[] = {"x",
                                      "y",
                                      "width",
                                      "height",
                                      "fullscreen",
                                      "integer_scale",
                                      "square_pixels",
                                      "volume",
                                      "mute",
                                      "on_focus_loss",
                                      "4",
                                      "5",
                                      "6",
                                      "space",
                                      "enter",
                                      "esc"};
  std::size_t i = line.find_first_not_of(" \t\xEF\xBB\xBF");
  if (i == std::string::npos) return false;
  for (const char* name : NAMES) {
    const std::string n(name);
    if (line.compare(i, n.size(), n) != 0) continue;
    const std::size_t after = line.find_first_not_of(" \t", i + n.size());
    if (after != std::string::npos && line[after] == '=') return true;
  }
  return false;
}

// Whether what the game keeps of the two is the same.
bool sameSettings(const SdlHostOptions& a, const SdlHostOptions& b) {
  const auto& p = a.place;
  const auto& q = b.place;
  const bool sized = p.width > 0 && p.height > 0;
  return p.positioned == q.positioned && (!p.positioned || (p.x == q.x && p.y == q.y)) &&
         sized == (q.width > 0 && q.height > 0) &&
         (!sized || (p.width == q.width && p.height == q.height)) && a.fullscreen == b.fullscreen &&
         a.volume == b.volume && a.mute == b.mute && a.pauseOnFocusLoss == b.pauseOnFocusLoss &&
         a.shape == b.shape && a.keys == b.keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t CHOICE_BYTES = 8;
  if (size < CHOICE_BYTES) return 0;
  const std::uint8_t* choice = data;
  const std::string text(fuzz::bytesOf(data + CHOICE_BYTES, size - CHOICE_BYTES));

  SdlHostOptions given;
  for (const std::string& line : parseSettings(text, given)) {
    fuzz::require(line.find('\n') == std::string::npos, "each thing left out is one line");
    fuzz::require(line.size() <= 300, "a line quotes the text only in part");
  }
  fuzz::require(editSettings(text, given) == text, "an edit that changes nothing keeps the text");

  SdlHostOptions wanted = given;
  const auto bit = [&](int n) { return (choice[0] >> n & 1) != 0; };
  if (bit(0)) {
    wanted.place.positioned = !wanted.place.positioned;
    wanted.place.x = (choice[1] - 128) * 8000;
    wanted.place.y = choice[2] * 3;
  }
  if (bit(1)) {
    wanted.place.width = bit(5) ? 0 : 320 + choice[3] * 28;
    wanted.place.height = bit(5) ? 0 : 240 + choice[4] * 16;
  }
  if (bit(2)) wanted.fullscreen = !wanted.fullscreen;
  if (bit(3)) {
    wanted.volume = choice[5] % 101;
    wanted.mute = (choice[6] & 1) != 0;
  }
  if (bit(4)) wanted.shape.squarePixels = !wanted.shape.squarePixels;
  if (bit(6)) wanted.keys.clear();
  if (bit(7)) wanted.pauseOnFocusLoss = (choice[7] & 1) != 0;

  const std::string edited = editSettings(text, wanted);
  SdlHostOptions read;
  static_cast<void>(parseSettings(edited, read));
  fuzz::require(sameSettings(read, wanted), "the edited text reads back as the values");
  fuzz::require(editSettings(edited, wanted) == edited, "a second edit keeps the text");
  const std::vector<std::string> before = linesOf(text), after = linesOf(edited);
  std::size_t at = 0;
  for (const std::string& line : before) {
    if (namesASetting(line)) continue;
    while (at < after.size() && after[at] != line) ++at;
    fuzz::require(at < after.size(), "every other line is kept, in order");
    ++at;
  }
  return 0;
}

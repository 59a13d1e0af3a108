#include "platform/screenshot.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "pc/vga.h"
#include "platform/png_writer.h"
#include "platform/presented_picture.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The screen as shown: each frame pixel a block of 5 x 6 (4:3, 1600 x 1200),
// or 5 x 5 with square pixels. Whole blocks keep every edge sharp.
constexpr int SHOWN_SCALE_X = pc::VGA_PIXEL_BLOCK_ACROSS;
constexpr int SHOWN_SCALE_Y = pc::VGA_PIXEL_BLOCK_DOWN;
// A frame pixel is 1.2 times as high as it is wide: 6 per unit across, 5 down.
constexpr PngOptions FRAME_ASPECT{pc::VGA_PIXEL_BLOCK_DOWN, pc::VGA_PIXEL_BLOCK_ACROSS, true};
constexpr int MOST_SHOTS_A_SECOND = 100;

std::optional<fs::path> absolute(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

fs::path homeFolder(const std::function<std::optional<std::string>(const char*)>& getenv) {
  if (const auto home = absolute(getenv("HOME"))) return *home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

// The value of XDG_PICTURES_DIR="..." in user-dirs.dirs: "$HOME/..." or an
// absolute path, with backslash escapes.
std::optional<fs::path> picturesEntry(const fs::path& file, const fs::path& home) {
  std::ifstream in(file);
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::optional<fs::path> found;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    std::string value;
    std::size_t i = key.size();
    for (; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    if (i == line.size()) continue;  // no closing quote
    if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
      found = home / value.substr(std::min<std::size_t>(value.size(), 6));
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(value);
    }
  }
  return found;
}

}  // namespace

fs::path screenshotFolder(const std::function<std::optional<std::string>(const char*)>& getenv) {
  const fs::path home = homeFolder(getenv);
  const fs::path config = absolute(getenv("XDG_CONFIG_HOME")).value_or(home / ".config");
  const fs::path pictures =
      picturesEntry(config / "user-dirs.dirs", home).value_or(home / "Pictures");
  return pictures / "Kelmoran";
}

Result<Screenshot> writeScreenshots(const fs::path& folder, const std::tm& localTime,
                                    const std::uint8_t* pixels, const Palette& palette,
                                    bool squarePixels, const ColourLook& look) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return during("cannot make " + folder.string(), systemFailure(error.value()));
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "kelmoran-%Y-%m-%d-%H%M%S", &localTime);
  // The first pair of names not taken yet, a name that a link of any kind
  // holds included; creating the files only when they do not exist keeps a
  // race from replacing one, and a name taken in that race moves on to the
  // next pair. The pair is written whole or not at all.
  const auto taken = [](const fs::path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
  };
  for (int n = 1; n <= MOST_SHOTS_A_SECOND; ++n) {
    const std::string base = std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n));
    const Screenshot shot{folder / (base + ".png"), folder / (base + "-320x200.png")};
    if (taken(shot.shown) || taken(shot.frame)) continue;
    const int scaleY = squarePixels ? SHOWN_SCALE_X : SHOWN_SCALE_Y;
    auto written = writePng(shot.frame, frameImage(pixels, palette), FRAME_ASPECT);
    if (!written && written.failure().errorNumber == EEXIST) continue;
    if (!written) return during("cannot write " + shot.frame.string(), written.failure());
    const RgbImage shown = presentedPicture(pixels, palette, FRAME_WIDTH * SHOWN_SCALE_X,
                                            FRAME_HEIGHT * scaleY, {squarePixels, true}, look);
    written = writePng(shot.shown, shown, {0, 0, true});
    if (!written) fs::remove(shot.frame, error);
    if (!written && written.failure().errorNumber == EEXIST) continue;
    if (!written) return during("cannot write " + shot.shown.string(), written.failure());
    return shot;
  }
  return failureOf(std::string("too many screenshots named ") + stamp);
}

}  // namespace platform

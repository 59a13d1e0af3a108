// Screenshots of a window run: the screen as shown, sharp and at least
// 960 x 720, and the 320 x 200 frame itself with the shape of its pixels, both
// into the player's pictures folder.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/colours.h"
#include "platform/platform.h"
#include "platform/result.h"

namespace platform {

// $XDG_PICTURES_DIR/Kelmoran, XDG_PICTURES_DIR as user-dirs.dirs in the
// configuration folder names it, else ~/Pictures/Kelmoran. getenv looks up the
// environment.
std::filesystem::path screenshotFolder(
    const std::function<std::optional<std::string>(const char*)>& getenv);

struct Screenshot {
  std::filesystem::path shown;  // the screen as shown
  std::filesystem::path frame;  // the 320 x 200 frame
};

// Writes both pictures into the folder (made if missing), named by the local
// time, never over an existing file. squarePixels: the screen shows the frame
// without the 4:3 stretch; look: the colours it is shown in (the frame's own
// picture keeps the game's). The failure names the folder or the file.
Result<Screenshot> writeScreenshots(const std::filesystem::path& folder, const std::tm& localTime,
                                    const std::uint8_t* pixels, const Palette& palette,
                                    bool squarePixels, const ColourLook& look = {});

}  // namespace platform

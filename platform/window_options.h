// What a window run is asked for, as the command line, the settings file and
// the window host share it: free of every host's library, so that the
// command line, which the page is built with too, reads it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/comforts.h"
#include "platform/frame_layout.h"
#include "platform/keybuffer.h"
#include "platform/pad.h"
#include "platform/sound/gain.h"

namespace platform {

// How the picture reaches the screen. AUTO takes the window surface on X11,
// where SDL pushes it as a shared memory image without any GL context (the
// cheapest path, also without a graphics card), and the renderer elsewhere
// (Wayland, KMSDRM), where the window surface is itself a GL texture, unless
// that GL is rasterized on the CPU.
enum class Renderer { AUTO, SURFACE, GPU };

// Where the window is on the desktop, kept between runs.
struct WindowPlace {
  bool positioned = false;    // else centred
  int x = 0, y = 0;           // top-left corner, on the desktop
  int width = 0, height = 0;  // the windowed size; 0 for the size of the scale
  bool fullscreen = false;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// A key of the keyboard (by its SDL key name, such as "Left" or "Keypad 8")
// that types one of the game's keys as well as that key itself does.
struct KeyBinding {
  std::string hostKey;
  Keystroke gameKey;
  friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

// A pad's button that types one of the game's keys in place of its action.
struct PadBinding {
  PadButton button = PadButton::A;
  Keystroke gameKey;
  friend bool operator==(const PadBinding&, const PadBinding&) = default;
};

// How a window run ends, for the settings: where the window was and, when
// the mute or volume keys changed it, the sound's level.
struct WindowEnd {
  WindowPlace place;
  bool soundChanged = false;
  int volume = 0;
  bool mute = false;
  bool resized = false;  // the player gave the window another size than it opened with
};

struct SdlHostOptions {
  int scale = 3;  // window of scale * 320 x scale * 240, unless place has a size
  bool fullscreen = false;
  int volume = sound::DEFAULT_VOLUME;  // 0 ... 100
  bool mute = false;
  Renderer renderer = Renderer::AUTO;
  // Kept between runs in the settings file, with the volume and mute above.
  WindowPlace place;                    // its fullscreen is ignored here: `fullscreen` says
  bool pauseOnFocusLoss = true;         // losing the focus or being minimised pauses
  FrameShape shape;                     // square pixels, whole factors only
  ColourLook look;                      // the block cells' colours and marks
  std::vector<KeyBinding> keys;         // extra keys; none, so the game's keys are the PC's
  std::vector<PadBinding> padKeys;      // a pad's buttons bound to the game's keys
  std::string padMappings;              // a file of SDL's controller mappings, beside its own
  Comforts comforts = PLAYER_COMFORTS;  // all off with --classic
  // Whether a game is being played, where a pad's Start pauses.
  std::function<bool()> playing;
  // Told once, when the window closes, how it ends.
  std::function<void(const WindowEnd&)> closing;
  std::string iconFile;  // a PNG for the window's icon; none if empty or unreadable
  bool verbose = false;  // say on standard error how the picture reaches the screen
};

}  // namespace platform

// Preloaded into the program by the gamepad window test: a game controller of
// SDL's virtual joysticks, plugged in, pressed and pulled out as the lines
// written to the FIFO that KELMORAN_PAD_FIFO names say:
//   attach                plugs the pad in (once SDL's controllers are up): a
//                         game controller, which SDL maps by itself
//   attach joystick       the same as a joystick that SDL has no mapping for
//   detach                pulls it out
//   press BUTTON          down, 80 ms, up (BUTTON by SDL's name: a, start, dpleft)
//   down BUTTON, up BUTTON
//   axis AXIS VALUE       an axis (leftx, lefty) to -32768 ... 32767
// Each line is carried out on a thread of its own reading the FIFO; SDL's
// joystick calls take SDL's joystick lock, so they may come from there.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int VIRTUAL_AXES = SDL_CONTROLLER_AXIS_MAX, VIRTUAL_BUTTONS = 15;

void fail(const std::string& why) {
  std::fprintf(stderr, "virtual pad: %s\n", why.c_str());
  std::exit(3);
}

void sleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void serve(const std::string& fifo) {
  std::ifstream commands(fifo);
  SDL_Joystick* pad = nullptr;
  int index = -1;
  for (std::string line; std::getline(commands, line);) {
    std::istringstream words(line);
    std::string command, name;
    int value = 0;
    words >> command >> name >> value;
    if (command == "attach") {
      while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) sleepMs(10);
      index = SDL_JoystickAttachVirtual(
          name == "joystick" ? SDL_JOYSTICK_TYPE_ARCADE_PAD : SDL_JOYSTICK_TYPE_GAMECONTROLLER,
          VIRTUAL_AXES, VIRTUAL_BUTTONS, 0);
      pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
      if (pad == nullptr) fail(std::string("cannot attach: ") + SDL_GetError());
    } else if (command == "detach") {
      SDL_JoystickClose(pad);
      SDL_JoystickDetachVirtual(index);
      pad = nullptr;
    } else if (command == "press" || command == "down" || command == "up") {
      const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
      if (button == SDL_CONTROLLER_BUTTON_INVALID || pad == nullptr) fail("cannot press " + name);
      if (command != "up") SDL_JoystickSetVirtualButton(pad, button, 1);
      if (command == "press") sleepMs(80);
      if (command != "down") SDL_JoystickSetVirtualButton(pad, button, 0);
    } else if (command == "axis") {
      const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
      if (axis == SDL_CONTROLLER_AXIS_INVALID || pad == nullptr) fail("cannot move " + name);
      SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(value));
    } else if (!command.empty()) {
      fail("unknown command: " + line);
    }
  }
}

// Only the program reads the FIFO: the processes that it starts (a
// sanitizer's symbolizer) inherit the preload but not the name.
struct Start {
  Start() {
    const char* fifo = std::getenv("KELMORAN_PAD_FIFO");
    if (fifo == nullptr) return;
    std::thread(serve, std::string(fifo)).detach();
    unsetenv("KELMORAN_PAD_FIFO");
  }
} start;

}  // namespace

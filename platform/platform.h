// The one door to the outside world: frame presentation, keys, the time of day,
// the speaker and its tick source, standard output. Nothing above this layer
// reads the real clock or the real keyboard, so a run can be scripted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/vga.h"
#include "platform/keybuffer.h"
#include "platform/pc_clock.h"
#include "platform/tones.h"

namespace platform {

inline constexpr int FRAME_WIDTH = pc::VGA_WIDTH_PIXELS;
inline constexpr int FRAME_HEIGHT = pc::VGA_HEIGHT_PIXELS;
inline constexpr int FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT;

// The display's refresh as hosts take it when they know no other, and the
// period of one of its frames, rounded to the microsecond: the longest wait
// for a frame or a music tick, and the frame that a held picture stays.
inline constexpr int DISPLAY_REFRESH_HZ = 60;
inline constexpr std::int64_t DISPLAY_FRAME_MICROSECONDS =
    (1000000 + DISPLAY_REFRESH_HZ / 2) / DISPLAY_REFRESH_HZ;

// What a replay in a window shows over its picture.
enum class ReplayView {
  NONE,     // no replay
  PLAYING,  // the marker of a replay
  PAUSED,   // the marker, and the cue of a pause
  ENDED,    // the end card: watch again or close
};

// 256 entries of 6-bit red, green, blue.
using Palette = std::uint8_t[256][3];

class Host {
 public:
  virtual ~Host() = default;

  // The frame to show (FRAME_BYTES palette indices, row by row) and its palette.
  // Both stay valid for the host's lifetime; the host only reads them.
  virtual void attachFrame(const std::uint8_t* pixels, const Palette* palette) = 0;
  // A count that the program moves on at each drawing into the frame: while
  // it stands, the frame is as it was, and a host that compares frames need
  // not. Stays valid for the host's lifetime.
  virtual void attachFrameWrites(const std::uint32_t* writes) { (void)writes; }

  // One poll of the program (pollKey, clockSeconds, queuedNotes) or one turn of a
  // service's wait loop: handle pending events (keys into keys(), window close,
  // signals) and present the frame if a display frame is due and it changed.
  // In a headless run this is where virtual time advances by one step.
  virtual void poll() = 0;

  // The program has polled and goes round its loop again: the host sleeps as
  // long as the idle policy (idle_policy.h) allows, that is until the next key
  // event, clock tick, music tick, key repeat or display frame due, once a few
  // polls in a row have found nothing new.
  virtual void idle() = 0;

  // Shows the frame now and keeps it on screen for one display frame
  // (headless: DISPLAY_FRAME_MICROSECONDS of virtual time).
  virtual void holdFrame() = 0;

  // The time of day in hundredths of a second since midnight, 0 ... 8639999,
  // advancing in steps of the system tick.
  virtual std::int32_t clockHundredths() = 0;

  // The PC's 15-keystroke buffer, filled by poll().
  virtual KeyBuffer& keys() = 0;

  // The window was closed, or SIGINT or SIGTERM arrived: the program should end.
  virtual bool quitRequested() = 0;

  // Standard output of the program.
  virtual void writeOutput(std::string_view bytes) = 0;
  // Standard input or standard output is not a terminal.
  virtual bool consoleRedirected() = 0;

  // The speaker and the music timer.
  virtual ToneDevice& tones() = 0;

  // Ends the presentation (the display mode of the start is restored).
  virtual void restoreDisplay() = 0;

  // The display's refresh rate: a held frame stays one period of it.
  virtual int refreshHz() { return DISPLAY_REFRESH_HZ; }

  // The game's line entry starts to wait for a line (true), or has its line or
  // was broken off (false). The exact game takes no notice; a host with the
  // comforts acts on it (a fresh name drops the keys typed before). It must
  // neither poll nor take anything from outside, so that a run goes the same
  // whatever the host does with it.
  virtual void lineEntry(bool waiting) { static_cast<void>(waiting); }
  // A game has ended, and a new entry went into the table: its lines as the
  // file has them (code page 437), the new one at `marked`. Told, as the line
  // entry is, for a host that shows the end of a game; the same holds.
  virtual void gameOver() {}
  // A replay runs on this host, is paused or has ended; true when the host
  // shows it (at the end: the card, and the viewer's key that answers it).
  virtual bool showReplay(ReplayView view) {
    static_cast<void>(view);
    return false;
  }
  virtual void tableEntered(const std::vector<std::string>& rows, int marked) {
    static_cast<void>(rows);
    static_cast<void>(marked);
  }
};

// The host of this run; set once by main (or by a test fixture) before anything
// else runs.
Host& host();
void setHost(Host* host);

}  // namespace platform

// The speaker of a window run: SDL's audio device or, with no device, a silent
// tick source on the monotonic clock so that tunes keep their lengths.
#pragma once

#include <functional>
#include <memory>

#include "platform/tones.h"

namespace platform {

// The speaker with the controls of the host: the listener's volume and mute,
// and the pause of the program.
class Speaker : public ToneDevice {
 public:
  // Volume 0 ... 100 (see sound::volumeGain); a change glides, a mute fades out
  // in a few milliseconds. Called without the lock.
  virtual void setLevel(int volume, bool muted) = 0;
  // While paused the music timer stands still and the speaker is silent; the
  // ticks go on from where they stopped. Called without the lock.
  virtual void setPaused(bool paused) = 0;
  // True for the silent tick source, which stands in when there is no device.
  virtual bool silent() const { return false; }
  // Called by the program's thread between its polls: a device that has
  // played nothing but silence for a while, with the timer stopped or paused,
  // is closed, so that its thread no longer wakes for every buffer, and opened
  // again by the next note, music timer or the end of the pause, which it
  // plays as it would have.
  virtual void rest() {}
};

// Opens SDL's audio subsystem and device at this level; falls back to the
// silent tick source when that fails. ticked, if given, is called on the
// speaker's own thread after a run of the handler that set the speaker or
// stopped the timer (with the device's lock held), so that a sleep at the
// program's polls ends at a tick that changed what they read.
std::unique_ptr<Speaker> openSpeaker(int volume, bool muted, std::function<void()> ticked = {});
// The silent tick source alone.
std::unique_ptr<Speaker> openSilentSpeaker(std::function<void()> ticked = {});

}  // namespace platform

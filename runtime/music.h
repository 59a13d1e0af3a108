// The music-string player: a note queue played by a tick handler on the music
// timer while the program goes on.
#pragma once

#include <cstdint>

#include "runtime/text.h"

// Executes a music string: queues its notes, starts playback, and in foreground
// mode waits until the tune has all but sounded. Errors end the program.
void playMusic(const Text& text);
// The number of notes and rests queued that have not started; ignores its argument.
std::int16_t queuedNotes(std::int16_t dummy);

// The tick handler is installed (notes are queued or sounding).
bool soundActive();

// Program start and end of the player: the ring, idle state, default settings.
void startMusic();
void endMusic();

// The console's bell: waits until no background notes play, then a short beep
// on the speaker.
void soundBell();

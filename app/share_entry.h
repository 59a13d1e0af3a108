// --share-entry N: the recording of a game in the score table sent to a hall
// of fame, which replays it and enters the game when the replay makes the
// entry; the hall's answer in a line or two.
#pragma once

#include "app/hall_protocol.h"

// Sends entry `entry`'s recording (in the directory the game plays in, which
// is current) to the hall and prints its answer. The exit status: 0 only
// when the hall has entered the game.
int shareEntry(int entry, const HallAddress& hall);

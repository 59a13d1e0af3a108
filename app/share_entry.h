// --share-entry N: the recording of a game in the score table handed to the
// hall client (app/share_client.cpp, a program of its own), which sends it to
// a hall of fame and prints the hall's answer.
#pragma once

#include "app/hall_protocol.h"

// Finds entry `entry`'s recording (in the directory the game plays in, which
// is current) and runs the hall client in place of this program, with the
// recording on its standard input; its exit status is the program's, 0 only
// when the hall has entered the game. Returns only when there is nothing to
// send or the client cannot be started, with the status to exit with.
int shareEntry(int entry, const HallAddress& hall);

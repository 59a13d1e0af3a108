// How the services meet the host: every polling service and every turn of a
// service's wait loop goes through here, so that events are handled, the frame
// is presented, a closed window ends the program, and an idle loop sleeps.
#pragma once

// One poll of pollKey, clockSeconds or queuedNotes: the host polls and idles
// as its idle policy allows, and a quit request ends the program.
void pollHost();

// One turn of a service's wait loop (music, line entry, the error prompt): the
// host polls and a quit request ends the program; the caller then blocks on its
// own condition.
void waitTurn();

// Between two turns of a wait loop whose condition did not hold: the host
// idles as its idle policy allows.
void idleTurn();

// One turn of a wait of the end sequence: the host polls; false when a quit
// was requested, which ends the wait, as the end is already under way.
bool endingTurn();

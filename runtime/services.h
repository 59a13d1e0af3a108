// The keyboard, the clock and random numbers, with the texts and the run-time
// errors that the game uses beside them.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/errors.h"
#include "runtime/text.h"
#include "runtime/texts.h"

Text pollKey();
float clockSeconds();
// The seconds from one reading of clockSeconds to a later one, less than a day
// later, in double precision: the clock starts again from 0 at midnight, so a
// later reading below the earlier one is past midnight.
double secondsBetween(double earlier, double later);
void seedRandom(double value);
float randomUnit();

// Program start of the services: the random seed, the keyboard, the music
// player's ring. Called by main after the host is set, and by test fixtures.
void startServices();

// What the host is told of the game's course, for a host that shows it over
// the picture: the game has ended; a new entry went into the table (its lines
// as written, the new one at `marked`). The game goes on as it would.
void tellGameOver();
void tellTableEntered(const std::vector<Text>& rows, std::int16_t marked);

// The random generator's state, for tests.
extern std::uint32_t randomSeed;

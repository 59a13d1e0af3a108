// The two sound effects.
#pragma once

#include <cstdint>

#include "runtime/text.h"

extern const char* const BOMB_TUNE;
extern const char* const CHAIN_TUNE_HEAD;

// The chain tune text for a chain count.
Text chainTuneText(std::int16_t chainCount);
void playBombTune();
void startChainTune(std::int16_t chainCount);

#include "sound/tunes.h"

#include <algorithm>

#include "runtime/music.h"
#include "runtime/services.h"

const char* const BOMB_TUNE =
    "mf t255 l64 n60 n58 n56 n54 n52 n50 n48 n46 n44 n42 n40 n38 n36 n34 n32 n30";
const char* const CHAIN_TUNE_HEAD = "mb t255 l64";

namespace {
// From the ninth group on the first note would lie above the player's range of
// 84 and stop the program; those groups repeat the eighth group's tune.
constexpr std::int16_t HIGHEST_CHAIN_TUNE = 7;
constexpr std::int16_t CHAIN_TUNE_NOTES = 15;
}  // namespace

Text chainTuneText(std::int16_t chainCount) {
  const std::int16_t k = std::min(chainCount, HIGHEST_CHAIN_TUNE);
  Text text = CHAIN_TUNE_HEAD;
  for (std::int16_t e = 1; e <= CHAIN_TUNE_NOTES; ++e) {
    text = joinText(joinText(text, "n"), numberText(static_cast<std::int16_t>(3 * k - 3 * e + 64)));
  }
  return text;
}

void playBombTune() {
  playMusic(BOMB_TUNE);
}

void startChainTune(std::int16_t chainCount) {
  playMusic(chainTuneText(chainCount));
}

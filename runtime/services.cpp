// The keyboard, the clock and random numbers.
#include "runtime/services.h"

#include <bit>

#include "platform/platform.h"
#include "runtime/keyboard.h"
#include "runtime/music.h"
#include "runtime/poll.h"

std::uint32_t randomSeed = 0;

namespace {

constexpr std::uint32_t START_SEED = 327680;
constexpr std::uint64_t RANDOM_MULTIPLIER = 16598013;
constexpr std::uint64_t RANDOM_INCREMENT = 12820163;
constexpr std::uint32_t SEED_MASK = 0xFFFFFF;
constexpr float SEED_RANGE = 16777216.0f;

// Ctrl-Break's empty keystroke and the markers never reach the program.
bool isMarker(const platform::Keystroke& key) {
  return key == platform::CTRL_BREAK || isMarkerCharacter(key.character);
}

}  // namespace

Text pollKey() {
  pollHost();
  platform::Keystroke key;
  while (platform::host().keys().pop(key)) {
    if (isMarker(key)) continue;
    if (key.character != 0) return Text(1, static_cast<char>(key.character));
    return Text{'\0', static_cast<char>(key.scanCode)};
  }
  return Text();
}

float clockSeconds() {
  pollHost();
  // The exact hundredths over 100 is a double within half an ulp of the
  // quotient; no quotient of this form lies near a tie of single precision, so
  // narrowing it gives the single nearest to the exact value.
  return static_cast<float>(static_cast<double>(platform::host().clockHundredths()) / 100.0);
}

double secondsBetween(double earlier, double later) {
  const double elapsed = later - earlier;
  return elapsed < 0 ? elapsed + platform::SECONDS_PER_DAY : elapsed;
}

void seedRandom(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto high = static_cast<std::uint16_t>(bits >> 48);
  const auto middle = static_cast<std::uint16_t>(bits >> 32);
  const std::uint32_t mixed = static_cast<std::uint32_t>(high ^ middle) << 8;
  randomSeed = (randomSeed & 0xFFu) | mixed;
}

float randomUnit() {
  randomSeed =
      static_cast<std::uint32_t>((randomSeed * RANDOM_MULTIPLIER + RANDOM_INCREMENT) & SEED_MASK);
  return static_cast<float>(randomSeed) / SEED_RANGE;
}

void startServices() {
  randomSeed = START_SEED;
  FileInUse.clear();
  platform::host().keys().clear();
  startMusic();
}

void tellGameOver() {
  platform::host().gameOver();
}

void tellTableEntered(const std::vector<Text>& rows, std::int16_t marked) {
  platform::host().tableEntered(rows, marked);
}

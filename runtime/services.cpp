// Keyboard, clock, random numbers, program end and run-time errors.
#include "runtime/services.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "platform/platform.h"
#include "runtime/console.h"
#include "runtime/keyboard.h"
#include "runtime/music.h"
#include "runtime/poll.h"
#include "runtime/textfile.h"

std::uint32_t randomSeed = 0;
Text FileInUse;

namespace {

constexpr std::uint32_t START_SEED = 327680;
constexpr std::uint64_t RANDOM_MULTIPLIER = 16598013;
constexpr std::uint64_t RANDOM_INCREMENT = 12820163;
constexpr std::uint32_t SEED_MASK = 0xFFFFFF;
constexpr float SEED_RANGE = 16777216.0f;

// The pause before the key that ends an error report, so that a key still held
// from the game does not skip the message.
constexpr std::int32_t PROMPT_PAUSE_HUNDREDTHS = 50;

// Ctrl-Break's empty keystroke and the markers never reach the program.
bool isMarker(const platform::Keystroke& key) {
  return key == platform::CTRL_BREAK || isMarkerCharacter(key.character);
}

// FNV-1a over the file's own name, without its directory, so that the place is
// the same whatever the build directory.
std::uint16_t fileHash(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

char hexDigit(unsigned value) {
  return "0123456789ABCDEF"[value & 15u];
}

std::string hexWord(std::uint16_t word) {
  std::string text;
  for (int shift = 12; shift >= 0; shift -= 4)
    text += hexDigit(static_cast<unsigned>(word >> shift));
  return text;
}

// One turn of the prompt's waits. A closed window ends the wait: the stop
// sequence is already under way, so it just goes on to its end.
bool promptTurn() {
  platform::host().poll();
  return !platform::host().quitRequested();
}

void promptForKey() {
  platform::Host& host = platform::host();
  writeConsole("\nHit any key to return to system");
  const std::int32_t start = host.clockHundredths();
  auto paused = [&] {
    const std::int32_t passed = (host.clockHundredths() - start + platform::HUNDREDTHS_PER_DAY) %
                                platform::HUNDREDTHS_PER_DAY;
    return passed >= PROMPT_PAUSE_HUNDREDTHS;
  };
  while (!paused()) {
    if (!promptTurn()) return;
    host.idle();
  }
  host.keys().clear();
  for (;;) {
    if (!promptTurn()) return;
    platform::Keystroke key;
    if (host.keys().pop(key)) break;
    host.idle();
  }
  writeConsole("\n");
}

// From the closing of the files on: what a run-time error and a break share.
void stopSequence() {
  closeAllFiles();
  endMusic();
  if (!platform::host().consoleRedirected()) promptForKey();
  platform::host().restoreDisplay();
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

void endProgram() {
  closeAllFiles();
  endMusic();
  platform::host().restoreDisplay();
  throw ProgramEnd{0};
}

void raiseRuntimeError(const char* message, std::source_location where) {
  throw RuntimeError{message, fileHash(where.file_name()),
                     static_cast<std::uint16_t>(where.line())};
}

int reportRuntimeError(const RuntimeError& error) {
  writeConsole("\n" + error.message + " in module " + MODULE_NAME + " at address " +
               hexWord(error.segment) + ":" + hexWord(error.offset) + "\n");
  stopSequence();
  return RUNTIME_ERROR_STATUS;
}

void breakProgram() {
  writeConsole("*Break*");
  stopSequence();
  throw ProgramEnd{0};
}

void startServices() {
  randomSeed = START_SEED;
  FileInUse.clear();
  platform::host().keys().clear();
  startMusic();
}

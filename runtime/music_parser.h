// The reader of music strings: one command at a time, from a position and the
// settings in force to what the command does. It touches nothing else, so the
// player can re-run a command that did not fit into the queue, and tests can
// feed it any string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class PlayMode : std::uint8_t { FOREGROUND, BACKGROUND };

// The articulation is also the shift count of the gap of normal and staccato notes.
inline constexpr std::uint8_t ART_LEGATO = 1;
inline constexpr std::uint8_t ART_STACCATO = 2;
inline constexpr std::uint8_t ART_NORMAL = 3;

struct MusicSettings {
  std::uint8_t tempo = 120;
  std::uint8_t defaultLength = 4;
  std::uint8_t octave = 4;
  std::uint8_t articulation = ART_NORMAL;
  PlayMode playMode = PlayMode::FOREGROUND;
};

inline constexpr std::uint8_t ENTRY_GAP = 0;
inline constexpr std::uint8_t ENTRY_NOTE = 1;

struct QueueEntry {
  std::uint8_t kind = ENTRY_NOTE;
  std::uint16_t ticks = 0;
  std::uint16_t divisor = 0;
  bool operator==(const QueueEntry&) const = default;
};

// Frequencies of octave 6, "C" to "B".
inline constexpr std::uint16_t TOP_OCTAVE_HZ[12] = {4186, 4435, 4699, 4978, 5274, 5588,
                                                    5920, 6272, 6645, 7040, 7459, 7902};
// The timer input rate as the divisor computation takes it: 1193180, the
// rounder figure that the DOS game divides by, not the hardware's 1193182
// (platform::TIMER_INPUT_HZ), at which the divisors then play; the two differ
// on purpose, so that every divisor is the DOS game's own.
inline constexpr std::uint32_t TIMER_CLOCK = 1193180;  // Hz
// Rests and gaps: about 66 kHz, which nobody hears.
inline constexpr std::uint16_t SILENT_DIVISOR = 18;

enum class MusicStep : std::uint8_t {
  END,      // the string is used up
  COMMAND,  // a command went through: new settings, and 0, 1 or 2 entries to queue
  ERROR,    // the command at position is malformed
};

struct MusicAction {
  MusicStep step = MusicStep::END;
  std::size_t next = 0;    // where the following command starts
  MusicSettings settings;  // in force after the command
  std::uint8_t entryCount = 0;
  QueueEntry entries[2];  // a tone and its gap, or one rest
};

// Reads the command that starts at or after position.
MusicAction nextMusicAction(std::string_view text, std::size_t position,
                            const MusicSettings& settings);

// The timer divisor of a semitone (0 ... 11) of an octave (0 ... 6).
std::uint16_t noteDivisor(std::uint8_t octave, std::uint8_t semitone);

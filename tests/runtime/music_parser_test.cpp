/*
 * Checks the reader that turns a music string into queue entries, one nextMusicAction at a time.
 * The helper parse feeds each action's settings and next position into the following call, as the
 * reader keeps no state of its own between them, and collects the entries up to the end or the
 * first error. The tables cover the exact counts of tones and gaps and the strings that have to
 * fail; the other tests cover settings, the longest note and the rounding of divisors.
 */
#include "runtime/music_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Stays outside the unnamed namespace so that GoogleTest finds it through the type of its argument
// and prints entries readably when a comparison fails.
void PrintTo(const QueueEntry& e, std::ostream* os) {
  *os << "{kind " << int(e.kind) << ", ticks " << e.ticks << ", divisor " << e.divisor << "}";
}

namespace {

struct Parsed {
  bool error = false;
  std::vector<QueueEntry> entries;
  MusicSettings settings;
};

// Runs the reader over a whole string, as the player does, collecting entries.
Parsed parse(const std::string& text, MusicSettings settings = {}) {
  Parsed result;
  std::size_t position = 0;
  for (;;) {
    const MusicAction action = nextMusicAction(text, position, settings);
    if (action.step == MusicStep::END) break;
    // Leaves before the failing action's settings and entries are taken over, so the result holds
    // just what the commands before it did.
    if (action.step == MusicStep::ERROR) {
      result.error = true;
      break;
    }
    settings = action.settings;
    for (std::uint8_t i = 0; i < action.entryCount; ++i)
      result.entries.push_back(action.entries[i]);
    // Each action has to consume something, or this loop would read the same place again and
    // again.
    EXPECT_GT(action.next, position) << text;
    position = action.next;
  }
  result.settings = settings;
  return result;
}

// At the defaults (tempo 120, length 4) a quarter note is 175 units of tone, 25 of gap.
constexpr QueueEntry GAP_37{ENTRY_GAP, 37, 18};
// Ticks are one and a half times the units, rounded down: 175 + 87 = 262 for the tone and 25 + 12
// = 37 for the gap.
QueueEntry tone262(std::uint16_t divisor) {
  return {ENTRY_NOTE, 262, divisor};
}

struct QueueCase {
  const char* text;
  std::vector<QueueEntry> entries;
};

class MusicStrings : public ::testing::TestWithParam<QueueCase> {};

TEST_P(MusicStrings, QueueTheirEntries) {
  const Parsed parsed = parse(GetParam().text);
  EXPECT_FALSE(parsed.error);
  EXPECT_EQ(parsed.entries, GetParam().entries);
}

// Tone and gap are rounded down separately: C8 has 100 units, of which 7/8 is 87 and 1/8 is 12,
// giving 130 and 18 ticks. N counts semitones from 1 at the C of octave 0, so N49 is the C of
// octave 4. A length of 0 means the current one, and C256 wraps to it. T288 is 288 - 256 = 32, and
// N65570 is 65570 - 65536 = 34. At T255 L64 the 5 units leave no gap, as 5 / 8 rounds down to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MusicStrings,
    ::testing::Values(
        // Blanks anywhere, lower case, and the blank between "n" and its number.
        QueueCase{"n 61", {tone262(570), GAP_37}}, QueueCase{"N61", {tone262(570), GAP_37}},
        QueueCase{"N6 1", {tone262(570), GAP_37}}, QueueCase{"\tN\t61\t", {tone262(570), GAP_37}},
        QueueCase{"N1", {tone262(18356), GAP_37}}, QueueCase{"N25", {tone262(4554), GAP_37}},
        QueueCase{"N34", {tone262(2711), GAP_37}}, QueueCase{"N37", {tone262(2281), GAP_37}},
        QueueCase{"N49", {tone262(1139), GAP_37}}, QueueCase{"N60", {tone262(603), GAP_37}},
        QueueCase{"N73", {tone262(285), GAP_37}}, QueueCase{"N84", {tone262(150), GAP_37}},
        // Rests: one counted entry of the whole length, silent.
        QueueCase{"N0", {{ENTRY_NOTE, 300, 18}}}, QueueCase{"P4", {{ENTRY_NOTE, 300, 18}}},
        QueueCase{"P0", {}}, QueueCase{"P0..", {}}, QueueCase{"P4.", {{ENTRY_NOTE, 450, 18}}},
        // Letters in the current octave (4), accidentals.
        QueueCase{"C", {tone262(1139), GAP_37}},
        QueueCase{"A-", {tone262(noteDivisor(4, 8)), GAP_37}},
        QueueCase{"G#", {tone262(noteDivisor(4, 8)), GAP_37}},
        QueueCase{"c +", {tone262(noteDivisor(4, 1)), GAP_37}},
        QueueCase{"O0 C", {tone262(18356), GAP_37}}, QueueCase{"O6B", {tone262(150), GAP_37}},
        QueueCase{"O0<C", {tone262(18356), GAP_37}}, QueueCase{"O6>B", {tone262(150), GAP_37}},
        QueueCase{"O3>C<<C", {tone262(1139), GAP_37, tone262(4554), GAP_37}},
        // Lengths and dots: d = 96000 / (120 * 8) = 100, dots add 50 and 25.
        QueueCase{"C8", {{ENTRY_NOTE, 130, 1139}, {ENTRY_GAP, 18, 18}}},
        QueueCase{"C8..", {{ENTRY_NOTE, 229, 1139}, {ENTRY_GAP, 31, 18}}},
        QueueCase{"C8 . .", {{ENTRY_NOTE, 229, 1139}, {ENTRY_GAP, 31, 18}}},
        QueueCase{"C0", {tone262(1139), GAP_37}}, QueueCase{"C256", {tone262(1139), GAP_37}},
        QueueCase{"C;", {tone262(1139), GAP_37}},
        QueueCase{"N34;8..", {{ENTRY_NOTE, 229, 2711}, {ENTRY_GAP, 31, 18}}},
        QueueCase{"N0;8", {{ENTRY_NOTE, 150, 18}}},
        QueueCase{"L8;C", {{ENTRY_NOTE, 130, 1139}, {ENTRY_GAP, 18, 18}}},
        // Articulations: staccato 3/4 and 1/4, legato the whole.
        QueueCase{"MSC", {{ENTRY_NOTE, 225, 1139}, {ENTRY_GAP, 75, 18}}},
        QueueCase{"MLC", {{ENTRY_NOTE, 300, 1139}}}, QueueCase{"MLN0", {{ENTRY_NOTE, 300, 18}}},
        // The game's tempo and length: one tone of 6 ticks, no gap.
        QueueCase{"t255 l64 n60", {{ENTRY_NOTE, 6, 603}}},
        // Signs wrap; only the low eight bits count.
        QueueCase{"T288 L64 C", {{ENTRY_NOTE, 60, 1139}, {ENTRY_GAP, 7, 18}}},
        QueueCase{"N--34", {tone262(2711), GAP_37}}, QueueCase{"N-+-34", {tone262(2711), GAP_37}},
        QueueCase{"N-65502", {tone262(2711), GAP_37}}, QueueCase{"N65570", {tone262(2711), GAP_37}},
        QueueCase{"N00034", {tone262(2711), GAP_37}},
        QueueCase{"N00034  ", {tone262(2711), GAP_37}}));

class BadMusicStrings : public ::testing::TestWithParam<const char*> {};

TEST_P(BadMusicStrings, AreErrors) {
  EXPECT_TRUE(parse(GetParam()).error);
}

// The limits are 84 for N, 32 as the least tempo, 1 to 64 for L, 6 for O and 64 for P. N-1 wraps
// to 255 and fails like N255. A sixth digit is refused, and so is a semicolon or letter straight
// after five digits: "O-65530C" fails although -65530 wraps to 6, a valid octave.
INSTANTIATE_TEST_SUITE_P(Table, BadMusicStrings,
                         ::testing::Values("N85", "N255", "N-1", "T31", "T0", "T", "T C", "L0",
                                           "L65", "L", "O7", "O", "P65", "P", "B#", "C-", "E#",
                                           "F-", "B+", "C65", "N34;65", "N000341", "N00034;",
                                           "O-65530C", "T-", "N+", "X", "XA", "N=", "=", "MX", "M",
                                           "M1", ";", ",", ".", "#", "1", "H", "Z", "!", "\x80"));

// C has queued its tone and gap before N85 fails, and T40 is not reached, so the tempo stays 200.
TEST(MusicReader, CommandsBeforeAnErrorTakeEffect) {
  const Parsed parsed = parse("T200 MB O2 L8 C N85 T40");
  EXPECT_TRUE(parsed.error);
  EXPECT_EQ(parsed.settings.tempo, 200);
  EXPECT_EQ(parsed.settings.playMode, PlayMode::BACKGROUND);
  EXPECT_EQ(parsed.settings.octave, 2);
  EXPECT_EQ(parsed.settings.defaultLength, 8);
  EXPECT_EQ(parsed.entries.size(), 2U);
}

// Every case starts from the default settings, which the empty string shows unchanged. The octave
// commands stop at 0 and 6 without an error.
TEST(MusicReader, SettingsFollowTheCommands) {
  struct Case {
    const char* text;
    std::uint8_t tempo, length, octave, articulation;
    PlayMode mode;
  };
  const Case cases[] = {
      {"", 120, 4, 4, ART_NORMAL, PlayMode::FOREGROUND},
      {"T32", 32, 4, 4, ART_NORMAL, PlayMode::FOREGROUND},
      {"T288", 32, 4, 4, ART_NORMAL, PlayMode::FOREGROUND},
      {"t255 l64", 255, 64, 4, ART_NORMAL, PlayMode::FOREGROUND},
      {"O<", 120, 4, 0, ART_NORMAL, PlayMode::FOREGROUND},  // "<" is no number: O0
      {"o0 <", 120, 4, 0, ART_NORMAL, PlayMode::FOREGROUND},
      {"o6 >", 120, 4, 6, ART_NORMAL, PlayMode::FOREGROUND},
      {"mb ml", 120, 4, 4, ART_LEGATO, PlayMode::BACKGROUND},
      {"mb ms mf", 120, 4, 4, ART_STACCATO, PlayMode::FOREGROUND},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.text);
    ASSERT_FALSE(parsed.error) << c.text;
    EXPECT_EQ(parsed.settings.tempo, c.tempo) << c.text;
    EXPECT_EQ(parsed.settings.defaultLength, c.length) << c.text;
    EXPECT_EQ(parsed.settings.octave, c.octave) << c.text;
    EXPECT_EQ(parsed.settings.articulation, c.articulation) << c.text;
    EXPECT_EQ(parsed.settings.playMode, c.mode) << c.text;
  }
}

TEST(MusicReader, LongestNoteFitsItsCounts) {
  // Tempo 32, a whole note and a run of dots: 3000 units and almost as much again.
  const Parsed parsed = parse("T32 ML C1" + std::string(40, '.'));
  // Legato leaves no gap, so the note is a single entry.
  ASSERT_EQ(parsed.entries.size(), 1U);
  // Each dot adds half of the one before, rounded down: 3000 + 1500 + 750 + 375 + 187 + 93 + 46 +
  // 23 + 11 + 5 + 2 + 1 = 5993. The dots after these add nothing, however many follow.
  EXPECT_EQ(parsed.entries[0].ticks, 5993 + 5993 / 2);
}

// The second argument is the semitone within the octave, 0 for C to 11 for B. Each octave down
// halves the frequency, so octave 4 is the one of octave 6 divided by 4.
TEST(MusicReader, NoteDivisorsRoundHalvesUp) {
  // Octave 4 of "B": 7902 / 4 = 1975.5, which rounds to 1976 (divisor 603).
  EXPECT_EQ(noteDivisor(4, 11), 603);
  // The C of octave 6 is N73 in the table above, and the C of octave 0 is N1, with the same
  // divisors.
  EXPECT_EQ(noteDivisor(6, 0), 285);
  EXPECT_EQ(noteDivisor(0, 0), 18356);
  EXPECT_EQ(noteDivisor(6, 9), 169);
}

}  // namespace

#include "runtime/music_parser.h"

#include <algorithm>

namespace {

constexpr int END_OF_TEXT = -1;

// Blanks and tabs are skipped everywhere and lower case reads as upper case.
class Reader {
 public:
  Reader(std::string_view text, std::size_t position) : text_(text), position_(position) {}

  int next() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t')) {
      ++position_;
    }
    if (position_ >= text_.size()) {
      stepped_ = false;
      return END_OF_TEXT;
    }
    stepped_ = true;
    const auto c = static_cast<unsigned char>(text_[position_++]);
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  }

  // Undoes the last next(); at the end there is nothing to undo.
  void back() {
    if (stepped_) --position_;
    stepped_ = false;
  }

  std::size_t position() const { return position_; }

 private:
  std::string_view text_;
  std::size_t position_;
  bool stepped_ = false;
};

bool isDigit(int c) {
  return c >= '0' && c <= '9';
}
bool isLetter(int c) {
  return c >= 'A' && c <= 'Z';
}

// Digits into a wrapping 16-bit value; a ";" after them is consumed, anything
// else is left for the next command. With limitDigits, a fifth digit must end
// the string.
bool readDigits(Reader& reader, bool limitDigits, std::uint16_t& value) {
  value = 0;
  int digits = 0;
  for (;;) {
    const int c = reader.next();
    if (c == END_OF_TEXT || c == ';') return true;
    if (!isDigit(c)) {
      reader.back();
      return true;
    }
    value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
    if (limitDigits && ++digits == 5) return reader.next() == END_OF_TEXT;
  }
}

// The number of a command: it must be there, any number of signs, then digits.
// Only the low eight bits count.
bool readCommandNumber(Reader& reader, std::uint8_t& result) {
  int c = reader.next();
  if (c == END_OF_TEXT || isLetter(c)) return false;
  bool negative = false;
  while (c == '+' || c == '-') {
    negative = negative != (c == '-');
    c = reader.next();
    if (c == END_OF_TEXT) return false;
  }
  // "=" would name a variable of a calling program; there is none.
  if (c == '=') return false;
  reader.back();
  std::uint16_t value = 0;
  if (!readDigits(reader, true, value)) return false;
  if (negative) value = static_cast<std::uint16_t>(-value);
  result = static_cast<std::uint8_t>(value);
  return true;
}

// The length after a note: digits only; absent or 0 means the default.
bool readLength(Reader& reader, const MusicSettings& settings, std::uint8_t& length) {
  std::uint16_t value = 0;
  readDigits(reader, false, value);
  const auto low = static_cast<std::uint8_t>(value);
  if (low > 64) return false;
  length = low == 0 ? settings.defaultLength : low;
  return true;
}

// Duration units of a length at the tempo, with the dots that follow.
std::uint16_t readUnits(Reader& reader, const MusicSettings& settings, std::uint8_t length) {
  const auto whole = static_cast<std::uint16_t>(96000 / (settings.tempo * length));
  auto units = whole;
  auto added = whole;
  while (reader.next() == '.') {
    added = static_cast<std::uint16_t>(added / 2);
    units = static_cast<std::uint16_t>(units + added);
  }
  reader.back();
  return units;
}

std::uint16_t unitsToTicks(std::uint16_t units) {
  return static_cast<std::uint16_t>(units + units / 2);
}

void addEntry(MusicAction& action, std::uint8_t kind, std::uint16_t units, std::uint16_t divisor) {
  action.entries[action.entryCount++] = QueueEntry{kind, unitsToTicks(units), divisor};
}

void addRest(MusicAction& action, std::uint16_t units) {
  addEntry(action, ENTRY_NOTE, units, SILENT_DIVISOR);
}

void addNote(MusicAction& action, std::uint8_t octave, std::uint8_t semitone, std::uint16_t units) {
  std::uint16_t tone = units;
  std::uint16_t gap = 0;
  switch (action.settings.articulation) {
    case ART_NORMAL:
      tone = static_cast<std::uint16_t>(units * 7 / 8);
      gap = static_cast<std::uint16_t>(units / 8);
      break;
    case ART_STACCATO:
      tone = static_cast<std::uint16_t>(units * 3 / 4);
      gap = static_cast<std::uint16_t>(units / 4);
      break;
    default:
      break;
  }
  addEntry(action, ENTRY_NOTE, std::max<std::uint16_t>(tone, 1), noteDivisor(octave, semitone));
  if (gap > 0) addEntry(action, ENTRY_GAP, gap, SILENT_DIVISOR);
}

// Semitones of "A" ... "G" in their octave.
constexpr int LETTER_SEMITONE[7] = {9, 11, 0, 2, 4, 5, 7};

bool noteLetter(Reader& reader, int letter, MusicAction& action) {
  const MusicSettings& settings = action.settings;
  const int natural = LETTER_SEMITONE[letter - 'A'];
  int semitone = natural;
  const int accidental = reader.next();
  if (accidental == '#' || accidental == '+') {
    if (natural == 4 || natural == 11) return false;
    ++semitone;
  } else if (accidental == '-') {
    if (natural == 0 || natural == 5) return false;
    --semitone;
  } else {
    reader.back();
  }
  std::uint8_t length = 0;
  if (!readLength(reader, settings, length)) return false;
  addNote(action, settings.octave, static_cast<std::uint8_t>(semitone),
          readUnits(reader, settings, length));
  return true;
}

bool noteNumber(Reader& reader, MusicAction& action) {
  const MusicSettings& settings = action.settings;
  std::uint8_t number = 0;
  if (!readCommandNumber(reader, number) || number > 84) return false;
  std::uint8_t length = 0;
  if (!readLength(reader, settings, length)) return false;
  const std::uint16_t units = readUnits(reader, settings, length);
  if (number == 0) {
    addRest(action, units);
  } else {
    addNote(action, static_cast<std::uint8_t>((number - 1) / 12),
            static_cast<std::uint8_t>((number - 1) % 12), units);
  }
  return true;
}

bool pause(Reader& reader, MusicAction& action) {
  std::uint8_t length = 0;
  if (!readCommandNumber(reader, length) || length > 64) return false;
  if (length == 0) {
    // P0 sounds nothing; its dots go with it.
    while (reader.next() == '.') {
    }
    reader.back();
    return true;
  }
  addRest(action, readUnits(reader, action.settings, length));
  return true;
}

bool mode(Reader& reader, MusicSettings& settings) {
  switch (reader.next()) {
    case 'F':
      settings.playMode = PlayMode::FOREGROUND;
      return true;
    case 'B':
      settings.playMode = PlayMode::BACKGROUND;
      return true;
    case 'N':
      settings.articulation = ART_NORMAL;
      return true;
    case 'L':
      settings.articulation = ART_LEGATO;
      return true;
    case 'S':
      settings.articulation = ART_STACCATO;
      return true;
    default:
      return false;
  }
}

// A command that sets a value from its number when the number is in range.
bool setValue(Reader& reader, std::uint8_t low, std::uint8_t high, std::uint8_t& field) {
  std::uint8_t value = 0;
  if (!readCommandNumber(reader, value) || value < low || value > high) return false;
  field = value;
  return true;
}

bool command(Reader& reader, int c, MusicAction& action) {
  MusicSettings& settings = action.settings;
  if (c >= 'A' && c <= 'G') return noteLetter(reader, c, action);
  switch (c) {
    case 'N':
      return noteNumber(reader, action);
    case 'P':
      return pause(reader, action);
    case 'O':
      return setValue(reader, 0, 6, settings.octave);
    case 'L':
      return setValue(reader, 1, 64, settings.defaultLength);
    case 'T':
      return setValue(reader, 32, 255, settings.tempo);
    case '<':
      if (settings.octave > 0) --settings.octave;
      return true;
    case '>':
      if (settings.octave < 6) ++settings.octave;
      return true;
    case 'M':
      return mode(reader, settings);
    default:
      // Includes "X": the nested strings of a calling program do not exist here.
      return false;
  }
}

}  // namespace

std::uint16_t noteDivisor(std::uint8_t octave, std::uint8_t semitone) {
  const std::uint32_t top = TOP_OCTAVE_HZ[semitone];
  const int shift = 6 - octave;
  // Halves round up: the integer quotient plus the highest bit shifted out.
  const std::uint32_t hz = shift == 0 ? top : (top >> shift) + ((top >> (shift - 1)) & 1U);
  return static_cast<std::uint16_t>(TIMER_CLOCK / hz);
}

MusicAction nextMusicAction(std::string_view text, std::size_t position,
                            const MusicSettings& settings) {
  Reader reader(text, position);
  MusicAction action;
  action.settings = settings;
  const int c = reader.next();
  if (c == END_OF_TEXT) {
    action.step = MusicStep::END;
  } else if (command(reader, c, action)) {
    action.step = MusicStep::COMMAND;
  } else {
    action = MusicAction{MusicStep::ERROR, position, settings, 0, {}};
    return action;
  }
  action.next = reader.position();
  return action;
}

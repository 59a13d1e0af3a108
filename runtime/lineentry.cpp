// Line entry at the text cursor: the typed line is edited in place on the
// screen, then taken apart into one text item.
#include "runtime/lineentry.h"

#include <cstdint>

#include "platform/platform.h"
#include "platform/scancodes.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/keyboard.h"
#include "runtime/poll.h"
#include "runtime/screen.h"

namespace {

constexpr std::size_t LINE_LIMIT = 255;
constexpr std::size_t TAB_STOP = 8;
constexpr std::int16_t LAST_WINDOW_ROW = TEXT_ROWS - 1;

struct Cell {
  std::int16_t row;
  std::int16_t column;
};

struct LineEntry {
  Text line;
  std::size_t cursor = 0;
  bool insertMode = false;
  // Where the entry started; it moves up when the text window scrolls.
  std::int16_t startRow = 1;
  std::int16_t startColumn = 1;
};

LineEntry entry;

Cell cellOf(std::size_t position) {
  const auto index = static_cast<int>(position) + entry.startColumn - 1;
  return {static_cast<std::int16_t>(entry.startRow + index / TEXT_COLUMNS),
          static_cast<std::int16_t>(index % TEXT_COLUMNS + 1)};
}

// Scrolls the text window until the cell of the position is on screen, as
// typing past the end of its last row does.
void makeVisible(std::size_t position) {
  while (cellOf(position).row > LAST_WINDOW_ROW && cellOf(position).row > entry.startRow) {
    setTextCursor(LAST_WINDOW_ROW, 1);
    newLine();
    entry.startRow = static_cast<std::int16_t>(entry.startRow - 1);
  }
}

void placeTextCursor(std::size_t position) {
  makeVisible(position);
  const Cell cell = cellOf(position);
  textCursor.row = cell.row;
  textCursor.column = cell.column;
}

void drawAt(std::size_t position, char byte) {
  placeTextCursor(position);
  printCharacter(static_cast<std::uint8_t>(byte));
}

// Draws the line from the position on, and blanks the cells up to its old
// length that an edit has freed.
void redrawFrom(std::size_t position, std::size_t oldLength) {
  for (std::size_t p = position; p < entry.line.size(); ++p) drawAt(p, entry.line[p]);
  for (std::size_t p = entry.line.size(); p < oldLength; ++p) drawAt(p, ' ');
}

// The cursor mark: the cell, or its lower half in insert mode, combined by
// exclusive or with the text colour. Drawing it twice removes it.
void toggleMark() {
  makeVisible(entry.cursor);
  const Cell cell = cellOf(entry.cursor);
  invertTextCell(cell.row, cell.column, entry.insertMode);
}

void ringBell() {
  writeConsole("\a");
}

platform::Keystroke nextKey() {
  platform::KeyBuffer& keys = platform::host().keys();
  platform::Keystroke key;
  do {
    if (keys.empty()) {
      toggleMark();
      for (;;) {
        waitTurn();
        if (!keys.empty()) break;
        idleTurn();
      }
      toggleMark();
    }
    keys.pop(key);
  } while (isMarkerCharacter(key.character));  // skipped, as pollKey skips them
  return key;
}

// Stores a byte at the cursor and moves the cursor on; false (with the bell)
// when the line would grow beyond its limit.
bool typeByte(char byte) {
  const std::size_t oldLength = entry.line.size();
  const bool grows = entry.insertMode || entry.cursor == oldLength;
  if (grows && oldLength >= LINE_LIMIT) {
    ringBell();
    return false;
  }
  if (entry.insertMode) {
    entry.line.insert(entry.cursor, 1, byte);
    redrawFrom(entry.cursor, oldLength);
  } else {
    if (entry.cursor == oldLength) {
      entry.line += byte;
    } else {
      entry.line[entry.cursor] = byte;
    }
    drawAt(entry.cursor, byte);
  }
  ++entry.cursor;
  return true;
}

void deleteAt(std::size_t position) {
  const std::size_t oldLength = entry.line.size();
  entry.line.erase(position, 1);
  redrawFrom(position, oldLength);
}

void cutFrom(std::size_t position) {
  const std::size_t oldLength = entry.line.size();
  entry.line.resize(position);
  entry.cursor = position;
  redrawFrom(position, oldLength);
}

bool isWordByte(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

void wordLeft() {
  std::size_t p = entry.cursor;
  while (p > 0 && !isWordByte(entry.line[p - 1])) --p;
  while (p > 0 && isWordByte(entry.line[p - 1])) --p;
  entry.cursor = p;
}

void wordRight() {
  std::size_t p = entry.cursor;
  while (p < entry.line.size() && isWordByte(entry.line[p])) ++p;
  while (p < entry.line.size() && !isWordByte(entry.line[p])) ++p;
  entry.cursor = p;
}

[[noreturn]] void breakEntry() {
  placeTextCursor(entry.line.size());
  platform::host().keys().clear();
  breakProgram();
}

enum class Outcome { EDITING, ENTERED };

// The keys with a character code of their own.
Outcome handleCharacter(std::uint8_t code) {
  const bool switchesInsertOff = code == 2 || code == 5 || code == 6 || code == 10 || code == 11 ||
                                 code == 13 || code == 14 || code == 21 || code == 27 ||
                                 code == 28 || code == 29;
  if (switchesInsertOff) entry.insertMode = false;
  switch (code) {
    case 2:
      wordLeft();
      break;
    case 3:
      breakEntry();
    case 5:
      cutFrom(entry.cursor);
      break;
    case 6:
      wordRight();
      break;
    case 8:
      if (entry.cursor > 0) {
        --entry.cursor;
        deleteAt(entry.cursor);
      } else if (!entry.line.empty()) {
        deleteAt(0);
      }
      break;
    case 9:
      while (typeByte(' ') && entry.cursor % TAB_STOP != 0) {
      }
      break;
    case 11:
      entry.cursor = 0;
      break;
    case 13:
      return Outcome::ENTERED;
    case 14:
      entry.cursor = entry.line.size();
      break;
    case 18:
      entry.insertMode = !entry.insertMode;
      break;
    case 21:
    case 27:
      cutFrom(0);
      break;
    case 28:
      if (entry.cursor < entry.line.size()) {
        ++entry.cursor;
      } else {
        typeByte(' ');
      }
      break;
    case 29:
      if (entry.cursor > 0) --entry.cursor;
      break;
    case 10:
    case 20:  // no function-key label line to show or hide
      break;
    case 7:
    case 12:
    case 30:
    case 31:
    // A typed end-of-file byte would cut the file that the line is written
    // to short when it is read back.
    case 26:
      ringBell();
      break;
    default:
      typeByte(static_cast<char>(code));
  }
  return Outcome::EDITING;
}

// The keys that give only a scan code.
void handleScanCode(std::uint8_t code) {
  switch (code) {
    case scan::DELETE:
      if (entry.cursor < entry.line.size()) deleteAt(entry.cursor);
      return;
    case scan::INSERT:
      entry.insertMode = !entry.insertMode;
      return;
    case scan::LEFT:
      handleCharacter(29);
      return;
    case scan::RIGHT:
      handleCharacter(28);
      return;
    case scan::HOME:
      handleCharacter(11);
      return;
    case scan::END:
      handleCharacter(14);
      return;
    case scan::CTRL_LEFT:
      handleCharacter(2);
      return;
    case scan::CTRL_RIGHT:
      handleCharacter(6);
      return;
    case scan::CTRL_END:
      handleCharacter(5);
      return;
    case scan::F11:
    case scan::F12:
      return;
    default:
      if (code < scan::F1 || code > scan::F10) ringBell();
  }
}

Text editLine() {
  entry = LineEntry{};
  entry.startRow = textCursor.row;
  entry.startColumn = textCursor.column;
  for (;;) {
    const platform::Keystroke key = nextKey();
    if (key == platform::CTRL_BREAK) breakEntry();
    if (key.character == 0) {
      handleScanCode(key.scanCode);
    } else if (handleCharacter(key.character) == Outcome::ENTERED) {
      break;
    }
  }
  makeVisible(entry.cursor);
  textCursor.row = cellOf(entry.cursor).row;
  newLine();
  return entry.line;
}

bool isSpace(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n';
}

// Takes the one item out of the line; false when something follows it.
bool takeItem(const Text& line, Text& item) {
  std::size_t at = 0;
  while (at < line.size() && isSpace(line[at])) ++at;
  if (at < line.size() && line[at] == '"') {
    const std::size_t close = line.find('"', at + 1);
    item = line.substr(at + 1, close == Text::npos ? Text::npos : close - at - 1);
    at = close == Text::npos ? line.size() : close + 1;
  } else {
    const std::size_t comma = line.find(',', at);
    item = line.substr(at, comma == Text::npos ? Text::npos : comma - at);
    item.erase(item.find_last_not_of(' ') + 1);
    at = comma == Text::npos ? line.size() : comma;
  }
  while (at < line.size() && isSpace(line[at])) ++at;
  return at == line.size();
}

// Tells the host while the line entry waits for its line, however it ends.
class WaitingForLine {
 public:
  WaitingForLine() { platform::host().lineEntry(true); }
  ~WaitingForLine() { platform::host().lineEntry(false); }
  WaitingForLine(const WaitingForLine&) = delete;
  WaitingForLine& operator=(const WaitingForLine&) = delete;
};

}  // namespace

Text inputLine() {
  const WaitingForLine waiting;
  Text item;
  while (!takeItem(editLine(), item)) {
    newLine();
    printItems({Text(REDO_FROM_START)}, true);
  }
  return item;
}

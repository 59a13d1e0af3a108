// Graphics and text output on the 320x200, 256-colour screen.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <variant>
#include <vector>

#include "pc/vga.h"
#include "platform/font.h"
#include "runtime/text.h"

inline constexpr std::int16_t SCREEN_WIDTH = pc::VGA_WIDTH_PIXELS;
inline constexpr std::int16_t SCREEN_HEIGHT = pc::VGA_HEIGHT_PIXELS;
inline constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;

// A character's cell: 8 x 8 pixels, the glyph's size.
inline constexpr int TEXT_CELL_PIXELS = 8;
inline constexpr std::int16_t TEXT_COLUMNS = 40;
inline constexpr std::int16_t TEXT_ROWS = 25;
inline constexpr std::uint8_t TEXT_COLOUR = 15;
inline constexpr std::uint8_t TEXT_BACKGROUND = 0;

// What is shown: one palette index per pixel, index 320 * y + x.
extern std::array<std::uint8_t, SCREEN_BYTES> Screen;
// Moved on by every drawing into Screen, so that the host need not compare
// frames that nothing drew into (Host::attachFrameWrites). A function that
// writes Screen counts.
extern std::uint32_t ScreenWrites;

// The standard VGA default palette, 6-bit components.
inline constexpr const std::uint8_t (&DEFAULT_PALETTE)[256][3] = pc::VGA_DEFAULT_PALETTE.colours;

// The text cursor: row 1 ... 25, column 1 ... 41 (41: the row is full).
struct TextCursor {
  std::int16_t row = 1;
  std::int16_t column = 1;
};
extern TextCursor textCursor;

// The 8x8 glyphs of code page 437, eight rows of eight pixels, bit 7 leftmost.
using platform::FONT_8X8;

struct Image {
  std::int16_t widthBits = 0;  // width in pixels times 8
  std::int16_t height = 0;
  std::vector<std::uint8_t> pixels;  // height rows of widthBits / 8 indices
};

enum PutMode { PUT_COPY, PUT_XOR };

// A text or a signed 16-bit integer, as printItems takes them.
using PrintItem = std::variant<Text, std::int16_t>;

void setGraphicsMode();
void drawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::int16_t colour);
void drawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             std::int16_t colour);
void fillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             std::int16_t colour);
Image captureImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void putImage(std::int16_t x, std::int16_t y, const Image& image, PutMode mode);
std::int16_t readPixel(std::int16_t x, std::int16_t y);
void paintRegion(std::int16_t x, std::int16_t y, std::int16_t paint, std::int16_t border);
void paintRegion(std::int16_t x, std::int16_t y, std::int16_t paint);
void clearScreen();
void loadScreenImage(const Text& fileName);

void setTextCursor(std::int16_t row, std::int16_t column);
void printItems(std::initializer_list<PrintItem> items, bool endOfLine);
// Ends the line: column 1 of the next row, scrolling the text window on rows 24 and 25.
void newLine();
// Draws one glyph into the cell at the text cursor and advances the column,
// starting a new line first when the column is 41.
void printCharacter(std::uint8_t code);
// Combines the text cell at row 1 ... 25, column 1 ... 40, or only its lower
// half, by exclusive or with the text colour: drawn twice, it is gone.
void invertTextCell(std::int16_t row, std::int16_t column, bool lowerHalf);

// Keeps what is drawn now on screen for one display frame, so that each paint
// of a flash or a fade is seen.
void holdDisplayFrame();

// The tile set and every drawing of the well: its cells, its box and its
// border. The well's WELL_COLUMNS x WELL_ROWS cells of 8 x 8 pixels start at
// the screen's top-left corner; the border runs one pixel outside them, along
// the right side and the bottom.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/screen.h"

inline constexpr std::int16_t BORDER_COLOUR = 183;
inline constexpr std::int16_t CELL_PIXELS = 8;
// A tile's last pixel: a framed 7 x 7 square, with a black gap to the next cell.
inline constexpr std::int16_t TILE_LAST = CELL_PIXELS - 2;
// The point inside a cell that is read back and where fills start.
inline constexpr std::int16_t SAMPLE_OFFSET = 2;
// The paints of a cleared group's flash, from the first to the last.
inline constexpr std::int16_t FLASH_FIRST = 44, FLASH_LAST = 40;
// And of its fade to black, one display frame each.
inline constexpr std::int16_t FADE_FIRST = 24, FADE_LAST = 16;

extern std::array<Image, 18> TileSet;

// Back to the values of program start (for tests).
void resetTileSet();

enum Side { SIDE_LEFT, SIDE_RIGHT, SIDE_UP, SIDE_DOWN };

void buildTileSet();
// Blacks out the well's cells.
void clearWell();
// Blacks out the well's cells and the places of its border.
void clearWellAndBorder();
void drawWellBorder();
// The colour of the cell as drawn: its pixel inside the tile's frame, where the
// fills of a cleared group start too.
std::int16_t cellColour(std::int16_t r, std::int16_t c);
void eraseCell(std::int16_t r, std::int16_t c);
void drawCell(std::int16_t r, std::int16_t c, std::int16_t code);
void blankCell(std::int16_t r, std::int16_t c);
void blinkCell(std::int16_t r, std::int16_t c, std::int16_t code);
void markSeedEdge(std::int16_t r, std::int16_t colour);
void drawBridge(std::int16_t r, std::int16_t c, Side side, std::int16_t colour);
void drawClosedEdge(std::int16_t r, std::int16_t c, Side side);
void flashGroup(std::int16_t r);
void fadeGroup(std::int16_t r);

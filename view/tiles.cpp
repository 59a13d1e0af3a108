/*
 * Paints each kind of tile in the screen's top-left corner, keeps the captures in TileSet, and
 * later draws cells by putting those images into the well. buildTileSet must therefore run before
 * drawCell, eraseCell or blinkCell, and it overwrites what the screen shows. The screen also holds
 * state: cellColour reads a cell back from its pixels, and the flash and fade spread through the
 * joins that drawBridge has painted.
 */
#include "view/tiles.h"

#include "record/board.h"

std::array<Image, 18> TileSet;

void resetTileSet() {
  TileSet = {};
}

namespace {

// The border's column and row, just outside the cells.
constexpr std::int16_t BORDER_X = CELL_PIXELS * WELL_COLUMNS;
constexpr std::int16_t BORDER_Y = CELL_PIXELS * WELL_ROWS;

constexpr std::int16_t FRAME_COLOUR = 24;
constexpr std::int16_t BOMB_EDGE = 4;
constexpr std::int16_t BOMB_CORE = 40;

constexpr std::int16_t cellX(std::int16_t c) {
  return static_cast<std::int16_t>(CELL_PIXELS * c);
}
constexpr std::int16_t cellY(std::int16_t r) {
  return static_cast<std::int16_t>(CELL_PIXELS * r);
}

// x + d on screen coordinates, which stay far from the 16-bit limits.
constexpr std::int16_t at(std::int16_t x, int d) {
  return static_cast<std::int16_t>(x + d);
}

// The point of the fills: inside the last column, where a cleared group meets the right wall.
constexpr std::int16_t PAINT_X = at(cellX(WELL_COLUMNS - 1), SAMPLE_OFFSET);

Image captureTile() {
  return captureImage(0, 0, CELL_PIXELS - 1, CELL_PIXELS - 1);
}

// A rectangle relative to a cell's top-left corner.
struct Offsets {
  int x1, y1, x2, y2;
};

// Both rectangles span the neighbour's frame, the gap and this cell's frame. For SIDE_LEFT in
// column 3, x is 24, so they cover pixels 22 to 24.
struct BridgeShape {
  Offsets frame;
  Offsets bar;
};

// Indexed by Side.
constexpr BridgeShape BRIDGES[4] = {
    {{-2, 1, 0, 5}, {-2, 2, 0, 4}},
    {{6, 1, 8, 5}, {6, 2, 8, 4}},
    {{1, -2, 5, 0}, {2, -2, 4, 0}},
    {{1, 6, 5, 8}, {2, 6, 4, 8}},
};

// Restores this cell's frame and blacks out the gap, but leaves the neighbour's frame pixels as
// they are.
struct ClosedEdgeShape {
  Offsets border;
  Offsets gap;
};

// Indexed by Side.
constexpr ClosedEdgeShape CLOSED_EDGES[4] = {
    {{0, 2, 0, 4}, {-1, 1, -1, 5}},
    {{6, 2, 6, 4}, {7, 1, 7, 5}},
    {{2, 0, 4, 0}, {1, -1, 5, -1}},
    {{2, 6, 4, 6}, {1, 7, 5, 7}},
};

}  // namespace

void buildTileSet() {
  for (std::int16_t n = 0; n <= 15; ++n) {
    fillBox(0, 0, TILE_LAST, TILE_LAST, n);
    drawBox(0, 0, TILE_LAST, TILE_LAST, FRAME_COLOUR);
    // Tile 0 loses its frame too, so it is entirely black.
    if (n == 0) drawBox(0, 0, TILE_LAST, TILE_LAST, 0);
    // The capture is 8 x 8 but the drawing only 7 x 7, so the last row and column come from the
    // screen and must already be black.
    TileSet[static_cast<std::size_t>(n)] = captureTile();
  }
  clearScreen();
  drawLine(0, 1, 5, 6, BOMB_EDGE);
  drawLine(1, 0, 6, 5, BOMB_EDGE);
  drawLine(0, 5, 5, 0, BOMB_EDGE);
  drawLine(1, 6, 6, 1, BOMB_EDGE);
  drawLine(0, 0, 6, 6, BOMB_CORE);
  drawLine(6, 0, 0, 6, BOMB_CORE);
  TileSet[BOMB] = captureTile();
  fillBox(0, 0, TILE_LAST, TILE_LAST, FRAME_COLOUR);
  TileSet[STONE] = captureTile();
}

void clearWell() {
  fillBox(0, 0, BORDER_X - 1, BORDER_Y - 1, 0);
}

void clearWellAndBorder() {
  fillBox(0, 0, BORDER_X, BORDER_Y, 0);
}

void drawWellBorder() {
  drawLine(BORDER_X, 0, BORDER_X, BORDER_Y, BORDER_COLOUR);
  drawLine(0, BORDER_Y, BORDER_X, BORDER_Y, BORDER_COLOUR);
}

// Pixel (2, 2) lies inside the frame, so tiles 0 to 15 read back as their own number, a bomb as
// BOMB_CORE and a stone as FRAME_COLOUR.
std::int16_t cellColour(std::int16_t r, std::int16_t c) {
  return readPixel(at(cellX(c), SAMPLE_OFFSET), at(cellY(r), SAMPLE_OFFSET));
}

void eraseCell(std::int16_t r, std::int16_t c) {
  putImage(cellX(c), cellY(r), TileSet[EMPTY], PUT_COPY);
}

void drawCell(std::int16_t r, std::int16_t c, std::int16_t code) {
  putImage(cellX(c), cellY(r), TileSet[static_cast<std::size_t>(code)], PUT_COPY);
}

void blankCell(std::int16_t r, std::int16_t c) {
  const std::int16_t x = cellX(c);
  const std::int16_t y = cellY(r);
  fillBox(x, y, at(x, CELL_PIXELS - 1), at(y, CELL_PIXELS - 1), 0);
}

// Drawing with XOR means a second call with the same code restores what was there.
void blinkCell(std::int16_t r, std::int16_t c, std::int16_t code) {
  putImage(cellX(c), cellY(r), TileSet[static_cast<std::size_t>(code)], PUT_XOR);
}

void markSeedEdge(std::int16_t r, std::int16_t colour) {
  const std::int16_t y = cellY(r);
  drawLine(0, at(y, 1), 0, at(y, 5), colour);
}

void drawBridge(std::int16_t r, std::int16_t c, Side side, std::int16_t colour) {
  const std::int16_t x = cellX(c);
  const std::int16_t y = cellY(r);
  const BridgeShape& shape = BRIDGES[side];
  drawBox(at(x, shape.frame.x1), at(y, shape.frame.y1), at(x, shape.frame.x2),
          at(y, shape.frame.y2), FRAME_COLOUR);
  // Must follow the box: it overwrites the box's two ends, opening a passage three pixels wide
  // between the cells.
  fillBox(at(x, shape.bar.x1), at(y, shape.bar.y1), at(x, shape.bar.x2), at(y, shape.bar.y2),
          colour);
}

void drawClosedEdge(std::int16_t r, std::int16_t c, Side side) {
  const std::int16_t x = cellX(c);
  const std::int16_t y = cellY(r);
  const ClosedEdgeShape& shape = CLOSED_EDGES[side];
  drawLine(at(x, shape.border.x1), at(y, shape.border.y1), at(x, shape.border.x2),
           at(y, shape.border.y2), FRAME_COLOUR);
  drawLine(at(x, shape.gap.x1), at(y, shape.gap.y1), at(x, shape.gap.x2), at(y, shape.gap.y2), 0);
}

// Row r must be one where the group reaches the last column, since the fill starts there. Paints
// 44 down to 40 give five display frames.
void flashGroup(std::int16_t r) {
  const std::int16_t y = at(cellY(r), SAMPLE_OFFSET);
  for (std::int16_t paint = FLASH_FIRST; paint >= FLASH_LAST; --paint) {
    paintRegion(PAINT_X, y, paint, FRAME_COLOUR);
    holdDisplayFrame();
  }
}

// Here the fill is bounded by black, not by the frame colour, so the frames fade along with the
// insides. Paints 24 to 16 and the final black take ten display frames.
void fadeGroup(std::int16_t r) {
  const std::int16_t y = at(cellY(r), SAMPLE_OFFSET);
  for (std::int16_t paint = FADE_FIRST; paint >= FADE_LAST; --paint) {
    paintRegion(PAINT_X, y, paint, 0);
    holdDisplayFrame();
  }
  paintRegion(PAINT_X, y, 0);
  holdDisplayFrame();
}

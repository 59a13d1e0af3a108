#include "app/well_cells.h"

#include "record/board.h"
#include "view/tiles.h"

platform::BlockCells wellCells() {
  platform::BlockCells cells;
  cells.x = 0;
  cells.y = 0;
  cells.columns = WELL_COLUMNS;
  cells.rows = WELL_ROWS;
  cells.cellPixels = CELL_PIXELS;
  // Inside the tile's one-pixel frame.
  cells.interiorFrom = 1;
  cells.interiorPixels = TILE_LAST - 1;
  cells.probe = SAMPLE_OFFSET;
  // A block's cell code is the palette entry of its colour; the codes above
  // are the bomb and the stone.
  cells.firstColour = EMPTY + 1;
  cells.lastColour = BOMB - 1;
  cells.flashFirst = FLASH_FIRST;
  cells.flashLast = FLASH_LAST;
  return cells;
}

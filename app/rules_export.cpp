/*
 * Fills the shared shape and tile tables, then writes them, the default palette and the well's
 * constants as one line of JSON. Nested list calls build each array from its innermost index
 * outward, and rulesExport joins the finished strings under their keys.
 */
#include "app/rules_export.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "game/falling.h"
#include "game/resolve.h"
#include "game/shapes.h"
#include "pc/vga.h"
#include "record/board.h"
#include "runtime/screen.h"
#include "view/tiles.h"

namespace {

// A JSON list of what `item` gives for 0 ... count - 1.
template <class Item>
std::string list(std::size_t count, Item item) {
  std::string text = "[";
  // The separator is a bare char pointer, so item has to return a std::string for + to join text.
  // Three items 0, 1, 2 give [0,1,2]; a count of 0 gives [].
  for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? "" : ",") + item(i);
  return text + "]";
}

std::string number(int n) {
  return std::to_string(n);
}

std::string pair(int a, int b) {
  return "[" + number(a) + "," + number(b) + "]";
}

}  // namespace

std::string rulesExport() {
  buildPieceShapes();
  setGraphicsMode();
  buildTileSet();
  // Rows of cells (row, column) per rotation per type, as the 4 x 4 frame holds them.
  const std::string shapes = list(PIECE_TYPES, [](std::size_t type) {
    return list(4, [type](std::size_t rotation) {
      return list(4, [type, rotation](std::size_t cell) {
        return "[" + number(PieceShapeTable.shapeY[type][rotation][cell]) + "," +
               number(PieceShapeTable.shapeX[type][rotation][cell]) + "]";
      });
    });
  });
  const std::string tiles = list(TileSet.size(), [](std::size_t code) {
    const Image& tile = TileSet[code];
    // A pixel takes 8 bits of widthBits and one element of pixels, stored row by row: 128 bits
    // make 16 pixels, and x = 3, y = 2 is element 35.
    const int width = tile.widthBits / 8;
    return list(static_cast<std::size_t>(tile.height), [&tile, width](std::size_t y) {
      return list(static_cast<std::size_t>(width), [&tile, width, y](std::size_t x) {
        return number(tile.pixels[y * static_cast<std::size_t>(width) + x]);
      });
    });
  });
  const std::string palette = list(256, [](std::size_t entry) {
    return list(3, [entry](std::size_t component) {
      return number(pc::widenComponent(DEFAULT_PALETTE[entry][component]));
    });
  });
  // Values are JSON text already and go out unquoted and unescaped, in this order.
  const std::pair<const char*, std::string> fields[] = {
      {"screen", pair(SCREEN_WIDTH, SCREEN_HEIGHT)},
      {"pixelShape", pair(pc::VGA_PIXEL_BLOCK_ACROSS, pc::VGA_PIXEL_BLOCK_DOWN)},
      {"rows", number(WELL_ROWS)},
      {"columns", number(WELL_COLUMNS)},
      {"cellPixels", number(CELL_PIXELS)},
      {"empty", number(EMPTY)},
      {"bomb", number(BOMB)},
      {"stone", number(STONE)},
      {"spawnColumn", number(SPAWN_COLUMN)},
      {"bombShape", number(BOMB_SHAPE)},
      {"shapes", shapes},
      {"firstColourCount", number(FIRST_COLOUR_COUNT)},
      {"blocksPerColour", number(BLOCKS_PER_COLOUR)},
      {"tiles", tiles},
      {"flash", pair(FLASH_FIRST, FLASH_LAST)},
      {"fade", pair(FADE_FIRST, FADE_LAST)},
      {"palette", palette},
  };
  std::string text;
  for (const auto& [name, value] : fields) {
    // Empty text marks the first field, which brings the opening brace; later ones bring a comma.
    text += (text.empty() ? "{\"" : ",\"") + std::string(name) + "\":" + value;
  }
  return text + "}\n";
}

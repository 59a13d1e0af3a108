#include "game/shapes.h"

PieceShapeTableRecord PieceShapeTable;

// Each string holds the four rotations of one piece type, four cells each; a
// letter names a cell of the 4 x 4 frame in reading order ("a" top left).
const char* const SHAPE_TEXT[8] = {
    "efghbfjnefghbfjn", "efgjbfgjbefgbefj", "aefjbcefaefjbcef", "befiabfgbefiabfg",
    "abeieijkcgjkabcg", "bcgkabceaeijgijk", "abefabefabefabef", "aaaaaaaaaaaaaaaa",
};

void resetPieceShapes() {
  PieceShapeTable = PieceShapeTableRecord{};
}

void buildPieceShapes() {
  for (int type = 0; type < PIECE_TYPES; ++type) {
    const char* text = SHAPE_TEXT[type];
    for (int rotation = 0; rotation < 4; ++rotation) {
      for (int cell = 0; cell < 4; ++cell) {
        const char letter = text[4 * rotation + cell];
        // A character that names no cell leaves the entry as it was.
        if (letter < 'a' || letter > 'p') continue;
        const auto k = static_cast<std::int16_t>(letter - 'a');
        PieceShapeTable.shapeX[type][rotation][cell] = static_cast<std::int16_t>(k % 4);
        PieceShapeTable.shapeY[type][rotation][cell] = static_cast<std::int16_t>(k / 4);
      }
    }
  }
}

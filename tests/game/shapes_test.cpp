#include "game/shapes.h"

#include <gtest/gtest.h>

namespace {

struct ShapeCell {
  int x;
  int y;
};

// The decoded table: (column offset, row offset) of cells 0 ... 3 for each
// piece type and rotation.
const ShapeCell EXPECTED[8][4][4] = {
    // I: lying on the second row of the frame, standing in its second column.
    {{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
     {{1, 0}, {1, 1}, {1, 2}, {1, 3}},
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}},
     {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
    // T
    {{{0, 1}, {1, 1}, {2, 1}, {1, 2}},
     {{1, 0}, {1, 1}, {2, 1}, {1, 2}},
     {{1, 0}, {0, 1}, {1, 1}, {2, 1}},
     {{1, 0}, {0, 1}, {1, 1}, {1, 2}}},
    // S
    {{{0, 0}, {0, 1}, {1, 1}, {1, 2}},
     {{1, 0}, {2, 0}, {0, 1}, {1, 1}},
     {{0, 0}, {0, 1}, {1, 1}, {1, 2}},
     {{1, 0}, {2, 0}, {0, 1}, {1, 1}}},
    // Z
    {{{1, 0}, {0, 1}, {1, 1}, {0, 2}},
     {{0, 0}, {1, 0}, {1, 1}, {2, 1}},
     {{1, 0}, {0, 1}, {1, 1}, {0, 2}},
     {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
    // J
    {{{0, 0}, {1, 0}, {0, 1}, {0, 2}},
     {{0, 1}, {0, 2}, {1, 2}, {2, 2}},
     {{2, 0}, {2, 1}, {1, 2}, {2, 2}},
     {{0, 0}, {1, 0}, {2, 0}, {2, 1}}},
    // L
    {{{1, 0}, {2, 0}, {2, 1}, {2, 2}},
     {{0, 0}, {1, 0}, {2, 0}, {0, 1}},
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}},
     {{2, 1}, {0, 2}, {1, 2}, {2, 2}}},
    // O
    {{{0, 0}, {1, 0}, {0, 1}, {1, 1}},
     {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
     {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
     {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    // The bomb: one frame cell, four times.
    {{{0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
     {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
};

TEST(PieceShapes, DecodesEveryCellOfEveryRotation) {
  // A value no letter decodes to, so an entry left unwritten shows.
  for (auto* table : {&PieceShapeTable.shapeX, &PieceShapeTable.shapeY}) {
    for (auto& type : *table) {
      for (auto& rotation : type) {
        for (auto& offset : rotation) offset = 9;
      }
    }
  }
  buildPieceShapes();
  for (int t = 0; t < PIECE_TYPES; ++t) {
    for (int r = 0; r < 4; ++r) {
      for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "type " << t << " rotation " << r << " cell " << i);
        EXPECT_EQ(PieceShapeTable.shapeX[t][r][i], EXPECTED[t][r][i].x);
        EXPECT_EQ(PieceShapeTable.shapeY[t][r][i], EXPECTED[t][r][i].y);
      }
    }
  }
}

}  // namespace

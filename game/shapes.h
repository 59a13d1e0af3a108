// The geometry of the eight piece types in their four rotations.
#pragma once

#include <cstdint>

inline constexpr std::int16_t PIECE_TYPES = 8;
inline constexpr std::int16_t BOMB_SHAPE = 7;

struct PieceShapeTableRecord {
  std::int16_t shapeX[8][4][4] = {};
  std::int16_t shapeY[8][4][4] = {};
};
extern PieceShapeTableRecord PieceShapeTable;

// Back to the values of program start (for tests).
void resetPieceShapes();

extern const char* const SHAPE_TEXT[8];

void buildPieceShapes();

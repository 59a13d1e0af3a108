// The tile set and every drawing inside the well.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/screen.h"

extern std::array<Image, 18> TileSet;

enum Side { SIDE_LEFT, SIDE_RIGHT, SIDE_UP, SIDE_DOWN };

void buildTileSet();
void eraseCell(std::int16_t r, std::int16_t c);
void drawCell(std::int16_t r, std::int16_t c, std::int16_t code);
void blankCell(std::int16_t r, std::int16_t c);
void blinkCell(std::int16_t r, std::int16_t c, std::int16_t code);
void markSeedEdge(std::int16_t r, std::int16_t colour);
void drawBridge(std::int16_t r, std::int16_t c, Side side, std::int16_t colour);
void drawClosedEdge(std::int16_t r, std::int16_t c, Side side);
void flashGroup(std::int16_t r);
void fadeGroup(std::int16_t r);

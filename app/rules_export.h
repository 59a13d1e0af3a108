// The game's rules as far as a program that plays it from the window's pixels
// needs them (scripts/fixture_player.py): the screen and the shape of its
// pixels, the well's geometry and cell codes, the piece shapes, the level
// rule, the tiles as palette entries, the paints of a cleared group and the
// default palette. One JSON object, written by --export-rules.
#pragma once

#include <string>

// Builds the piece shapes and the tile set to read them, as the game does at
// start-up; needs no host.
std::string rulesExport();

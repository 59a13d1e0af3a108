// Texts of the game: byte strings of 0 ... 32767 bytes, positions counted from 1.
#pragma once

#include <cstdint>
#include <string>

using Text = std::string;

inline constexpr std::int32_t TEXT_LIMIT = 32767;

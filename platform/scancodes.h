// PC scan codes of the keys that the game and its line entry know.
#pragma once

#include <cstdint>

namespace scan {
inline constexpr std::uint8_t ESCAPE = 1;
inline constexpr std::uint8_t BACKSPACE = 14;
inline constexpr std::uint8_t TAB = 15;
inline constexpr std::uint8_t ENTER = 28;
inline constexpr std::uint8_t C = 46;  // Ctrl-C gives character 3 with this scan code
inline constexpr std::uint8_t SPACE = 57;
inline constexpr std::uint8_t F1 = 59;  // F1 ... F10 are 59 ... 68
inline constexpr std::uint8_t F10 = 68;
inline constexpr std::uint8_t HOME = 71;
inline constexpr std::uint8_t UP = 72;
inline constexpr std::uint8_t PAGE_UP = 73;
inline constexpr std::uint8_t LEFT = 75;
inline constexpr std::uint8_t RIGHT = 77;
inline constexpr std::uint8_t END = 79;
inline constexpr std::uint8_t DOWN = 80;
inline constexpr std::uint8_t PAGE_DOWN = 81;
inline constexpr std::uint8_t INSERT = 82;
inline constexpr std::uint8_t DELETE = 83;
inline constexpr std::uint8_t CTRL_LEFT = 115;
inline constexpr std::uint8_t CTRL_RIGHT = 116;
inline constexpr std::uint8_t CTRL_END = 117;
inline constexpr std::uint8_t CTRL_HOME = 119;
inline constexpr std::uint8_t F11 = 133;
inline constexpr std::uint8_t F12 = 134;
}  // namespace scan

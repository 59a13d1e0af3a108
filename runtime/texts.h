// Texts and numbers written as text. A position or a code out of range, or a
// joined text longer than TEXT_LIMIT, raises "Illegal function call".
#pragma once

#include <cstdint>

#include "runtime/text.h"

Text numberText(std::int16_t n);
double numberValue(const Text& t);
std::int16_t textLength(const Text& t);
Text subText(const Text& t, std::int16_t start, std::int16_t count);
Text leftText(const Text& t, std::int16_t count);
Text trimLeadingBlanks(const Text& t);
Text charText(std::int16_t code);
Text joinText(const Text& a, const Text& b);
bool sameText(const Text& a, const Text& b);

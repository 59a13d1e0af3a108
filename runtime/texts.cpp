// Texts and numbers written as text.
#include "runtime/texts.h"

#include <cstdlib>
#include <string>

#include "runtime/errors.h"

namespace {

// numberValue looks at no more than this many characters, leading blanks included; the rest of a
// longer text has no effect.
constexpr std::size_t NUMBER_SCAN_LIMIT = 255;

// Tabs and line ends count here too, while trimLeadingBlanks drops spaces alone.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The 99 for any other character lies above both bases, so the loop in radixValue stops there
// without a check of its own.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// &H, &O and bare & numbers: digits of the base right after the prefix, with
// nothing skipped.
double radixValue(const std::string& t, std::size_t at) {
  // A bare & means octal, as &O does: "&17" gives 1 * 8 + 7 = 15.
  int base = 8;
  if (at < t.size() && (t[at] == 'H' || t[at] == 'h')) {
    base = 16;
    ++at;
  } else if (at < t.size() && (t[at] == 'O' || t[at] == 'o')) {
    ++at;
  }
  double value = 0.0;
  // "&H1F" gives 1 * 16 + 15 = 31. The first character that is no digit of the base ends the
  // number, so "&O18" gives 1, and no digits at all give 0.
  for (; at < t.size() && digitValue(t[at]) < base; ++at) value = value * base + digitValue(t[at]);
  return value;
}

// Decimal numbers: blanks may stand anywhere between the characters. The
// characters that make up the number are gathered and converted in one go, so
// the result is the nearest double.
double decimalValue(const std::string& t, std::size_t at) {
  std::string number;
  bool digits = false;
  bool point = false;
  auto skip = [&] {
    while (at < t.size() && isBlank(t[at])) ++at;
  };
  // A sign counts only here, ahead of digits and point; a later one ends the number, so "1-2"
  // gives 1.
  if (at < t.size() && (t[at] == '+' || t[at] == '-')) number += t[at++];
  for (skip(); at < t.size(); skip()) {
    if (isDecimalDigit(t[at])) {
      digits = true;
      number += t[at++];
    } else if (t[at] == '.' && !point) {
      point = true;
      number += t[at++];
    } else {
      break;
    }
  }
  // A lone sign or point is no number.
  if (!digits) return 0.0;
  if (at < t.size() && (t[at] == 'E' || t[at] == 'e' || t[at] == 'D' || t[at] == 'd')) {
    // The exponent is gathered apart and joined on only once it has a digit, so "5E+" still gives
    // 5. D becomes e because strtod knows no D exponent.
    std::string exponent = "e";
    ++at;
    skip();
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) exponent += t[at++];
    bool exponentDigits = false;
    for (skip(); at < t.size() && isDecimalDigit(t[at]); skip()) {
      exponentDigits = true;
      exponent += t[at++];
    }
    if (exponentDigits) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  // "-0" converts to negative zero, which equals 0.0 and so leaves here without its sign.
  return value == 0.0 ? 0.0 : value;
}

}  // namespace

// A blank takes the place of a plus sign: 7 gives " 7" and -7 gives "-7". Negating as an int keeps
// -32768 in range.
Text numberText(std::int16_t n) {
  const int value = n;
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

double numberValue(const Text& t) {
  const std::string scanned = t.substr(0, NUMBER_SCAN_LIMIT);
  std::size_t at = 0;
  while (at < scanned.size() && isBlank(scanned[at])) ++at;
  if (at < scanned.size() && scanned[at] == '&') return radixValue(scanned, at + 1);
  return decimalValue(scanned, at);
}

// The length fits as long as the text keeps to TEXT_LIMIT, the largest std::int16_t.
std::int16_t textLength(const Text& t) {
  return static_cast<std::int16_t>(t.size());
}

// A start past the end gives an empty text and a count past it is cut, so subText("abc", 2, 9)
// gives "bc". The check on first also keeps substr from throwing.
Text subText(const Text& t, std::int16_t start, std::int16_t count) {
  if (start < 1 || count < 0) raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= t.size()) return Text();
  return t.substr(first, static_cast<std::size_t>(count));
}

Text leftText(const Text& t, std::int16_t count) {
  if (count < 0) raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  return t.substr(0, static_cast<std::size_t>(count));
}

Text trimLeadingBlanks(const Text& t) {
  const std::size_t first = t.find_first_not_of(' ');
  return first == Text::npos ? Text() : t.substr(first);
}

// Code 0 gives a text of one zero byte, not an empty one.
Text charText(std::int16_t code) {
  if (code < 0 || code > 255) raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  return Text(1, static_cast<char>(static_cast<unsigned char>(code)));
}

Text joinText(const Text& a, const Text& b) {
  // Checked before joining; exactly TEXT_LIMIT bytes still pass.
  if (a.size() + b.size() > static_cast<std::size_t>(TEXT_LIMIT)) {
    raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  }
  return a + b;
}

bool sameText(const Text& a, const Text& b) {
  return a == b;
}

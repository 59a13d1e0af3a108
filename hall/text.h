// The hall's texts: a table's name as UTF-8, JSON strings, SHA-256 in hex and
// the time of day in ISO 8601.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hall {

// A name of the table (code page 437, blank-padded) as UTF-8 text, its
// trailing blanks cut.
std::string nameText(std::string_view cp437);

// `text` (UTF-8) as a JSON string, quotes included: quotes, backslashes and
// control characters escaped, everything else as it is.
std::string jsonString(std::string_view text);

// The SHA-256 of `bytes`, 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

// Seconds since the epoch as "2026-12-26T04:05:06Z".
std::string isoTime(std::int64_t seconds);

// Seconds since the epoch, now.
std::int64_t now();

}  // namespace hall

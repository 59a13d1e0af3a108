// What a client of a hall of fame reads and checks, free of the network: the
// hall's address, its answers (flat JSON objects), and their texts as a
// terminal shows them.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/result.h"

// Where a hall is reached when --hall does not say.
inline constexpr std::string_view DEFAULT_HALL_URL = "http://127.0.0.1:8090";

// A hall's address: scheme, host and port, and nothing else.
struct HallAddress {
  bool secure = false;  // https
  std::string host;     // a name, an IPv4 address, or an IPv6 address in brackets
  int port = 0;
  friend bool operator==(const HallAddress&, const HallAddress&) = default;
};

// The address of an http:// or https:// URL of a host and an optional port,
// with at most a "/" after it; a URL with anything else (a user, a path, a
// query) fails with what is wrong.
platform::Result<HallAddress> hallAddress(std::string_view url);

// The URL of an address, as a message names it and a client is given it.
std::string hallUrl(const HallAddress& address);

// The strings, numbers and literals of a flat JSON object, each value as a
// string (a number or literal as its text); nested objects and arrays are
// passed over. A text that is no JSON object fails.
platform::Result<std::map<std::string, std::string>> flatJsonObject(std::string_view text);

// A text from outside (a name, a hall's reason) as one line on a terminal:
// control characters become '?', and it is cut after `longest` bytes.
std::string terminalLine(std::string_view text, std::size_t longest = 200);

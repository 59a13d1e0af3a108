/*
 * Turns text from outside into checked values: a URL into scheme, host and port, a JSON object
 * into a map of strings, and any text into one printable line. JSON goes through a recursive
 * descent parser whose single position moves forward as its methods hand over to one another, and
 * the first failure ends the parse and is passed up unchanged. A URL is cut from the front, scheme
 * before host, so that what is left can only be a port. Nothing here keeps state between calls.
 */
#include "app/hall_protocol.h"

#include <cctype>
#include <charconv>

namespace {

bool startsWithNoCase(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
  }
  return true;
}

bool isNameCharacter(char c) {
  // The cast keeps a byte from 0x80 up from reaching isalnum as a negative number, for which its
  // behaviour is undefined.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
}

bool isIpv6Character(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

// Reads one JSON value after another from a text, as far as a flat object needs.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  platform::Result<std::map<std::string, std::string>> object() {
    std::map<std::string, std::string> fields;
    if (!take('{')) return fault("not a JSON object");
    if (!take('}')) {
      // After a comma the loop demands another key, so {"a":1,} fails in string().
      do {
        auto key = string();
        if (!key) return key.failure();
        if (!take(':')) return fault("no ':' after a key");
        auto value = fieldValue();
        if (!value) return value.failure();
        // A key that comes twice keeps its last value: {"a":1,"a":2} gives "2".
        fields[*key] = *std::move(value);
      } while (take(','));
      if (!take('}')) return fault("no '}' at the end of the object");
    }
    blanks();
    if (at_ != text_.size()) return fault("text after the object");
    return fields;
  }

 private:
  // Bounds the recursion of nested() and anyValue(), so that a long run of '[' cannot use up the
  // stack. A field's own object counts as level 1; level 33 fails.
  static constexpr int DEEPEST = 32;

  platform::Failure fault(const std::string& what) const {
    return platform::failureOf("the answer is no JSON object we read: " + what);
  }

  void blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Steps over blanks even when `c` is not there, but then over nothing else, so the caller can go
  // on to try another character.
  bool take(char c) {
    blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool peek(char c) {
    blanks();
    return at_ < text_.size() && text_[at_] == c;
  }

  // Four hex digits of a \u escape.
  platform::Result<unsigned> hex4() {
    // at_ never passes the end of the text, so this difference cannot wrap.
    if (text_.size() - at_ < 4) return fault("a short \\u escape");
    unsigned value = 0;
    const auto [end, failure] =
        std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    // from_chars stops at the first character that is no hex digit: "12G4" ends after two, which
    // only the comparison of `end` catches.
    if (failure != std::errc{} || end != text_.data() + at_ + 4) return fault("a bad \\u escape");
    at_ += 4;
    return value;
  }

  // A lead byte, then six bits in each byte after it: U+20AC becomes E2 82 AC. The caller has
  // already joined or refused surrogates.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  platform::Result<std::string> string() {
    if (!take('"')) return fault("a key or value is not a string");
    std::string out;
    while (at_ < text_.size()) {
      // Read directly rather than through take(), since blanks inside a string belong to it. Bytes
      // from 0x80 up are copied as they are.
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return fault("a control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last character leaves the loop for the failure of an unended string.
      if (at_ == text_.size()) break;
      const char escaped = text_[at_++];
      // The two texts pair up by position: 'n' is at index 5 of FROM, and the line feed at index 5
      // of TO.
      static constexpr std::string_view FROM = "\"\\/bfnrt", TO = "\"\\/\b\f\n\r\t";
      if (const auto i = FROM.find(escaped); i != std::string_view::npos) {
        out += TO[i];
        continue;
      }
      if (escaped != 'u') return fault("an unknown escape");
      auto code = hex4();
      if (!code) return code.failure();
      unsigned value = *code;
      if (value >= 0xD800 && value < 0xDC00) {
        if (text_.substr(at_, 2) != "\\u") return fault("half a surrogate pair");
        at_ += 2;
        auto low = hex4();
        if (!low) return low.failure();
        if (*low < 0xDC00 || *low >= 0xE000) return fault("half a surrogate pair");
        value = 0x10000 + ((value - 0xD800) << 10) + (*low - 0xDC00);
      } else if (value >= 0xDC00 && value < 0xE000) {
        return fault("half a surrogate pair");
      }
      appendUtf8(out, value);
    }
    return fault("a string without its end");
  }

  // A number or a literal, as its text.
  platform::Result<std::string> word() {
    blanks();
    const std::size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 ||
                                  text_[at_] == '-' || text_[at_] == '+' || text_[at_] == '.')) {
      ++at_;
    }
    const std::string_view word = text_.substr(start, at_ - start);
    if (word == "true" || word == "false" || word == "null") return std::string(word);
    // -?digits, an optional fraction and exponent: what from_chars takes as a
    // double, but for a leading '+' and its words (inf, nan).
    double number = 0;
    // The number serves only as a check; its text is returned, so "1.50" stays "1.50". A number
    // beyond a double's range, such as 1e999, fails.
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), number);
    // The test for an empty word comes first, because word[0] needs a character. A missing value,
    // as in {"a":}, ends here.
    if (word.empty() ||
        (word[0] != '-' && std::isdigit(static_cast<unsigned char>(word[0])) == 0) ||
        failure != std::errc{} || end != word.data() + word.size()) {
      return fault("a value that is no JSON value");
    }
    return std::string(word);
  }

  // A nested object or array, passed over.
  platform::Result<void> nested(int depth) {
    if (depth > DEEPEST) return fault("values nested too deep");
    // Callers have peeked at the bracket, so at_ stands on it, past any blanks.
    const char close = text_[at_++] == '{' ? '}' : ']';
    if (take(close)) return {};
    do {
      if (close == '}') {
        // Keys and values passed over are still read in full, so a fault inside them fails the
        // whole object.
        if (auto key = string(); !key) return key.failure();
        if (!take(':')) return fault("no ':' after a key");
      }
      if (auto value = anyValue(depth + 1); !value) return value.failure();
    } while (take(','));
    if (!take(close)) return fault("an object or array without its end");
    return {};
  }

  platform::Result<void> anyValue(int depth) {
    if (peek('{') || peek('[')) return nested(depth);
    auto value = peek('"') ? string() : word();
    if (!value) return value.failure();
    return {};
  }

  // A field's value: nested values become the empty string.
  platform::Result<std::string> fieldValue() {
    if (peek('{') || peek('[')) {
      if (auto skipped = nested(1); !skipped) return skipped.failure();
      return std::string();
    }
    return peek('"') ? string() : word();
  }

  // A view, not a copy: the text must outlive the reader.
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

platform::Result<HallAddress> hallAddress(std::string_view url) {
  const auto fail = [] {
    return platform::failureOf("an http:// or https:// URL of a host and an optional port");
  };
  HallAddress address;
  if (startsWithNoCase(url, "https://")) {
    address.secure = true;
    url.remove_prefix(8);
  } else if (startsWithNoCase(url, "http://")) {
    url.remove_prefix(7);
  } else {
    return fail();
  }
  if (url.ends_with('/')) url.remove_suffix(1);
  std::string_view port;
  if (url.starts_with('[')) {
    const auto close = url.find(']');
    // The shortest text let through has two characters between the brackets, as in "[::]", where
    // `close` is 3.
    if (close == std::string_view::npos || close < 3) return fail();
    for (const char c : url.substr(1, close - 1)) {
      if (!isIpv6Character(c)) return fail();
    }
    // The brackets stay in the host, so that hallUrl can put ":port" straight after it.
    address.host = std::string(url.substr(0, close + 1));
    url.remove_prefix(close + 1);
    if (!url.empty() && !url.starts_with(':')) return fail();
    if (!url.empty()) port = url.substr(1);
  } else {
    const auto colon = url.find(':');
    // Without a colon, find gives npos and substr takes the whole rest. A user or a path is caught
    // by the character check here or by the port's.
    address.host = std::string(url.substr(0, colon));
    if (colon != std::string_view::npos) port = url.substr(colon + 1);
    if (address.host.empty() || address.host.front() == '-' || address.host.front() == '.') {
      return fail();
    }
    for (const char c : address.host) {
      if (!isNameCharacter(c)) return fail();
    }
    if (colon != std::string_view::npos && port.empty()) return fail();
  }
  if (port.empty()) {
    address.port = address.secure ? 443 : 80;
    // Catches "[::1]:", whose empty port the bracket branch lets through.
    if (url.ends_with(':')) return fail();
    return address;
  }
  const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), address.port);
  // The comparison of `end` refuses "80/x"; a negative number parses, but falls below 1.
  if (failure != std::errc{} || end != port.data() + port.size() || address.port < 1 ||
      address.port > 65535) {
    return fail();
  }
  return address;
}

std::string hallUrl(const HallAddress& address) {
  return std::string(address.secure ? "https://" : "http://") + address.host + ":" +
         std::to_string(address.port);
}

platform::Result<std::map<std::string, std::string>> flatJsonObject(std::string_view text) {
  return JsonReader(text).object();
}

std::string terminalLine(std::string_view text, std::size_t longest) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls are U+0080 ... U+009F, in UTF-8 0xC2 0x80 ... 0xC2 0x9F.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      line += '?';
      // Both bytes of a C1 control become one '?'.
      if (c1) ++i;
    } else {
      line += static_cast<char>(c);
    }
  }
  // The length is measured after the replacements, and the "..." comes on top of `longest`.
  if (line.size() <= longest) return line;
  // Steps back while the first byte cut off is a continuation byte, so that no character is split:
  // "abc" and a three-byte character, cut at 4, gives "abc...".
  std::size_t cut = longest;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "...";
}

/*
 * Turns the text of a script into commands stamped with virtual time, and reads that text from a
 * file. parseScript takes a line at a time: tokenize splits it, the first word chooses the
 * command, and the helpers check its arguments. A helper reports bad input by throwing LineError,
 * which parseScript catches and returns as a failure with the line number. Only 'wait' moves the
 * time, and a command gets the time reached so far, so the list comes out in order of time.
 * readScriptFile works apart from this and reports through its Result.
 */
#include "platform/headless/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "pc/utf8.h"
#include "platform/keymap.h"
#include "platform/scancodes.h"

namespace platform {

namespace {

struct NamedKey {
  std::string_view name;
  Keystroke key;
};

// Names match exactly, in lower case. F1 to F10 are not here because namedKey computes their scan
// codes.
constexpr std::array<NamedKey, 22> NAMED_KEYS = {{
    {"esc", ESCAPE_KEY},
    {"enter", {13, scan::ENTER}},
    {"backspace", {8, scan::BACKSPACE}},
    {"tab", {9, scan::TAB}},
    {"delete", {0, scan::DELETE}},
    {"insert", {0, scan::INSERT}},
    {"home", {0, scan::HOME}},
    {"end", {0, scan::END}},
    {"left", {0, scan::LEFT}},
    {"right", {0, scan::RIGHT}},
    {"up", {0, scan::UP}},
    {"down", {0, scan::DOWN}},
    {"pageup", {0, scan::PAGE_UP}},
    {"pagedown", {0, scan::PAGE_DOWN}},
    {"ctrl-left", {0, scan::CTRL_LEFT}},
    {"ctrl-right", {0, scan::CTRL_RIGHT}},
    {"ctrl-home", {0, scan::CTRL_HOME}},
    {"ctrl-end", {0, scan::CTRL_END}},
    {"ctrl-c", {3, scan::C}},
    {"ctrl-break", CTRL_BREAK},
    {"f11", {0, scan::F11}},
    {"f12", {0, scan::F12}},
}};

// An unquoted token is never empty, a quoted one may be. The flag keeps "paused" in quotes apart
// from the bare word.
struct Token {
  std::string text;
  bool quoted = false;
};

// Carries no line number: the helpers do not know it, and parseScript adds it.
class LineError {
 public:
  explicit LineError(std::string message) : message(std::move(message)) {}
  std::string message;
};

// Splits a line into words and quoted texts ("\"" and "\\" inside quotes);
// an unquoted '#' starts a comment.
std::vector<Token> tokenize(std::string_view line) {
  // A zero byte would cut a file name short where the system takes it.
  if (line.find('\0') != std::string_view::npos) throw LineError("zero byte in the line");
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // The carriage return counts as a blank, so a file with CR LF line ends parses the same.
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++i;
      while (true) {
        if (i == line.size()) throw LineError("missing closing quote");
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          if (i + 1 == line.size() || (line[i + 1] != '"' && line[i + 1] != '\\')) {
            throw LineError("bad escape in quotes (use \\\" or \\\\)");
          }
          // Steps over the backslash, so the character after it is appended without being taken
          // for the closing quote.
          ++i;
        }
        token.text += line[i++];
      }
      // Past the closing quote. No blank is needed after it: "a"b gives two tokens, while a"b is
      // one unquoted word.
      ++i;
      tokens.push_back(std::move(token));
    } else {
      Token token;
      // The first character is neither a blank nor '#', so a pass takes at least one and the outer
      // loop moves on. A '#' also ends a word: 'wait 2#x' reads as 'wait 2'.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             line[i] != '#') {
        token.text += line[i++];
      }
      tokens.push_back(std::move(token));
    }
  }
  return tokens;
}

// A non-negative decimal number of seconds below limit: digits with an
// optional fraction.
double parseSeconds(const Token& token, double limit) {
  const std::string& s = token.text;
  // from_chars alone would also take a minus sign, an exponent, "inf" and "nan", or stop early at
  // a stray letter. The test lets through "2", "1.5", ".5" and "5." but not "1.2.3"; without a
  // point, find and rfind are both npos and so equal.
  const bool wellFormed = !token.quoted && !s.empty() &&
                          s.find_first_not_of("0123456789.") == std::string::npos &&
                          s.find('.') == s.rfind('.') && s != ".";
  double value = 0;
  const bool converted =
      wellFormed && std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc{};
  // The limit itself is refused, so 'clock' cannot name the second at which the day is over.
  if (!converted || !(value < limit)) throw LineError("bad number of seconds '" + shown(s) + "'");
  return value;
}

// The text of a quoted argument as character codes: UTF-8 mapped to code page 437.
std::vector<std::uint8_t> characters(const Token& token) {
  if (!token.quoted) throw LineError("expected a quoted text, got '" + shown(token.text) + "'");
  const auto codePoints = pc::decodeUtf8(token.text);
  if (!codePoints) throw LineError("text is not UTF-8");
  std::vector<std::uint8_t> codes;
  // One code for each code point, not each byte: "é" is two bytes of UTF-8 and becomes the single
  // code 130. One character without a code refuses the whole text.
  for (char32_t codePoint : *codePoints) {
    const auto code = cp437FromUnicode(codePoint);
    if (!code) throw LineError("character not in code page 437 in \"" + shown(token.text) + "\"");
    codes.push_back(*code);
  }
  return codes;
}

// Takes the words after 'key', of which there must be at least one; the caller checks that. They
// are a single quoted character, 'code N' or a key's name.
Keystroke namedKey(const std::vector<Token>& args) {
  const Token& name = args[0];
  if (name.quoted) {
    const auto codes = characters(name);
    if (codes.size() != 1) throw LineError("expected one character in quotes");
    if (args.size() > 1) throw LineError("unexpected '" + shown(args[1].text) + "'");
    return characterKey(codes[0]);
  }
  if (name.text == "code") {
    if (args.size() != 2) throw LineError("expected 'code N'");
    const std::string& n = args[1].text;
    int value = 0;
    const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), value);
    // Comparing end with the end of the text refuses "65x", where from_chars would be content with
    // 65. It also reads "-5", which the lower bound turns away.
    if (args[1].quoted || error != std::errc{} || end != n.data() + n.size() || value < 1 ||
        value > 255) {
      throw LineError("bad character code '" + shown(n) + "' (1 ... 255)");
    }
    return characterKey(static_cast<std::uint8_t>(value));
  }
  if (args.size() > 1) throw LineError("unexpected '" + shown(args[1].text) + "'");
  for (const NamedKey& named : NAMED_KEYS) {
    if (named.name == name.text) return named.key;
  }
  // Two characters at least, so that n[1] exists. "f10" gives F1 + 9; "f01" is refused by the test
  // for a leading zero, and "f11" was already found in the table.
  if (name.text.size() >= 2 && name.text[0] == 'f') {
    int number = 0;
    const std::string& n = name.text;
    const auto [end, error] = std::from_chars(n.data() + 1, n.data() + n.size(), number);
    if (error == std::errc{} && end == n.data() + n.size() && n[1] != '0' && number >= 1 &&
        number <= 10) {
      return {0, static_cast<std::uint8_t>(scan::F1 + number - 1)};
    }
  }
  throw LineError("unknown key '" + shown(name.text) + "'");
}

// A side of a presented picture: a whole number of pixels, 1 ...
// PRESENT_LIMIT_PIXELS.
int parsePixels(const Token& token) {
  const std::string& n = token.text;
  int value = 0;
  const auto [end, error] = std::from_chars(n.data(), n.data() + n.size(), value);
  if (token.quoted || error != std::errc{} || end != n.data() + n.size() || value < 1 ||
      value > PRESENT_LIMIT_PIXELS) {
    throw LineError("bad size '" + shown(n) + "' (1 ... " + std::to_string(PRESENT_LIMIT_PIXELS) +
                    " pixels)");
  }
  return value;
}

// The count leaves out the command's own word, hence the one added.
void expectArguments(const std::vector<Token>& tokens, std::size_t count, const char* usage) {
  if (tokens.size() != count + 1) throw LineError(std::string("expected '") + usage + "'");
}

}  // namespace

Result<Script> parseScript(std::string_view text, std::int64_t limitSeconds) {
  Script script;
  std::int64_t now = 0;
  bool anyCommand = false;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = text.substr(start, stop - start);
    start = stop + 1;
    // Counted before the line is looked at, so blank and comment lines count too and the number
    // agrees with an editor's.
    ++lineNumber;
    try {
      const std::vector<Token> tokens = tokenize(line);
      if (tokens.empty()) continue;
      const Token& command = tokens[0];
      // Holds now by reference, so a command gets the time at the call, after the waits above it.
      auto add = [&](ScriptAction action, Keystroke key, std::string file) {
        script.commands.push_back({now, action, key, std::move(file), lineNumber});
      };
      if (command.quoted) throw LineError("unknown command '\"" + shown(command.text) + "\"'");
      if (command.text == "clock") {
        // A second 'clock' fails here as well, since the first one sets anyCommand. Comments,
        // blank lines and comforts do not.
        if (anyCommand) throw LineError("'clock' must come before every other command");
        expectArguments(tokens, 1, "clock SECONDS");
        script.startSeconds = parseSeconds(tokens[1], SECONDS_PER_DAY);
      } else if (command.text == "comfort") {
        // A comfort is on from the start or not at all, as the header of a
        // recording of the run says.
        if (now != 0) throw LineError("'comfort' must come before the first wait");
        expectArguments(tokens, 1, "comfort NAME");
        const auto field = tokens[1].quoted ? std::nullopt : comfortNamed(tokens[1].text);
        if (!field) {
          std::string names;
          for (const NamedComfort& named : COMFORT_NAMES) {
            names += (names.empty() ? "" : ", ") + std::string(named.name);
          }
          throw LineError("unknown comfort '" + shown(tokens[1].text) + "' (" + names + ")");
        }
        script.comforts.*(*field) = true;
      } else if (command.text == "wait") {
        expectArguments(tokens, 1, "wait SECONDS");
        const auto limit = static_cast<double>(limitSeconds);
        // No limit here, so that a wait that is too long gets the message about the script's
        // length below.
        const double seconds = parseSeconds(tokens[1], std::numeric_limits<double>::infinity());
        // Compared before the conversion to microseconds, so a huge number never reaches llround.
        // With a limit of 10 and 9.5 seconds gone, 'wait 0.5' still fits and 'wait 0.6' fails.
        if (seconds > limit - static_cast<double>(now) / 1.0e6) {
          throw LineError("the script runs longer than " + std::to_string(limitSeconds) +
                          " seconds");
        }
        now += std::llround(seconds * 1.0e6);
      } else if (command.text == "key") {
        if (tokens.size() < 2) throw LineError("expected 'key KEY'");
        add(ScriptAction::KEY, namedKey({tokens.begin() + 1, tokens.end()}), "");
      } else if (command.text == "type") {
        expectArguments(tokens, 1, "type \"TEXT\"");
        // All characters of the text get the same time, in their order; an empty text adds no
        // command.
        for (std::uint8_t code : characters(tokens[1])) {
          add(ScriptAction::KEY, characterKey(code), "");
        }
      } else if (command.text == "dump" || command.text == "shot") {
        expectArguments(tokens, 1, command.text == "dump" ? "dump FILE" : "shot FILE");
        if (tokens[1].text.empty()) throw LineError("empty file name");
        add(command.text == "dump" ? ScriptAction::DUMP : ScriptAction::SHOT, {}, tokens[1].text);
      } else if (command.text == "present") {
        const bool paused = tokens.size() == 5 && !tokens[4].quoted && tokens[4].text == "paused";
        if (tokens.size() != 4 && !paused) {
          throw LineError(
              "expected 'present WIDTH HEIGHT FILE' or 'present WIDTH HEIGHT FILE paused'");
        }
        const int width = parsePixels(tokens[1]), height = parsePixels(tokens[2]);
        if (tokens[3].text.empty()) throw LineError("empty file name");
        add(ScriptAction::PRESENT, {}, tokens[3].text);
        // add has just appended this command, so back() is the one to complete.
        script.commands.back().width = width;
        script.commands.back().height = height;
        script.commands.back().paused = paused;
      } else if (command.text == "end") {
        // Parsing goes on after 'end': an error further down still fails the script.
        expectArguments(tokens, 0, "end");
        add(ScriptAction::END, {}, "");
      } else {
        throw LineError("unknown command '" + shown(command.text) + "'");
      }
      // A comfort says what the run is, as the clock does.
      anyCommand = anyCommand || command.text != "comfort";
    } catch (const LineError& error) {
      return failureOf(error.message, lineNumber);
    }
  }
  // Counts a wait after the last command: 'key esc' and then 'wait 2' end at 2000000, though the
  // key is at 0.
  script.endMicroseconds = now;
  return script;
}

Result<std::string> readScriptFile(const std::string& path) {
  const int handle = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Result<std::string> text = std::string();
  if (handle < 0) text = systemFailure(errno);
  char chunk[65536];
  // Goes on at exactly the limit, because only another read tells whether the file ends there. The
  // text outgrows the limit by less than one chunk. After a failed open the loop is not entered.
  while (text && text->size() <= SCRIPT_LIMIT_BYTES) {
    const ssize_t count = read(handle, chunk, sizeof chunk);
    // A signal interrupted the read before it gave any bytes; try again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) text = systemFailure(errno);
    if (count <= 0) break;
    text->append(chunk, static_cast<std::size_t>(count));
  }
  if (handle >= 0) close(handle);
  if (!text) return during("cannot read script '" + path + "'", text.failure());
  if (text->size() > SCRIPT_LIMIT_BYTES) {
    return failureOf("script '" + path + "' is larger than " +
                     std::to_string(SCRIPT_LIMIT_BYTES >> 20) + " MiB");
  }
  return text;
}

}  // namespace platform

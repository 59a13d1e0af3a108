/*
 * Reads the command line against one table of options, from which the usage text is written too.
 * The rows are fed to getopt_long, each row's function sets its part of the options being filled,
 * and the combinations are checked once everything has been read. A row's function reports only
 * what its value should have been; the parser adds the option's name and the value typed. The
 * outcome is either the options of a run or an exit status, with answers on standard output and
 * errors on standard error. getopt keeps its place in global variables, so two parses must not
 * overlap.
 */
#include "app/options.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <functional>
#include <iostream>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/program.h"
#include "app/rules_export.h"
#include "scores/highscores.h"

namespace {

// Where an option has a meaning.
enum class Mode { ANY, WINDOW, HEADLESS };

// One row serves the parser, the mode check and the usage text. `apply` may be empty only where
// parseOptions returns before it would call it, as for help and version.
struct Option {
  const char* name;
  char letter;        // the short form, or 0
  const char* value;  // the name of its value in the usage text; nullptr for a switch
  // Checked after the whole command line is read, since '--headless' may stand behind the option
  // it affects.
  Mode mode;
  const char* help;
  // Sets the option, or fails with what the value should have been.
  std::function<platform::Result<void>(Options&, const std::string&)> apply;
};

// The record that holds a field of an option: the options, the window's, or
// the picture's shape.
template <class Record>
Record& in(Options& options) {
  // The branches not taken are discarded at compile time; otherwise their return types would not
  // fit Record&.
  if constexpr (std::is_same_v<Record, Options>) {
    return options;
  } else if constexpr (std::is_same_v<Record, platform::FrameShape>) {
    return options.window.shape;
  } else {
    return options.window;
  }
}

// Builds the `apply` of a switch. It can only set the field to true, so a switch never turns off
// what the base options turned on. The pointer to member is captured by value because the lambda
// outlives this call.
template <class Record>
auto flag(bool Record::*field) {
  return [field](Options& options, const std::string&) {
    in<Record>(options).*field = true;
    return platform::Result<void>();
  };
}

// Builds the `apply` of an option with a number from `low` to `high`, both included. Record is
// deduced from the field, and in() finds the place to write.
template <class Record>
auto wholeNumber(int Record::*field, int low, int high) {
  return [=](Options& options, const std::string& value) -> platform::Result<void> {
    int number = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
    // All of the value must be the number: "40x" stops at the x and is refused, as are "" and
    // "+5". The field is written only after these checks.
    if (failure != std::errc{} || end != value.data() + value.size() || number < low ||
        number > high) {
      return platform::failureOf("a whole number from " + std::to_string(low) + " to " +
                                 std::to_string(high));
    }
    in<Record>(options).*field = number;
    return {};
  };
}

// A file's name, which cannot be empty.
template <class Record>
auto fileName(std::string Record::*field) {
  return [field](Options& options, const std::string& value) -> platform::Result<void> {
    // An empty field means that the option was not given, which parseOptions relies on;
    // '--script=' would look the same as no script.
    if (value.empty()) return platform::failureOf("a file name");
    in<Record>(options).*field = value;
    return {};
  };
}

// The window's size from the scale, over the size kept from the last run.
auto scale() {
  const auto number = wholeNumber(&platform::SdlHostOptions::scale, 1, MAX_SCALE);
  return [number](Options& options, const std::string& value) {
    auto set = number(options, value);
    // A refused number leaves the kept size as it was. With the size at 0, the scale is what
    // remains to set it.
    if (set) {
      options.window.place.width = options.window.place.height = 0;
      options.scaled = true;
    }
    return set;
  };
}

auto renderer() {
  return [](Options& options, const std::string& value) -> platform::Result<void> {
    const std::pair<const char*, platform::Renderer> names[] = {
        {"auto", platform::Renderer::AUTO},
        {"surface", platform::Renderer::SURFACE},
        {"gpu", platform::Renderer::GPU}};
    // The names match exactly, in lower case only.
    for (const auto& [name, choice] : names) {
      if (value == name) {
        options.window.renderer = choice;
        return {};
      }
    }
    return platform::failureOf("auto, surface or gpu");
  };
}

auto colours() {
  return [](Options& options, const std::string& value) -> platform::Result<void> {
    const auto setting = platform::colourSettingNamed(value);
    // Both the names and the text that lists them come from the platform, so this function needs
    // no list of its own.
    if (!setting) return platform::failureOf(platform::COLOUR_SETTING_CHOICES);
    options.window.look.setting = *setting;
    return {};
  };
}

#ifndef __EMSCRIPTEN__
// The page shares its games itself.
auto hall() {
  return [](Options& options, const std::string& value) -> platform::Result<void> {
    auto address = hallAddress(value);
    // hallAddress words its failure as what was expected, so it fits after "needs" in
    // parseOptions' message.
    if (!address) return address.failure();
    options.hall = *std::move(address);
    return {};
  };
}
#endif

// Not made with flag(), because in() reaches the options, the window and its shape, but not the
// window's look.
auto calmFlashes() {
  return [](Options& options, const std::string&) {
    options.window.look.calmFlashes = true;
    return platform::Result<void>();
  };
}

// Every option, one row each, in the order of the usage text. --help and
// --version answer at once and set nothing.
const Option OPTIONS[] = {
    {"scale", 0, "N", Mode::WINDOW, "open the window at N times 320x240 (default 3, at most 16)",
     scale()},
    {"fullscreen", 0, nullptr, Mode::WINDOW, "start in fullscreen (Alt+Enter toggles)",
     flag(&platform::SdlHostOptions::fullscreen)},
    {"volume", 0, "N", Mode::WINDOW, "sound volume from 0 to 100 (default 40)",
     wholeNumber(&platform::SdlHostOptions::volume, 0, platform::sound::MAX_VOLUME)},
    {"mute", 0, nullptr, Mode::WINDOW, "start with the sound off (Alt+M toggles)",
     flag(&platform::SdlHostOptions::mute)},
    {"integer-scale", 0, nullptr, Mode::WINDOW,
     "pixel-perfect: whole screen pixels, as near 4:3 as they allow",
     flag(&platform::FrameShape::integerScale)},
    {"square-pixels", 0, nullptr, Mode::WINDOW, "show 320x200 without the 4:3 stretch",
     flag(&platform::FrameShape::squarePixels)},
    {"renderer", 0, "PATH", Mode::WINDOW, "surface, gpu or auto (default: surface on X11)",
     renderer()},
    {"verbose", 0, nullptr, Mode::WINDOW, "say how the picture reaches the screen",
     flag(&platform::SdlHostOptions::verbose)},
    {"colours", 0, "NAME", Mode::ANY,
     "block colours: normal, protan, deutan, tritan, all, patterns, or PALETTE+patterns",
     colours()},
    {"calm-flashes", 0, nullptr, Mode::ANY,
     "show a cleared group's flash in one colour, without its flicker", calmFlashes()},
    {"classic", 0, nullptr, Mode::ANY,
     "the exact game: no fresh name, game-over card or arrow keys",
     [](Options& options, const std::string&) {
       // Set in two places: a headless run looks at `classic`, while a window takes its comforts
       // from the window's options.
       options.classic = true;
       options.window.comforts = platform::CLASSIC;
       return platform::Result<void>();
     }},
    {"headless", 0, nullptr, Mode::ANY, "run without window or sound, on virtual time",
     flag(&Options::headless)},
    {"script", 0, "FILE", Mode::HEADLESS, "the commands of a headless run",
     fileName(&Options::script)},
    {"record", 0, "FILE", Mode::ANY, "record the run in FILE (a new file)",
     fileName(&Options::record)},
    {"force", 0, nullptr, Mode::ANY, "let --record replace a file that is there",
     flag(&Options::force)},
    {"replay", 0, "FILE", Mode::ANY, "replay the recording FILE (Space pauses, Esc ends)",
     fileName(&Options::replay)},
    {"replay-entry", 0, "N", Mode::ANY, "replay the game of entry N of the score table",
     wholeNumber(&Options::replayEntry, 1, TABLE_ENTRIES)},
#ifndef __EMSCRIPTEN__
    {"share-entry", 0, "N", Mode::ANY, "send the game of entry N to a hall of fame and exit",
     wholeNumber(&Options::shareEntry, 1, TABLE_ENTRIES)},
    {"hall", 0, "URL", Mode::ANY, "the hall of --share-entry (default http://127.0.0.1:8090)",
     hall()},
#endif
    {"help", 'h', nullptr, Mode::ANY, "show this text and exit", nullptr},
    {"version", 'v', nullptr, Mode::ANY, "show the version and exit", nullptr},
    {"export-rules", 0, nullptr, Mode::ANY,
     "print the rules a player program needs (JSON) and exit",
     [](Options& options, const std::string&) {
       // Unlike help and version, this does not end the parse: a bad option after it is still
       // reported, and a later '--help' takes its place.
       options.request = Request::RULES;
       return platform::Result<void>();
     }},
};
constexpr int OPTION_COUNT = static_cast<int>(std::size(OPTIONS));

// getopt_long's code of option i: its letter, or a number beyond every letter.
int codeOf(int i) {
  // A char letter stays below 256, so the numbers from 256 on cannot clash with one, nor with the
  // '?' and ':' that getopt_long returns itself. Row 0, without a letter, has code 256.
  return OPTIONS[i].letter != 0 ? OPTIONS[i].letter : 256 + i;
}

// Gives -1 for a code of no row, such as an unknown short letter or the 0 that stands for an
// unknown long option.
int optionOfCode(int code) {
  for (int i = 0; i < OPTION_COUNT; ++i) {
    if (codeOf(i) == code) return i;
  }
  return -1;
}

// Brings its own quotes. `i` must be the index of a row, never the -1 of optionOfCode.
std::string dashed(int i) {
  return std::string("'--") + OPTIONS[i].name + "'";
}

// An unknown or ambiguous long option, named as typed (without its value).
platform::Failure unknownLongOption(std::string_view argument) {
  // The argument must begin with its two dashes, which the comparison below skips. "--re=5" is cut
  // to "--re", which begins renderer, record, replay and replay-entry, and so is ambiguous.
  const std::string_view typed = argument.substr(0, argument.find('='));
  int matches = 0;
  for (const Option& option : OPTIONS) {
    if (std::string_view(option.name).starts_with(typed.substr(2))) ++matches;
  }
  const std::string what = matches > 1 ? "' is ambiguous" : "' is not known";
  return platform::failureOf("option '" + platform::shown(typed) + what);
}

// Writes all of `bytes` to standard output.
platform::Result<void> writeStandardOutput(std::string_view bytes) {
  // A write may take only some of the bytes, so the loop goes on with the rest; one broken off by
  // a signal is tried again.
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // main ignores SIGPIPE, so a pipe whose reader has gone shows up here as an error instead of
    // ending the program.
    if (written <= 0) return platform::systemFailure(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

// Each option writes over its field in `base`, and what the command line does not name keeps its
// value there. An option with a value that comes twice keeps the last one. The first problem found
// ends the parse.
platform::Result<Options> parseOptions(int argc, const char* const* argv, Options base) {
  const auto fail = [](std::string message) { return platform::failureOf(std::move(message)); };
  // getopt_long reorders its argument vector, and names the program after its
  // first entry: it gets a copy of its own.
  std::vector<std::string> words{"kelmoran"};
  // The program's own entry is skipped, so an empty argument vector works too.
  for (int i = 1; i < argc; ++i) words.emplace_back(argv[i]);
  std::vector<char*> vector;
  // These pointers lead into the strings of `words`, which must not grow or change from here on: a
  // string that moves would leave its pointer dangling.
  for (std::string& word : words) vector.push_back(word.data());
  vector.push_back(nullptr);

  std::string letters = ":";  // a missing value is reported as ':'
  std::vector<option> table;
  for (int i = 0; i < OPTION_COUNT; ++i) {
    const int argument = OPTIONS[i].value != nullptr ? required_argument : no_argument;
    if (OPTIONS[i].letter != 0)
      letters += std::string(1, OPTIONS[i].letter) + (argument ? ":" : "");
    // With a null flag pointer, getopt_long returns the row's code instead of storing it.
    table.push_back({OPTIONS[i].name, argument, nullptr, codeOf(i)});
  }
  // getopt_long finds the end of the table by a row of zeros.
  table.push_back({});

  Options options = std::move(base);
  // The rows used, in the order typed. The checks after the loop go by these, so that a value from
  // `base` does not count as an option given.
  std::vector<int> given;
  optind = 0;  // a full restart of getopt's scan
  // Turns off getopt's own messages; the failures below replace them.
  opterr = 0;
  const int count = static_cast<int>(words.size());
  for (int code;
       (code = getopt_long(count, vector.data(), letters.c_str(), table.data(), nullptr)) != -1;) {
    // After '?' or ':' the option concerned is in optopt, not in the returned code.
    const int i = optionOfCode(code == '?' || code == ':' ? optopt : code);
    if (code == '?') {
      // A known row with '?' means a switch that was given a value, as in '--mute=yes'.
      if (i >= 0) return fail("option " + dashed(i) + " takes no value");
      // What is left is either an unknown letter, held in optopt, or, with optopt at 0, a long
      // option that getopt_long has just stepped past, hence optind - 1.
      if (optopt != 0) return fail("option '-" + std::string(1, char(optopt)) + "' is not known");
      return unknownLongOption(vector[static_cast<std::size_t>(optind - 1)]);
    }
    if (code == ':') return fail("option " + dashed(i) + " needs a value");
    // Must come before the call of `apply`, which is empty in these two rows and would throw. The
    // checks of combinations are skipped as well, so '--headless --help' answers.
    if (code == 'h' || code == 'v') {
      options.request = code == 'h' ? Request::HELP : Request::VERSION;
      return options;
    }
    // optarg is null for a switch, and a std::string cannot be made from null.
    const std::string value = optarg != nullptr ? optarg : "";
    // The failure's message completes the sentence, as in "option '--renderer' needs auto, surface
    // or gpu".
    if (const auto set = OPTIONS[i].apply(options, value); !set) {
      return fail("option " + dashed(i) + " needs " + set.failure().message + ", not '" +
                  platform::shown(value) + "'");
    }
    given.push_back(i);
  }
  if (optind < count) {
    return fail("unexpected argument '" + platform::shown(words[static_cast<std::size_t>(optind)]) +
                "'");
  }
  for (const int i : given) {
    if (OPTIONS[i].mode == Mode::WINDOW && options.headless) {
      return fail("option " + dashed(i) + " has no meaning with '--headless'");
    }
    if (OPTIONS[i].mode == Mode::HEADLESS && !options.headless) {
      return fail("option " + dashed(i) + " works only with '--headless'");
    }
  }
  const bool replays = !options.replay.empty() || options.replayEntry != 0;
  // A replay brings its own run, so it excludes a script and a recording; a file and a table entry
  // together would be two replays.
  if (replays && (!options.record.empty() || !options.script.empty() ||
                  (!options.replay.empty() && options.replayEntry != 0))) {
    return fail("a replay takes no '--record', '--script' or second replay");
  }
  for (const int i : given) {
    const std::string_view name = OPTIONS[i].name;
    // Goes by the options typed rather than by fields, so that every other switch is refused too:
    // '--share-entry 3 --mute' fails.
    if (options.shareEntry != 0 && name != "share-entry" && name != "hall") {
      return fail("option '--share-entry' takes no other option but '--hall'");
    }
    if (options.shareEntry == 0 && name == "hall") {
      return fail("option '--hall' works only with '--share-entry N'");
    }
  }
  if (options.force && options.record.empty()) {
    return fail("option '--force' works only with '--record FILE'");
  }
  // A headless run has no player, so something must drive it: a script or either kind of replay.
  if (options.headless && options.script.empty() && !replays) {
    return fail("option '--headless' needs '--script FILE' or '--replay FILE'");
  }
  return options;
}

namespace {

// The keys of the usage text, one row each: the game's, then the window's.
struct KeyRow {
  const char* keys;
  const char* does;
};
const KeyRow GAME_KEY_ROWS[] = {
    {"Space", "start a game in the attract display; drop the piece"},
    {"4, 6", "move the piece left, right (the keypad's digits too)"},
    {"5", "turn the piece"},
    {"Esc", "end the game; in the attract display, quit"},
    {"Enter", "end the name after a high score"},
};
const KeyRow WINDOW_KEY_ROWS[] = {
    {"Alt+Enter", "window or fullscreen"}, {"Pause, Alt+P", "pause until the next key"},
    {"Alt+M", "sound off and on"},         {"Alt+minus, Alt+plus", "volume down and up"},
    {"Print Screen, Alt+S", "screenshot"},
};

// A row of the usage text: its left part, then its help from column 24.
std::string usageRow(std::string left, const char* help) {
  // Pads to 24 characters, or to two blanks after a longer left part. '--replay-entry N' just
  // fits: with its indent it has 22 characters, and two blanks make 24.
  left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
  return left + help + "\n";
}

}  // namespace

std::string usageText() {
  std::string text =
      "Usage: kelmoran [OPTION]...\n"
      "       kelmoran --headless --script FILE\n"
      "Plays Kelmoran in a window, or headless on a script.\n"
      "\n";
  for (const Option& option : OPTIONS) {
    // The six blanks are as wide as "  -h, ", so the long names line up with or without a letter.
    std::string left = option.letter != 0 ? std::string("  -") + option.letter + ", " : "      ";
    left += std::string("--") + option.name;
    if (option.value != nullptr) left += std::string(" ") + option.value;
    text += usageRow(left, option.help);
  }
  text += "\nKeys of the game:\n";
  for (const KeyRow& row : GAME_KEY_ROWS) text += usageRow(std::string("  ") + row.keys, row.does);
  text += "Keys of the window (Alt is the left Alt key), which the game never gets:\n";
  for (const KeyRow& row : WINDOW_KEY_ROWS) {
    text += usageRow(std::string("  ") + row.keys, row.does);
  }
  // The file names come from the constants, so the text follows them if they change.
  text += std::string("\nThe game plays in the current directory when it holds ") + PICTURE_FILE +
          " or " + HIGH_SCORE_FILE +
          ",\nelse in $XDG_DATA_HOME/kelmoran (by default ~/.local/share/kelmoran).\n";
  return text;
}

namespace {

// What the program writes for a request other than a run.
std::string answerTo(Request request) {
  switch (request) {
    case Request::HELP:
      return usageText();
    case Request::RULES:
      return rulesExport();
    default:
      // Reached for a version request; readCommandLine never passes RUN here.
      return "kelmoran " KELMORAN_VERSION "\n";
  }
}

}  // namespace

// An int in the result means that the program is done: 0 after an answer, 1 when the answer could
// not be written, 2 for a command line that is wrong. Options mean a run, and then nothing has
// been printed.
std::variant<Options, int> readCommandLine(int argc, const char* const* argv) {
  auto parsed = parseOptions(argc, argv);
  if (!parsed) {
    std::cerr << "kelmoran: " << parsed.failure().message << "\nTry 'kelmoran --help'.\n";
    return 2;
  }
  if (parsed->request != Request::RUN) {
    if (const auto written = writeStandardOutput(answerTo(parsed->request)); !written) {
      std::cerr << "kelmoran: write error: " << written.failure().message << '\n';
      return 1;
    }
    return 0;
  }
  return *std::move(parsed);
}

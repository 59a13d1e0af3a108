/*
 * Checks how the window's settings file is read, overridden by the command line and written back
 * when the window closes. Most tests write a file, pass it to loadSettings or windowOptions, and
 * compare the resulting record as text and the messages on standard error word for word. The
 * closing tests then call the record's closing function with the state a window ended in and look
 * at the file again. Tables of cases drive the parameterised tests: a case holds the file's
 * content, or a function that makes it, beside the expected outcome. Throughout, a bad line costs
 * only itself, an unreadable file is left untouched, and a save alters only what the player
 * changed.
 */
#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/colours.h"
#include "platform/keymap.h"
#include "support/child.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::SdlHostOptions;

// Every setting of a record, one a line, to compare records by.
std::string describe(const SdlHostOptions& s) {
  // The bools print as 0 or 1. Comforts are not part of this text; the tests about them compare
  // that member directly.
  std::ostringstream text;
  text << "place " << s.place.positioned << ' ' << s.place.x << ',' << s.place.y << ' '
       << s.place.width << 'x' << s.place.height << "\nfullscreen " << s.fullscreen << "\nmute "
       << s.mute << "\nvolume " << s.volume << "\npause " << s.pauseOnFocusLoss << "\ninteger "
       << s.shape.integerScale << "\nsquare " << s.shape.squarePixels << "\nscale " << s.scale
       << "\ncolours " << platform::colourSettingName(s.look.setting) << "\ncalm "
       << s.look.calmFlashes << "\nkeys";
  for (const auto& key : s.keys) {
    // The character goes through int so that it shows as its code: Escape reads 27/1 and the digit
    // 4 reads 52/5, not a raw control byte.
    text << " [" << key.hostKey << "->" << int(key.gameKey.character) << '/'
         << int(key.gameKey.scanCode) << ']';
  }
  // The pad lines appear only when there is something to show, so expectations without a pad can
  // end at the keys line.
  if (!s.padKeys.empty() || !s.padMappings.empty()) {
    text << "\npad";
    for (const auto& key : s.padKeys) {
      text << " [" << platform::padButtonName(key.button) << "->" << int(key.gameKey.character)
           << '/' << int(key.gameKey.scanCode) << ']';
    }
    text << "\nmappings " << s.padMappings;
  }
  return text.str() + "\n";
}

class SettingsTest : public ::testing::Test {
 protected:
  // Makes the directory but not the file, so a test that writes nothing runs with the file
  // missing.
  void SetUp() override { fs::create_directories(file.parent_path()); }

  // Loads the file over the defaults; what it wrote on standard error in `err`.
  SdlHostOptions load(std::string& err) const {
    // A fresh record each time: whatever the file leaves out or gets wrong shows up as the
    // default, and nothing carries over from an earlier load.
    SdlHostOptions settings;
    ::testing::internal::CaptureStderr();
    loadSettings(file, settings);
    err = ::testing::internal::GetCapturedStderr();
    return settings;
  }

  // Standard error with these lines about the file.
  std::string said(const std::vector<std::string>& lines) const {
    // No lines give an empty string, so a case with nothing to ignore also demands that standard
    // error stays silent.
    std::string text;
    for (const std::string& line : lines) text += "kelmoran: " + file.string() + ": " + line + "\n";
    return text;
  }

  // The order of these three matters: members are initialised as declared, and each path is built
  // from the one before it.
  ScratchDirectory scratch;
  fs::path directory = scratch.path();
  fs::path file = directory / "kelmoran" / "kelmoran.conf";
};

// One broken or odd file and what must come of it. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits.
struct BadCase {
  const char* name;
  std::function<void(const fs::path& file)> prepare;
  // What standard error says, each line after "kelmoran: FILE: ".
  std::vector<std::string> ignored;
  // The defaults, changed where the file had something right.
  std::function<void(SdlHostOptions&)> kept = [](SdlHostOptions&) {};
};

// The first three cases expect silence: a file that is missing, empty or all comments is an
// ordinary state and not worth a message.
const BadCase BAD_CASES[] = {
    {"Missing", [](const fs::path& file) { fs::remove(file); }, {}},
    {"Empty", [](const fs::path& file) { writeFile(file, ""); }, {}},
    {"OnlyComments", [](const fs::path& file) { writeFile(file, "# nothing\n; here\n\n"); }, {}},
    {"Garbage",
     [](const fs::path& file) {
       // The unclosed "[window" opens no section, so the mute line after it still belongs to
       // [sound] and takes effect. Lines are counted from 1, which makes the two bad ones 3 and 4.
       writeFile(file, "[sound]\nvolume = 40\nthis is no setting\n[window\nmute = true\n");
     },
     {"line 3 ignored, not a setting", "line 4 ignored, not a setting"},
     [](SdlHostOptions& s) {
       s.volume = 40;
       s.mute = true;
     }},
    {"BinaryBytes",
     [](const fs::path& file) { writeFile(file, std::string("\x7f\x45\x4c\x46\x02\x01\x01", 7)); },
     {"line 1 ignored, not a setting"}},
    {"OutOfRange",
     [](const fs::path& file) {
       // Each bad value is dropped by itself, and y = 5 after them still counts. The place does
       // not become positioned, since that takes both x and y, and x was refused.
       writeFile(file,
                 "[sound]\nvolume = 101\n[window]\nwidth = 319\nheight = 99999\nx = 2000000\n"
                 "y = 5\n");
     },
     {"[sound] volume = '101' ignored, not a whole number from 0 to 100",
      "[window] width = '319' ignored, not a whole number from 320 to 7680",
      "[window] height = '99999' ignored, not a whole number from 240 to 4320",
      "[window] x = '2000000' ignored, not a whole number from -1048576 to 1048576"},
     [](SdlHostOptions& s) { s.place.y = 5; }},
    {"UnknownColours",
     [](const fs::path& file) {
       // A combined value has to name the palette first, so "patterns+deutan" is refused although
       // both words are known. Each of the two lines gets its own message.
       writeFile(file,
                 "[window]\ncolours = red\ncolours = patterns+deutan\nsquare_pixels = true\n");
     },
     {"[window] colours = 'red' ignored, not normal, protan, deutan, tritan, all or patterns (or "
      "a palette+patterns)",
      "[window] colours = 'patterns+deutan' ignored, not normal, protan, deutan, tritan, all or "
      "patterns (or a palette+patterns)"},
     [](SdlHostOptions& s) { s.shape.squarePixels = true; }},
    {"WrongKinds",
     [](const fs::path& file) {
       // "off" is taken as false, but "1" is not taken as true: bare numbers are no truth values
       // here. An empty value is reported as '' and leaves the volume at its default.
       writeFile(file,
                 "[window]\nfullscreen = maybe\nx = ten\ny = 4\nwidth = 800.5\n[sound]\n"
                 "volume = \nmute = 1\n[pause]\non_focus_loss = off\n");
     },
     {"[window] fullscreen = 'maybe' ignored, not true or false",
      "[window] x = 'ten' ignored, not a whole number from -1048576 to 1048576",
      "[window] width = '800.5' ignored, not a whole number from 320 to 7680",
      "[sound] volume = '' ignored, not a whole number from 0 to 100",
      "[sound] mute = '1' ignored, not true or false"},
     [](SdlHostOptions& s) {
       s.place.y = 4;
       s.pauseOnFocusLoss = false;
     }},
    {"UnknownNames",
     [](const fs::path& file) {
       // A setting above the first section header is reported under an empty section name, hence
       // "[] colour".
       writeFile(file, "colour = red\n[colours]\nred = 1\n[sound]\nloud = yes\n");
     },
     {"[] colour ignored, not a setting of the game",
      "[colours] red ignored, not a setting of the game",
      "[sound] loud ignored, not a setting of the game"}},
    {"BadKeys",
     [](const fs::path& file) { writeFile(file, "[keys]\n4 = Left, No Such Key\nwarp = Up\n"); },
     {"[keys] 4: key 'No Such Key' ignored, not a key name",
      "[keys] warp ignored, not a setting of the game"},
     [](SdlHostOptions& s) {
       // The list survives its bad entry: Left is bound, and only the unknown name is dropped.
       s.keys = {{"Left", {'4', 5}}};
     }},
    {"BadButtons",
     [](const fs::path& file) {
       // x is first bound to 5 and then to esc. The later binding takes it away from 5 and goes to
       // the end of the list, so the expected order is y, start, x. That order counts, since
       // describe shows the bindings as they stand.
       writeFile(file,
                 "[gamepad]\n5 = x, y\nspace = start, lefttrigger\nwarp = a\nesc = x\n"
                 "mappings = /opt/pads.txt\n");
     },
     {"[gamepad] space: button 'lefttrigger' ignored, not a button name",
      "[gamepad] warp ignored, not a setting of the game"},
     [](SdlHostOptions& s) {
       // A button bound twice keeps the last.
       s.padKeys = {{platform::PadButton::Y, {'5', 6}},
                    {platform::PadButton::START, {' ', 57}},
                    {platform::PadButton::X, {27, 1}}};
       s.padMappings = "/opt/pads.txt";
     }},
    {"Directory",
     [](const fs::path& file) {
       fs::remove(file);
       // fs::remove first, as the path must be free; here and in the next two cases SetUp has made
       // only the parent directory, so it finds nothing and returns false.
       fs::create_directory(file);
     },
     {"cannot be read (not a regular file), the defaults are used and the file is left as it is"}},
    {"Fifo",
     [](const fs::path& file) {
       fs::remove(file);
       // Opening a FIFO for reading normally blocks until a writer comes. A loader that opened it
       // without looking at its type first would hang this test instead of failing it.
       mkfifo(file.c_str(), 0644);
     },
     {"cannot be read (not a regular file), the defaults are used and the file is left as it is"}},
    {"DanglingLink",
     [](const fs::path& file) {
       fs::remove(file);
       // Unlike a missing file, a link that leads nowhere is reported: the name exists, so the
       // player meant something by it.
       fs::create_symlink("nowhere", file);
     },
     {"cannot be read (No such file or directory), the defaults are used and the file is left as "
      "it is"}},
    {"Huge",
     [](const fs::path& file) {
       // 19 bytes of good settings and 70000 of comment come to 70019, above the limit of 65536.
       // The good volume line is not used either: the file is refused whole, which is why no
       // change to the defaults is expected.
       writeFile(file, "[sound]\nvolume = 5\n" + std::string(70000, '#'));
     },
     {"cannot be read (larger than 64 KiB), the defaults are used and the file is left as it is"}},
    {"ZeroByte",
     [](const fs::path& file) {
       writeFile(file,
                 std::string("[sound]\nvolume = 5\nmute = true\0\n[window]\nwidth = 800\n", 47));
     },
     {"cannot be read (a zero byte in line 3), the defaults are used and the file is left as it "
      "is"}},
    {"LargerThanAnyDisplay",
     [](const fs::path& file) {
       // Both sizes are refused while x = 0 and y = 0 are taken. Two zeros are a real position:
       // together they make the place positioned.
       writeFile(file, "[window]\nwidth = 16384\nheight = 16384\nx = 0\ny = 0\n");
     },
     {"[window] width = '16384' ignored, not a whole number from 320 to 7680",
      "[window] height = '16384' ignored, not a whole number from 240 to 4320"},
     [](SdlHostOptions& s) { s.place.positioned = true; }},
    {"LongValuesAreCut",
     [](const fs::path& file) {
       // The 60000 digits keep the file under the size limit but fit no integer type, so the
       // number must be refused without overflowing. Messages show the first 40 characters of a
       // long value, section or name and then three dots.
       writeFile(file, "[sound]\nvolume = " + std::string(60000, '9') + "\n[" +
                           std::string(50, 's') + "]\n" + std::string(50, 'n') + " = 1\n");
     },
     {"[sound] volume = '" + std::string(40, '9') +
          "...' ignored, not a whole number from 0 to 100",
      "[" + std::string(40, 's') + "...] " + std::string(40, 'n') +
          "... ignored, not a setting of the game"}},
    // Extra keys only: a key with a job of its own, the window's or another
    // of the game's keys, keeps it. One that types its game key already may.
    {"KeysThatHaveAJob",
     [](const fs::path& file) {
       // Every refused key is one that already does something else. Keypad 6 for 6, and Keypad
       // Enter and Return for enter, type those game keys anyway, so binding them changes nothing
       // and is allowed.
       writeFile(file,
                 "[keys]\n4 = Escape, Left\nesc = Space\n5 = Pause\n6 = PrintScreen, Keypad 6\n"
                 "enter = Keypad Enter, Return\nspace = Keypad 5\n");
     },
     {"[keys] 4: key 'Escape' ignored, it is the game's esc key",
      "[keys] esc: key 'Space' ignored, it is the game's space key",
      "[keys] 5: key 'Pause' ignored, it is the window's pause key",
      "[keys] 6: key 'PrintScreen' ignored, it is the window's screenshot key",
      "[keys] space: key 'Keypad 5' ignored, it is the game's 5 key"},
     [](SdlHostOptions& s) {
       s.keys = {{"Left", {'4', 5}},
                 {"Keypad 6", {'6', 7}},
                 {"Keypad Enter", {13, 28}},
                 {"Return", {13, 28}}};
     }},
};

class SettingsBadCaseTest : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

// The expected record starts from the same defaults as the loaded one and gets only the changes
// the case names, so a setting altered by mistake shows up in the comparison as well.
TEST_P(SettingsBadCaseTest, TheGameGoesOnWithTheDefaultsAndSaysWhatItIgnored) {
  GetParam().prepare(file);
  std::string err;
  const SdlHostOptions loaded = load(err);
  SdlHostOptions expected;
  GetParam().kept(expected);
  EXPECT_EQ(describe(loaded), describe(expected));
  EXPECT_EQ(err, said(GetParam().ignored));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsBadCaseTest, ::testing::ValuesIn(BAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// What a window run leaves in the file when it closes: the window 300,200
// 640 x 480 and the volume keys' level 70.
struct CloseCase {
  // Used as the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  // Makes the file; gives the name of the file that holds the text (a link's target).
  std::function<fs::path(const fs::path& file)> prepare;
  // An empty string cannot stand for an emptied file, as it is taken to mean unchanged.
  std::string after;              // the text it holds after the close; "" for what it held
  std::vector<std::string> said;  // standard error, each line after "kelmoran: FILE: "
  mode_t mode = 0;                // the mode it keeps, if not 0
};

const std::string HAND_WRITTEN =
    "; written by hand\n[window]\n# where it opens\nx = 10\ny = 20\nwidht = 900\nwidth = 800\n"
    "height = 600\r\ncolour = red\n\n[sound]\nvolume = 55 \n[extra]\nanything = goes\n"
    "this line is no setting\n";

const CloseCase CLOSE_CASES[] = {
    {"HandWrittenLinesStay",
     [](const fs::path& file) {
       // Only the values of x, y, width, height and volume change. The line end after height and
       // the blank after the volume stay, so a save has to replace the value within its line and
       // not rewrite the line.
       writeFile(file, HAND_WRITTEN);
       return file;
     },
     "; written by hand\n[window]\n# where it opens\nx = 300\ny = 200\nwidht = 900\n"
     "width = 640\nheight = 480\r\ncolour = red\n\n[sound]\nvolume = 70 \n[extra]\n"
     "anything = goes\nthis line is no setting\n",
     {"[window] widht ignored, not a setting of the game",
      "[window] colour ignored, not a setting of the game",
      "[extra] anything ignored, not a setting of the game", "line 15 ignored, not a setting"}},
    {"MissingSectionsAreAdded",
     [](const fs::path& file) {
       // The last line has no line end, so the save must add one before its new sections or the
       // first header would run into "no". Only settings that the close has to record are added;
       // the rest stay unstated.
       writeFile(file, "# mine\n[pause]\non_focus_loss = no");
       return file;
     },
     "# mine\n[pause]\non_focus_loss = no\n\n[window]\nx = 300\ny = 200\nwidth = 640\n"
     "height = 480\n\n[sound]\nvolume = 70\n",
     {}},
    {"LinkIsWrittenThroughWithItsMode",
     [](const fs::path& file) {
       // Two levels up from the file is the scratch directory, so the target lies in a sibling
       // directory of the link's.
       const fs::path target = file.parent_path().parent_path() / "dotfiles" / "kelmoran.conf";
       fs::create_directories(target.parent_path());
       writeFile(target, "[sound]\nvolume = 5\n");
       chmod(target.c_str(), 0644);
       // A relative link is resolved from the directory that holds it, kelmoran, so "../dotfiles"
       // reaches the directory made above.
       fs::create_symlink("../dotfiles/kelmoran.conf", file);
       return target;
     },
     "[sound]\nvolume = 70\n\n[window]\nx = 300\ny = 200\nwidth = 640\nheight = 480\n",
     {},
     0644},
    {"ModeIsKept",
     [](const fs::path& file) {
       writeFile(file, "[sound]\nvolume = 5\n");
       // chmod sets the mode exactly, whatever the umask did when the file was made. A save puts a
       // new file in place of the old one, so the mode has to be carried over or it would be lost.
       chmod(file.c_str(), 0640);
       return file;
     },
     "[sound]\nvolume = 70\n\n[window]\nx = 300\ny = 200\nwidth = 640\nheight = 480\n",
     {},
     0640},
    {"ZeroByteLeavesItAsItIs",
     [](const fs::path& file) {
       // 20 bytes: 8 for the header line, 10 for "volume = 5", the zero and a line end. Two
       // messages are expected, one from reading at the start and one from the close that declines
       // to save.
       writeFile(file, std::string("[sound]\nvolume = 5\0\n", 20));
       return file;
     },
     "",
     {"cannot be read (a zero byte in line 2), the defaults are used and the file is left as it "
      "is",
      "not saved, as it cannot be read (a zero byte in line 2)"}},
    {"HugeLeavesItAsItIs",
     [](const fs::path& file) {
       writeFile(file, "[sound]\nvolume = 5\n" + std::string(70000, '#'));
       return file;
     },
     "",
     {"cannot be read (larger than 64 KiB), the defaults are used and the file is left as it is",
      "not saved, as it cannot be read (larger than 64 KiB)"}},
};

class SettingsCloseTest : public SettingsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SettingsCloseTest, TheCloseChangesOnlyWhatTheRunChanged) {
  // For the link case the holder is the target, so the text and the mode are checked on the real
  // file, while the link itself is checked through 'file'.
  const fs::path holder = GetParam().prepare(file);
  const std::string before = readFile(holder);
  const bool wasLink = fs::is_symlink(file);
  const char* argv[] = {"kelmoran"};
  ::testing::internal::CaptureStderr();
  // The place comes first, as positioned, x, y, width, height and fullscreen. The flag before 70
  // says whether the level is to be saved; where other tests pass false there, the file keeps its
  // volume.
  windowOptions(1, argv, file).closing({{true, 300, 200, 640, 480, false}, true, 70, false});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(readFile(holder), GetParam().after.empty() ? before : GetParam().after);
  // A save that renamed a new file over the link would leave the text right but turn the link into
  // a regular file.
  EXPECT_EQ(fs::is_symlink(file), wasLink);
  if (GetParam().mode != 0) {
    struct stat status {};
    ASSERT_EQ(stat(holder.c_str(), &status), 0);
    // 07777 keeps the permission bits and drops the file type, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 07777, GetParam().mode);
  }
  EXPECT_EQ(err, said(GetParam().said));
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsCloseTest, ::testing::ValuesIn(CLOSE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AFileThatCannotBeReadIsLeftAsItIsThoughItCouldBeWritten) {
  // Its owner may write it and its directory, but not read it: as nobody,
  // since root reads everything.
  writeFile(file, "[sound]\nvolume = 5\n");
  // Giving files away takes privilege, so this test needs to run as root; the assertion stops it
  // otherwise.
  ASSERT_EQ(chown(file.parent_path().c_str(), NOBODY, NOBODY), 0);
  ASSERT_EQ(chown(file.c_str(), NOBODY, NOBODY), 0);
  // Write-only for its owner. The child could therefore replace the content, and only the failed
  // read must keep it from doing so.
  ASSERT_EQ(chmod(file.c_str(), 0200), 0);
  // Standard error is captured inside the child, where the messages are written, and handed back
  // as the result. The parent stays root and can still read the file for the last check.
  const std::string err = inChildAsNobody([&] {
    const char* argv[] = {"kelmoran"};
    ::testing::internal::CaptureStderr();
    windowOptions(1, argv, file).closing({{true, 1, 2, 640, 480, false}, true, 70, false});
    return ::testing::internal::GetCapturedStderr();
  });
  EXPECT_EQ(err, said({"cannot be read (Permission denied), the defaults are used and the file "
                       "is left as it is",
                       "not saved, as it cannot be read (Permission denied)"}));
  EXPECT_EQ(readFile(file), "[sound]\nvolume = 5\n");
}

TEST_F(SettingsTest, AWindowLargerThanAFileMaySayIsSavedAtTheLargestSize) {
  const char* argv[] = {"kelmoran"};
  // Every number but y is beyond what a file may say. They are saved as the nearest allowed ones:
  // -3000000 becomes -1048576 and 9000 x 5000 becomes 7680 x 4320. Saved as they are, they would
  // be refused at the next start.
  windowOptions(1, argv, file).closing({{true, -3000000, 40, 9000, 5000, false}, false, 0, false});
  std::string err;
  // The level 0 passed to the close is not in the file: its flag is false, so the volume stays at
  // the default 40.
  EXPECT_EQ(describe(load(err)),
            "place 1 -1048576,40 7680x4320\nfullscreen 0\nmute 0\nvolume 40\npause 1\n"
            "integer 0\nsquare 0\nscale 3\ncolours normal\ncalm 0\nkeys\n");
  // Silence here shows that the save wrote nothing the loader would refuse.
  EXPECT_EQ(err, "");
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsOneLineAndNoCrash) {
  // Its directory is a regular file, which stops root as well as anyone.
  const fs::path blocked = directory / "blocked" / "kelmoran.conf";
  // A path that goes through a regular file fails with "Not a directory" for every user, where
  // missing permissions would not stop root.
  writeFile(directory / "blocked", "");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(saveSettings(blocked, SdlHostOptions{}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kelmoran: " + blocked.string() + ": cannot be saved: Not a directory\n");
}

TEST_F(SettingsTest, EverySettingIsReadAndWrittenBackAsTheFileSays) {
  // This text is also, byte for byte, what a save writes when there is no file yet: comments,
  // order and blank lines included. A change to the wording or the layout of a fresh file has to
  // be made here too.
  const std::string text =
      "# Settings of Kelmoran, kept between window runs. The game writes this file\n"
      "# when its window closes; the command line overrides it for one run.\n"
      "\n[window]\nx = -1200\ny = 40\nwidth = 1024\nheight = 768\nfullscreen = true\n"
      "integer_scale = true\nsquare_pixels = true\n"
      "# normal, protan, deutan, tritan, all, patterns, or a palette+patterns\n"
      "colours = deutan+patterns\n"
      "calm_flashes = true\n"
      "\n[sound]\nvolume = 35\nmute = true\n"
      "\n[pause]\non_focus_loss = false\n"
      "\n[comforts]\n"
      "# What the window adds to the DOS game: the name prompt takes only what is\n"
      "# typed at it, a game-over card with the table, the arrow keys as the game's\n"
      "# keys. classic = true turns them all off, as --classic does for one run.\n"
      "classic = false\nfresh_name = true\ngame_over = true\narrow_keys = true\n"
      "\n[keys]\n"
      "# Extra keys for the game's keys 4, 5, 6, space, enter and esc, by SDL key\n"
      "# name, separated by commas; for example: 4 = Left, Keypad 4\n"
      "# A name in double quotes is taken whole, commas included, a quote in it\n"
      "# doubled: 5 = \",\", ;\n"
      "4 = Left, Keypad 1\n5 = Up\n6 = Right\nspace = Down\n"
      "\n[gamepad]\n"
      "# A pad's buttons for the game's keys, in place of what they do by default\n"
      "# (the d-pad and the left stick move, a turns, b drops, start starts and\n"
      "# pauses, back is esc), separated by commas; for example: 5 = x, y\n"
      "# Buttons: a, b, x, y, back, guide, start, leftstick, rightstick,\n"
      "# leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright.\n"
      "# mappings = a file of SDL game controller mappings for pads SDL does not know\n"
      "5 = x, y\nesc = guide\nmappings = /home/me/pads.txt\n";
  writeFile(file, text);
  std::string err;
  // The load sees values that mostly differ from the defaults, so a setting that is not read shows
  // up in the description. The scale stays 3, as the file has no line for it.
  const SdlHostOptions loaded = load(err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(
      describe(loaded),
      "place 1 -1200,40 1024x768\nfullscreen 1\nmute 1\nvolume 35\npause 0\ninteger 1\n"
      "square 1\nscale 3\ncolours deutan+patterns\ncalm 1\nkeys [Left->52/5] [Keypad 1->52/5] "
      "[Up->53/6] [Right->54/7] "
      "[Down->32/57]\npad [x->53/6] [y->53/6] [guide->27/1]\nmappings /home/me/pads.txt\n");
  // Saving what was just read must leave the file alone. The save after the removal then has to
  // build the same text from the record only.
  EXPECT_TRUE(saveSettings(file, loaded));
  EXPECT_EQ(readFile(file), text);
  // Written afresh, the file says the same.
  fs::remove(file);
  EXPECT_TRUE(saveSettings(file, loaded));
  EXPECT_EQ(readFile(file), text);
}

TEST_F(SettingsTest, ASaveWritesTheColoursInTheLinesThatGiveThem) {
  writeFile(file, "[window]\n# mine\ncolours = tritan\n[sound]\nvolume = 7\n");
  SdlHostOptions settings;
  // Equal to the file's volume, so that line has no reason to change.
  settings.volume = 7;
  settings.look.setting = *platform::colourSettingNamed("deutan+patterns");
  settings.look.calmFlashes = true;
  EXPECT_TRUE(saveSettings(file, settings));
  // The colours line is changed where it stands and keeps its comment, while calm_flashes, which
  // had no line, joins the end of [window] ahead of the next header. Settings that are still at
  // their defaults and have no line are not added.
  EXPECT_EQ(readFile(file),
            "[window]\n# mine\ncolours = deutan+patterns\ncalm_flashes = true\n[sound]\n"
            "volume = 7\n");
}

TEST_F(SettingsTest, ASaveReplacesTheFileWholeAndLeavesNothingElse) {
  writeFile(file, "[sound]\nvolume = 7\n");
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  SdlHostOptions settings;
  settings.volume = 60;
  EXPECT_TRUE(saveSettings(file, settings));
  struct stat after {};
  // The numbers are sure to differ only because the new file exists beside the old one before
  // taking its name; a file deleted first could pass its number on.
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  // A new file took the name: a reader sees the old one or the new one, never half.
  EXPECT_NE(before.st_ino, after.st_ino);
  // Listing the directory catches a temporary file left behind by the save.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"kelmoran.conf"});
  std::string err;
  EXPECT_EQ(load(err).volume, 60);
  // A directory that is not there yet is made.
  const fs::path fresh = directory / "new" / "kelmoran" / "kelmoran.conf";
  EXPECT_TRUE(saveSettings(fresh, settings));
  EXPECT_TRUE(fs::is_regular_file(fresh));
}

TEST_F(SettingsTest, TheCommandLineOverridesTheFileAndTheCloseSavesWhatThePlayerChanged) {
  writeFile(file,
            "[window]\nx = 10\ny = 20\nwidth = 800\nheight = 600\ncolours = tritan\n[sound]\n"
            "mute = false\nvolume = 30\n");
  // --scale sets the opened size to 0x0, so the file's 800x600 does not apply to this run, while
  // the position still comes from the file.
  const char* argv[] = {"kelmoran", "--scale=2",          "--fullscreen",
                        "--mute",   "--colours=patterns", "--calm-flashes"};
  const SdlHostOptions window = windowOptions(6, argv, file);
  EXPECT_EQ(describe(window),
            "place 1 10,20 0x0\nfullscreen 1\nmute 1\nvolume 30\npause 1\ninteger 0\nsquare 0\n"
            "scale 2\ncolours patterns\ncalm 1\nkeys\n");
  ASSERT_TRUE(window.closing);
  // The level of --mute is this run's, not the player's, and so is the size
  // of --scale.
  window.closing({{true, 300, 200, 640, 480, false}, false, 40, true});
  std::string err;
  EXPECT_EQ(describe(load(err)),
            "place 1 300,200 800x600\nfullscreen 0\nmute 0\nvolume 30\npause 1\ninteger 0\n"
            "square 0\nscale 3\ncolours tritan\ncalm 0\nkeys\n");
  EXPECT_EQ(err, "");
  // The volume keys' level is the player's.
  window.closing({{false, 0, 0, 800, 600, true}, true, 70, false});
  EXPECT_EQ(describe(load(err)),
            "place 0 0,0 800x600\nfullscreen 1\nmute 0\nvolume 70\npause 1\ninteger 0\n"
            "square 0\nscale 3\ncolours tritan\ncalm 0\nkeys\n");
}

// The comforts: each its own setting, all on without any, all off with
// classic wherever the file says it.
struct ComfortsCase {
  const char* name;
  // Goes below the header as it is, and must be found there unchanged after a close.
  std::string section;  // the lines of [comforts]
  // Three flags in the order fresh_name, game_over, arrow_keys. "game_over = false" alone gives
  // {true, false, true}.
  platform::Comforts comforts;
  std::vector<std::string> ignored;
};

class SettingsComfortsTest : public SettingsTest,
                             public ::testing::WithParamInterface<ComfortsCase> {};

TEST_P(SettingsComfortsTest, AreReadAndKeptAsTheFileSays) {
  // The section comes last in the file, so an empty one still leaves a bare header for the final
  // check to find.
  const std::string text = "[sound]\nvolume = 20\n[comforts]\n" + GetParam().section;
  writeFile(file, text);
  std::string err;
  const SdlHostOptions loaded = load(err);
  EXPECT_EQ(loaded.comforts, GetParam().comforts);
  EXPECT_EQ(err, said(GetParam().ignored));
  // A close changes nothing of them, classic included.
  const char* argv[] = {"kelmoran"};
  // Loads the file a second time, now by the way a run takes, to show that a command line without
  // options leaves the comforts alone.
  const SdlHostOptions window = windowOptions(1, argv, file);
  EXPECT_EQ(window.comforts, GetParam().comforts);
  window.closing({{false, 0, 0, 0, 0, false}, false, 40, false});
  const std::string saved = readFile(file);
  // Lines that were ignored must survive too, such as "snooze = true", and so must settings that
  // classic overrules.
  EXPECT_NE(saved.find("[comforts]\n" + GetParam().section), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsComfortsTest,
    ::testing::Values(ComfortsCase{"None", "", platform::PLAYER_COMFORTS, {}},
                      ComfortsCase{"Classic", "classic = true\n", platform::CLASSIC, {}},
                      ComfortsCase{"ClassicWinsWhereverItIs",
                                   "arrow_keys = true\nclassic = true\nfresh_name = true\n",
                                   platform::CLASSIC,
                                   {}},
                      ComfortsCase{"OneOff", "game_over = false\n", {true, false, true}, {}},
                      ComfortsCase{"NotClassic",
                                   "classic = false\nfresh_name = false\narrow_keys = false\n",
                                   {false, true, false},
                                   {}},
                      ComfortsCase{"Wrong",
                                   "fresh_name = maybe\nsnooze = true\nclassic = 1\n",
                                   platform::PLAYER_COMFORTS,
                                   {"[comforts] fresh_name = 'maybe' ignored, not true or false",
                                    "[comforts] snooze ignored, not a setting of the game",
                                    "[comforts] classic = '1' ignored, not true or false"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ClassicOnTheCommandLineIsThisRunsAndAFreshFileStatesTheComforts) {
  std::string err;
  SdlHostOptions settings;
  // A mixture that is neither the player's default nor classic, so a save that wrote either of
  // those by mistake would be noticed.
  settings.comforts = {false, true, false};
  EXPECT_TRUE(saveSettings(file, settings));
  EXPECT_EQ(load(err).comforts, settings.comforts);
  const std::string written = readFile(file);
  EXPECT_NE(written.find("classic = false\nfresh_name = false\ngame_over = true\n"
                         "arrow_keys = false\n"),
            std::string::npos)
      << written;
  const char* argv[] = {"kelmoran", "--classic"};
  const SdlHostOptions window = windowOptions(2, argv, file);
  EXPECT_EQ(window.comforts, platform::CLASSIC);
  // The run had all comforts off through --classic. Were the close to save the run's own record,
  // the file would lose game_over = true.
  window.closing({{false, 0, 0, 0, 0, false}, false, 40, false});
  EXPECT_EQ(load(err).comforts, settings.comforts);
}

// A run's window size: what the host is asked for, and what the close saves
// of the size the window ended with.
struct SizeCase {
  const char* name;
  // Only the options; the test puts the program's name in front of them.
  std::vector<const char*> argv;
  const char* opened;  // the size the window is asked for
  int endWidth, endHeight;
  // Matters when the command line chose the size: without it the end size is the run's, with it
  // the player's.
  bool resized;       // the player gave the window that size
  const char* saved;  // the size in the file afterwards
};
// The file says 800x600 in every case. With no options the end size is saved even if the player
// never resized the window, as 700x525 shows. With --scale, --square-pixels or --integer-scale the
// opened size is the run's own, and the file keeps 800x600 unless the player gave the window
// another.
const SizeCase SIZE_CASES[] = {
    {"TheFilesSizeIsKept", {}, "800x600", 800, 600, false, "800x600"},
    {"AWindowShrunkToTheDisplayIsSavedAsItWas", {}, "800x600", 700, 525, false, "700x525"},
    {"TheScalesSizeIsNotSaved", {"--scale=2"}, "0x0", 640, 480, false, "800x600"},
    {"ASizeThePlayerGaveInAScaledRunIsSaved", {"--scale=2"}, "0x0", 700, 500, true, "700x500"},
    // 800 wide at 16:10 is 500 high.
    {"SquarePixelsTakeThePicturesShape",
     {"--square-pixels"},
     "800x500",
     800,
     500,
     false,
     "800x600"},
    // 800x600 holds whole factors of 2 x 3 (640x600, 20 % off 4:3 by more than
    // the limit) or 2 x 2 (640x400, 16:10, just within): the latter.
    {"IntegerScaleTakesThePicturesSize",
     {"--integer-scale"},
     "640x400",
     640,
     400,
     false,
     "800x600"},
    {"AShapeTheFileAlreadyHasKeepsTheSize",
     {"--calm-flashes"},
     "800x600",
     800,
     600,
     false,
     "800x600"},
};

class SettingsSizeTest : public SettingsTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SettingsSizeTest, OnlyThePlayersSizeIsSaved) {
  writeFile(file, "[window]\nwidth = 800\nheight = 600\n");
  std::vector<const char*> argv{"kelmoran"};
  // The pointers are to string literals in the table, so copying them into this vector is enough.
  argv.insert(argv.end(), GetParam().argv.begin(), GetParam().argv.end());
  const SdlHostOptions window = windowOptions(static_cast<int>(argv.size()), argv.data(), file);
  EXPECT_EQ(std::to_string(window.place.width) + "x" + std::to_string(window.place.height),
            GetParam().opened);
  // Only the place is given; the remaining members keep their defaults, and resized is then set by
  // name.
  platform::WindowEnd end{{false, 0, 0, GetParam().endWidth, GetParam().endHeight, false}};
  end.resized = GetParam().resized;
  window.closing(end);
  std::string err;
  const SdlHostOptions saved = load(err);
  EXPECT_EQ(std::to_string(saved.place.width) + "x" + std::to_string(saved.place.height),
            GetParam().saved);
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(Runs, SettingsSizeTest, ::testing::ValuesIn(SIZE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A list of keys with quoted names: what is bound, and what is said.
struct KeyListCase {
  const char* name;
  // Written into the file unchanged, so the quotes in it are part of the value.
  const char* list;  // the value of "5 = "
  // Starts with the word "keys" even when nothing is bound, because the test cuts the description
  // there.
  const char* keys;  // the bindings, as describe shows them
  std::vector<std::string> ignored;
};
// Within quotes a doubled quote stands for one: in """" the outer two enclose a pair, which gives
// the key ". A closing quote must be followed by a comma or the end of the list, blanks aside, so
// ","x is refused as one name and Right after it is still bound. A semicolon or a hash in a value
// starts no comment.
const KeyListCase KEY_LIST_CASES[] = {
    {"CommaAndSemicolon", "\",\", ;", "keys [,->53/6] [;->53/6]", {}},
    {"QuotedAmongPlain", "Left,\",\" ,Right", "keys [Left->53/6] [,->53/6] [Right->53/6]", {}},
    {"QuotedSemicolonAndHash", "\";\", #", "keys [;->53/6] [#->53/6]", {}},
    {"BlanksInsideQuotesAreKept",
     "\" , \"",
     "keys",
     {"[keys] 5: key ' , ' ignored, not a key name"}},
    // A quote that never closes is the key of that name.
    {"AQuoteThatDoesNotClose", "Left, \", Right", "keys [Left->53/6] [\"->53/6] [Right->53/6]", {}},
    {"ADoubledQuoteInsideQuotes", "\"\"\"\"", "keys [\"->53/6]", {}},
    {"TextAfterTheQuote",
     "\",\"x, Right",
     "keys [Right->53/6]",
     {"[keys] 5: key '\",\"x' ignored, not a key name"}},
};

class SettingsKeyListTest : public SettingsTest,
                            public ::testing::WithParamInterface<KeyListCase> {};

TEST_P(SettingsKeyListTest, ANameInQuotesIsTakenWhole) {
  writeFile(file, std::string("[keys]\n5 = ") + GetParam().list + "\n");
  std::string err;
  const std::string shown = describe(load(err));
  // The keys line is the last one here, as these files bind no pad, so cutting at the last "keys"
  // leaves just the bindings.
  EXPECT_EQ(shown.substr(shown.rfind("keys")), std::string(GetParam().keys) + "\n");
  EXPECT_EQ(err, said(GetParam().ignored));
}

INSTANTIATE_TEST_SUITE_P(Lists, SettingsKeyListTest, ::testing::ValuesIn(KEY_LIST_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, KeysThatNeedQuotesAreSavedInThemAndReadBack) {
  SdlHostOptions settings;
  const platform::Keystroke five = platform::characterKey('5');
  // The quote and the comma would break the list if written bare, while the semicolon would not,
  // so the save quotes only the first two.
  settings.keys = {{"\"", five}, {",", five}, {";", five}, {"Left", five}};
  EXPECT_TRUE(saveSettings(file, settings));
  const std::string text = readFile(file);
  EXPECT_NE(text.find("\n5 = \"\"\"\", \",\", ;, Left\n"), std::string::npos) << text;
  std::string err;
  // Reading back gives the same bindings in the same order, so what the save quotes and what the
  // loader unquotes agree.
  EXPECT_EQ(load(err).keys, settings.keys);
  EXPECT_EQ(err, "");
}

}  // namespace

#include "app/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using platform::SdlHostOptions;

// Every setting of a record, one a line, to compare records by.
std::string describe(const SdlHostOptions& s) {
  std::ostringstream text;
  text << "place " << s.place.positioned << ' ' << s.place.x << ',' << s.place.y << ' '
       << s.place.width << 'x' << s.place.height << "\nfullscreen " << s.fullscreen << "\nmute "
       << s.mute << "\nvolume " << s.volume << "\npause " << s.pauseOnFocusLoss << "\ninteger "
       << s.shape.integerScale << "\nsquare " << s.shape.squarePixels << "\nscale " << s.scale
       << "\ncolours " << platform::colourSettingName(s.look.setting) << "\ncalm "
       << s.look.calmFlashes << "\nkeys";
  for (const auto& key : s.keys) {
    text << " [" << key.hostKey << "->" << int(key.gameKey.character) << '/'
         << int(key.gameKey.scanCode) << ']';
  }
  return text.str() + "\n";
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(file.parent_path()); }

  // Loads the file over the defaults; what it wrote on standard error in `err`.
  SdlHostOptions load(std::string& err) const {
    SdlHostOptions settings;
    ::testing::internal::CaptureStderr();
    loadSettings(file, settings);
    err = ::testing::internal::GetCapturedStderr();
    return settings;
  }

  ScratchDirectory scratch;
  fs::path directory = scratch.path();
  fs::path file = directory / "kelmoran" / "kelmoran.conf";
};

struct BadCase {
  const char* name;
  std::function<void(const fs::path& file)> prepare;
  // What standard error says, each line after "kelmoran: FILE: ".
  std::vector<std::string> ignored;
  // The defaults, changed where the file had something right.
  std::function<void(SdlHostOptions&)> kept = [](SdlHostOptions&) {};
};

const BadCase BAD_CASES[] = {
    {"Missing", [](const fs::path& file) { fs::remove(file); }, {}},
    {"Empty", [](const fs::path& file) { writeFile(file, ""); }, {}},
    {"OnlyComments", [](const fs::path& file) { writeFile(file, "# nothing\n; here\n\n"); }, {}},
    {"Garbage",
     [](const fs::path& file) {
       writeFile(file, "[sound]\nvolume = 40\nthis is no setting\n[window\nmute = true\n");
     },
     {"line 3 ignored, not a setting (nor any line after it that is not one)"},
     [](SdlHostOptions& s) {
       s.volume = 40;
       s.mute = true;
     }},
    {"BinaryBytes",
     [](const fs::path& file) { writeFile(file, std::string("\x7f\x45\x4c\x46\x02\x01\x01", 7)); },
     {"line 1 ignored, not a setting (nor any line after it that is not one)"}},
    {"OutOfRange",
     [](const fs::path& file) {
       writeFile(file,
                 "[sound]\nvolume = 101\n[window]\nwidth = 319\nheight = 99999\nx = 2000000\n"
                 "y = 5\n");
     },
     {"[sound] volume = '101' ignored, not a whole number from 0 to 100",
      "[window] width = '319' ignored, not a whole number from 320 to 16384",
      "[window] height = '99999' ignored, not a whole number from 240 to 16384",
      "[window] x = '2000000' ignored, not a whole number from -1048576 to 1048576"},
     [](SdlHostOptions& s) { s.place.y = 5; }},
    {"UnknownColours",
     [](const fs::path& file) {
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
       writeFile(file,
                 "[window]\nfullscreen = maybe\nx = ten\ny = 4\nwidth = 800.5\n[sound]\n"
                 "volume = \nmute = 1\n[pause]\non_focus_loss = off\n");
     },
     {"[window] fullscreen = 'maybe' ignored, not true or false",
      "[window] x = 'ten' ignored, not a whole number from -1048576 to 1048576",
      "[window] width = '800.5' ignored, not a whole number from 320 to 16384",
      "[sound] volume = '' ignored, not a whole number from 0 to 100",
      "[sound] mute = '1' ignored, not true or false"},
     [](SdlHostOptions& s) {
       s.place.y = 4;
       s.pauseOnFocusLoss = false;
     }},
    {"UnknownNames",
     [](const fs::path& file) {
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
       s.keys = {{"Left", {'4', 5}}};
     }},
    {"Directory",
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_directory(file);
     },
     {"cannot be read (not a regular file), the defaults are used"}},
    {"Fifo",
     [](const fs::path& file) {
       fs::remove(file);
       mkfifo(file.c_str(), 0644);
     },
     {"cannot be read (not a regular file), the defaults are used"}},
    {"DanglingLink",
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_symlink("nowhere", file);
     },
     {"cannot be read (No such file or directory), the defaults are used"}},
    {"Huge",
     [](const fs::path& file) {
       writeFile(file, "[sound]\nvolume = 5\n" + std::string(70000, '#'));
     },
     {"cannot be read (larger than 64 KiB), the defaults are used"}},
};

class SettingsBadCaseTest : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SettingsBadCaseTest, TheGameGoesOnWithTheDefaultsAndSaysWhatItIgnored) {
  GetParam().prepare(file);
  std::string err;
  const SdlHostOptions loaded = load(err);
  SdlHostOptions expected;
  GetParam().kept(expected);
  EXPECT_EQ(describe(loaded), describe(expected));
  std::string wanted;
  for (const std::string& line : GetParam().ignored) {
    wanted += "kelmoran: " + file.string() + ": " + line + "\n";
  }
  EXPECT_EQ(err, wanted);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsBadCaseTest, ::testing::ValuesIn(BAD_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, AFileThatCannotBeWrittenIsOneLineAndNoCrash) {
  // Its directory is a regular file, which stops root as well as anyone.
  const fs::path blocked = directory / "blocked" / "kelmoran.conf";
  writeFile(directory / "blocked", "");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(saveSettings(blocked, SdlHostOptions{}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kelmoran: " + blocked.string() + ": cannot be saved: Not a directory\n");
}

TEST_F(SettingsTest, EverySettingIsReadAndWrittenBackAsTheFileSays) {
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
      "\n[keys]\n"
      "# Extra keys for the game's keys 4, 5, 6, space, enter and esc, by SDL key\n"
      "# name, separated by commas; for example: 4 = Left, Keypad 4\n"
      "4 = Left, Keypad 1\n5 = Up\n6 = Right\nspace = Down\n";
  writeFile(file, text);
  std::string err;
  const SdlHostOptions loaded = load(err);
  EXPECT_EQ(err, "");
  EXPECT_EQ(
      describe(loaded),
      "place 1 -1200,40 1024x768\nfullscreen 1\nmute 1\nvolume 35\npause 0\ninteger 1\n"
      "square 1\nscale 3\ncolours deutan+patterns\ncalm 1\nkeys [Left->52/5] [Keypad 1->52/5] "
      "[Up->53/6] [Right->54/7] "
      "[Down->32/57]\n");
  EXPECT_TRUE(saveSettings(file, loaded));
  EXPECT_EQ(readFile(file), text);
}

TEST_F(SettingsTest, ASaveReplacesTheFileWholeAndLeavesNothingElse) {
  writeFile(file, "[sound]\nvolume = 7\n");
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  SdlHostOptions settings;
  settings.volume = 60;
  EXPECT_TRUE(saveSettings(file, settings));
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  // A new file took the name: a reader sees the old one or the new one, never half.
  EXPECT_NE(before.st_ino, after.st_ino);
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
  const char* argv[] = {"kelmoran", "--scale=2",          "--fullscreen",
                        "--mute",   "--colours=patterns", "--calm-flashes"};
  const SdlHostOptions window = windowOptions(6, argv, file);
  EXPECT_EQ(describe(window),
            "place 1 10,20 0x0\nfullscreen 1\nmute 1\nvolume 30\npause 1\ninteger 0\nsquare 0\n"
            "scale 2\ncolours patterns\ncalm 1\nkeys\n");
  ASSERT_TRUE(window.closing);
  // The level of --mute is this run's, not the player's.
  window.closing({{true, 300, 200, 640, 480, false}, false, 40, true});
  std::string err;
  EXPECT_EQ(describe(load(err)),
            "place 1 300,200 640x480\nfullscreen 0\nmute 0\nvolume 30\npause 1\ninteger 0\n"
            "square 0\nscale 3\ncolours tritan\ncalm 0\nkeys\n");
  EXPECT_EQ(err, "");
  // The volume keys' level is the player's.
  window.closing({{false, 0, 0, 800, 600, true}, true, 70, false});
  EXPECT_EQ(describe(load(err)),
            "place 0 0,0 800x600\nfullscreen 1\nmute 0\nvolume 70\npause 1\ninteger 0\n"
            "square 0\nscale 3\ncolours tritan\ncalm 0\nkeys\n");
}

}  // namespace

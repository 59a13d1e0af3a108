/*
 * Checks how one frame is saved as a pair of PNG files, an enlarged picture as shown in the window
 * and a plain 320 x 200 copy, and how the folder for them is chosen. The fixture gives its tests
 * the same frame, palette and time in a scratch folder, so file names can be written out by hand
 * and pixels worked out from the palette. The tests that limit file sizes or need an unprivileged
 * user run in a child process, which hands its result back as text. The folder tests look
 * variables up in a map instead of the real environment.
 */
#include "platform/screenshot.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <map>

#include "pc/vga.h"
#include "platform/png_writer.h"
#include "support/child.h"
#include "support/files.h"
#include "support/png_read.h"

namespace {

namespace fs = std::filesystem;

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Components stay within 0 to 63, the range of a VGA palette. Entry 65 is {1, 21, 62}.
    for (int i = 0; i < 256; ++i) {
      palette[i][0] = static_cast<std::uint8_t>(i % 64);
      palette[i][1] = static_cast<std::uint8_t>((i / 3) % 64);
      palette[i][2] = static_cast<std::uint8_t>(63 - i % 64);
    }
    for (std::size_t i = 0; i < frame.size(); ++i) {
      // The value wraps at 256: pixel (100, 2) is 302, stored as 46. Neighbours differ by 3 across
      // and by 1 down, so a picture that is shifted or has its axes swapped does not match.
      frame[i] = static_cast<std::uint8_t>(i % 320 * 3 + i / 320);
    }
    // tm_year counts from 1900 and tm_mon from 0, so this is 24 December 2026, the date in the
    // expected file names.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 24;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
  }
  // Runs before the members are destroyed, so the owner has full rights to the folder again by the
  // time scratch goes. The add option leaves the other rights as they are.
  void TearDown() override { fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add); }

  // The time is the same at every call, so a second shot in one test asks for the names of the
  // first. The Kelmoran folder is not made beforehand; writing the pair has to create it.
  platform::Result<platform::Screenshot> shoot(bool squarePixels = false) {
    return platform::writeScreenshots(dir / "Kelmoran", time, frame.data(), palette, squarePixels);
  }
  // The frame's pixel at x, y in 8-bit RGB.
  std::array<std::uint8_t, 3> expected(int x, int y) const {
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t c = 0; c < 3; ++c) {
      // The palette's 6-bit component is widened to 8 bits, as the PNG files hold it.
      rgb[c] = pc::widenComponent(palette[frame[static_cast<std::size_t>(y * 320 + x)]][c]);
    }
    return rgb;
  }
  // Checks that the picture shows each frame pixel as a block of bx x by.
  void expectBlocks(const fs::path& file, int bx, int by) const {
    png_uint_32 width = 0, height = 0;
    const auto rgb = readPng(file.string(), width, height);
    // The size is checked before any pixel, since the loops below take their bounds from the file
    // and a larger picture would lead expected() outside the frame.
    ASSERT_EQ(width, static_cast<png_uint_32>(320 * bx));
    ASSERT_EQ(height, static_cast<png_uint_32>(200 * by));
    for (png_uint_32 y = 0; y < height; ++y) {
      for (png_uint_32 x = 0; x < width; ++x) {
        // Whole division sends every pixel of a block to the same frame pixel: with blocks of 5 x
        // 6, (1599, 1199) gives (319, 199).
        const auto want = expected(static_cast<int>(x) / bx, static_cast<int>(y) / by);
        for (std::size_t c = 0; c < 3; ++c) {
          ASSERT_EQ(rgb[(y * width + x) * 3 + c], want[c]) << file << " at " << x << "," << y;
        }
      }
    }
  }

  // Has to be declared before dir, which is initialised from its path.
  ScratchDirectory scratch;
  fs::path dir = scratch.path();
  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  platform::Palette palette{};
  std::tm time{};
};

TEST_F(ScreenshotTest, TheShownPictureIsSharpAtFourToThreeAndTheFrameKeepsItsPixelShape) {
  const auto shot = shoot();
  ASSERT_TRUE(shot) << shot.failure().message;
  EXPECT_EQ(shot->shown, dir / "Kelmoran" / "kelmoran-2026-12-24-090507.png");
  EXPECT_EQ(shot->frame, dir / "Kelmoran" / "kelmoran-2026-12-24-090507-320x200.png");
  expectBlocks(shot->shown, 5, 6);  // 1600 x 1200
  expectBlocks(shot->frame, 1, 1);
  // Six pixels to a unit of width and five to a unit of height: 320 / 6 to 200 / 5 is 4 to 3. The
  // shown picture has that shape in its own size, 1600 x 1200, and so states no aspect.
  EXPECT_EQ(readPixelAspect(shot->frame.string()), std::make_pair(6u, 5u));
  EXPECT_EQ(readPixelAspect(shot->shown.string()), std::make_pair(0u, 0u));
}

TEST_F(ScreenshotTest, WithSquarePixelsTheShownPictureIsNotStretched) {
  const auto shot = shoot(true);
  ASSERT_TRUE(shot) << shot.failure().message;
  // Blocks of 5 x 5 give 1600 x 1000.
  expectBlocks(shot->shown, 5, 5);
}

// The shown picture carries the window's colours; the frame's stays the game's.
TEST_F(ScreenshotTest, TheShownPictureIsInTheColoursOfTheWindow) {
  // A block of entry 4 in cell (0, 0) of the well: a frame of 24, the inside 4.
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      // A cell is 7 x 7 pixels. Its outer ring gets entry 24 and the 5 x 5 inside entry 4.
      frame[static_cast<std::size_t>(y * 320 + x)] =
          static_cast<std::uint8_t>(x == 0 || y == 0 || x == 6 || y == 6 ? 24 : 4);
    }
  }
  platform::BlockCells cells;
  cells.columns = 11;
  cells.rows = 21;
  const auto shot =
      platform::writeScreenshots(dir / "Kelmoran", time, frame.data(), palette, false,
                                 {*platform::colourSettingNamed("deutan+patterns"), cells});
  ASSERT_TRUE(shot) << shot.failure().message;
  png_uint_32 width = 0, height = 0;
  const auto shown = readPng(shot->shown.string(), width, height);
  // The index below uses 1600 as the length of a row, so the width has to be certain first.
  ASSERT_EQ(width, 1600u);
  // Frame pixel (1, 1) of the inside, in the deutan palette's dark red; the
  // plus of colour 4 in white at (3, 1); the grey frame as the palette has it.
  const auto at = [&](int x, int y) {
    // Reads the middle of the 5 x 6 block that shows frame pixel (x, y). For (1, 1) that is column
    // 7 of row 9.
    const std::size_t i = (static_cast<std::size_t>(y * 6 + 3) * 1600 + x * 5 + 2) * 3;
    return std::array<std::uint8_t, 3>{shown[i], shown[i + 1], shown[i + 2]};
  };
  EXPECT_EQ(at(1, 1), (std::array<std::uint8_t, 3>{116, 0, 0}));
  EXPECT_EQ(at(3, 1), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(at(0, 0), expected(0, 0));
  expectBlocks(shot->frame, 1, 1);
}

TEST_F(ScreenshotTest, AShotNeverReplacesAFile) {
  fs::create_directories(dir / "Kelmoran");
  // Someone else's file under the second shot's frame name.
  writeFile(dir / "Kelmoran" / "kelmoran-2026-12-24-090507-2-320x200.png", "mine");
  const auto first = shoot();
  // The first shot holds the plain names. With -2 the shown picture's name is free but the frame's
  // is not, and since both files carry the same number, the pair moves on to -3.
  const auto second = shoot();
  ASSERT_TRUE(first) << first.failure().message;
  ASSERT_TRUE(second) << second.failure().message;
  EXPECT_EQ(first->shown.filename(), "kelmoran-2026-12-24-090507.png");
  EXPECT_EQ(second->shown.filename(), "kelmoran-2026-12-24-090507-3.png");
  EXPECT_EQ(readFile(dir / "Kelmoran" / "kelmoran-2026-12-24-090507-2-320x200.png"), "mine");
  EXPECT_FALSE(fs::exists(dir / "Kelmoran" / "kelmoran-2026-12-24-090507-2.png"));
}

TEST_F(ScreenshotTest, ANameThatALinkHoldsIsTakenEvenWhenTheLinkLeadsNowhere) {
  fs::create_directories(dir / "Kelmoran");
  // fs::exists follows links and would call this name free, and a plain open for writing would
  // create gone.png through the link. The name itself has to count as taken.
  fs::create_symlink("gone.png", dir / "Kelmoran" / "kelmoran-2026-12-24-090507.png");
  const auto shot = shoot();
  ASSERT_TRUE(shot) << shot.failure().message;
  EXPECT_EQ(shot->shown.filename(), "kelmoran-2026-12-24-090507-2.png");
  EXPECT_FALSE(fs::exists(dir / "Kelmoran" / "gone.png"));
}

TEST_F(ScreenshotTest, APairThatCannotBeWrittenWholeLeavesNeitherAndSaysWhy) {
  // Room for the frame's picture but not for the larger shown one: a file
  // size limit, which the kernel enforces as a full disk is.
  const auto sizes = shoot();
  ASSERT_TRUE(sizes) << sizes.failure().message;
  // The first shot only measures. The limit set below lies halfway between the two sizes, so it
  // works only while the frame's file is the smaller.
  const auto frameBytes = fs::file_size(sizes->frame), shownBytes = fs::file_size(sizes->shown);
  ASSERT_LT(frameBytes, shownBytes);
  fs::remove_all(dir / "Kelmoran");
  const std::string said = inChild([&] {
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with "File too
    // large" and can be reported. The limit stays in the child, so the other tests write as
    // before.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{(frameBytes + shownBytes) / 2, (frameBytes + shownBytes) / 2};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    const auto shot = shoot();
    return !shot ? shot.failure().message : "written to " + shot->shown.string();
  });
  EXPECT_EQ(said, "cannot write " + (dir / "Kelmoran" / "kelmoran-2026-12-24-090507.png").string() +
                      ": File too large");
  // The frame's picture would have fitted, yet it must not stay behind without its partner.
  EXPECT_TRUE(fs::is_empty(dir / "Kelmoran"));
}

TEST_F(ScreenshotTest, AFolderThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  fs::create_directories(dir / "Kelmoran");
  fs::permissions(dir / "Kelmoran", fs::perms::owner_read | fs::perms::owner_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  // Root may write in spite of the folder's rights, so the shot is taken as an unprivileged user.
  const std::string error = inChildAsNobody([&] {
    const auto shot = shoot();
    return !shot ? shot.failure().message : "written to " + shot->shown.string();
  });
  // rfind from position 0 tests only whether the text starts this way, leaving open how the
  // message goes on.
  EXPECT_EQ(error.rfind("cannot write " + (dir / "Kelmoran").string(), 0), 0u) << error;
  EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  fs::permissions(dir / "Kelmoran", fs::perms::owner_all);
  EXPECT_TRUE(fs::is_empty(dir / "Kelmoran"));
}

TEST_F(ScreenshotTest, AFileWhereTheFolderShouldBeIsReported) {
  writeFile(dir / "Kelmoran", "not a folder");
  const auto shot = shoot();
  ASSERT_FALSE(shot);
  EXPECT_EQ(shot.failure().message.rfind("cannot make " + (dir / "Kelmoran").string(), 0), 0u)
      << shot.failure().message;
}

struct FolderCase {
  const char* name;
  const char* configHome;  // nullptr: unset
  const char* userDirs;    // nullptr: no file
  const char* folder;      // under the home folder unless absolute
};

class ScreenshotFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ScreenshotFolderTest, PicturesFolderFromUserDirsElsePictures) {
  const FolderCase& c = GetParam();
  const ScratchDirectory home;
  fs::create_directories(home / ".config");
  if (c.userDirs != nullptr) writeFile(home / ".config" / "user-dirs.dirs", c.userDirs);
  std::map<std::string, std::string> env{{"HOME", home.path().string()}};
  if (c.configHome != nullptr) env["XDG_CONFIG_HOME"] = c.configHome;
  // The lookup returns nullopt for a variable that is not in the map, so the real environment of
  // the test run has no influence.
  const fs::path folder =
      platform::screenshotFolder([&](const char* name) -> std::optional<std::string> {
        const auto found = env.find(name);
        return found == env.end() ? std::nullopt : std::optional(found->second);
      });
  // Joining an absolute path replaces the left side, so "/srv/pics/Kelmoran" is compared as it
  // stands while the other folders land under home.
  EXPECT_EQ(folder, home / c.folder);
}

// A value that lacks its closing quote or is a relative path is passed over, and the folder falls
// back to Pictures. A relative XDG_CONFIG_HOME is ignored too, so the file under ~/.config is
// still read.
INSTANTIATE_TEST_SUITE_P(
    UserDirs, ScreenshotFolderTest,
    ::testing::Values(
        FolderCase{"NoUserDirsFile", nullptr, nullptr, "Pictures/Kelmoran"},
        FolderCase{"UnderHome", nullptr,
                   "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   "Bilder/Kelmoran"},
        FolderCase{"Absolute", nullptr, "# comment\nXDG_PICTURES_DIR=\"/srv/pics\"\n",
                   "/srv/pics/Kelmoran"},
        FolderCase{"EscapedQuote", nullptr, "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n",
                   "My \"Pics\"/Kelmoran"},
        FolderCase{"NoClosingQuote", nullptr, "XDG_PICTURES_DIR=\"$HOME/Bilder\n",
                   "Pictures/Kelmoran"},
        FolderCase{"RelativeValue", nullptr, "XDG_PICTURES_DIR=\"Bilder\"\n", "Pictures/Kelmoran"},
        FolderCase{"OtherConfigHome", "/cfg", nullptr, "Pictures/Kelmoran"},
        FolderCase{"RelativeConfigHomeIgnored", "cfg", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   "Bilder/Kelmoran"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The screen-image loader on real files in a temporary directory.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/files.h"
#include "support/special_files.h"

namespace {

namespace fs = std::filesystem;

// Open descriptors of this process, to see that every path closes the file.
int openDescriptors() {
  // Listing the directory opens a descriptor of its own, which is counted too. It adds the same to
  // each count, so only comparisons between two counts are meaningful.
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class LoadScreenImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setGraphicsMode();
    // Gives the screen a known colour, so pixels that a load leaves alone can be told from those
    // it writes.
    Screen.fill(3);
  }

  // A file of a header with the given length field, then dataBytes bytes k % 251.
  std::string writeImage(const std::string& name, unsigned length, std::size_t dataBytes) {
    // The header is 7 bytes, with the length in the last two, low byte first: 700 is 0x02BC and is
    // stored as BC 02. The length and dataBytes are separate, so a file can hold less or more data
    // than it claims.
    std::vector<char> bytes = {'\xFD',
                               '\x00',
                               '\xA0',
                               '\x00',
                               '\x00',
                               static_cast<char>(length & 0xFF),
                               static_cast<char>(length >> 8)};
    for (std::size_t k = 0; k < dataBytes; ++k) bytes.push_back(static_cast<char>(k % 251));
    return writeBytes(name, bytes);
  }
  std::string writeBytes(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = (dir_ / name).string();
    // The size is passed along with the pointer because the data contains zero bytes, which would
    // cut short a plain C string.
    writeFile(path, {bytes.data(), bytes.size()});
    return path;
  }

  // The message raised by loading path; the screen must be left as it was.
  std::string failure(const std::string& path) {
    // Both snapshots are taken just before the load, so the handler can show that a failed load
    // changed no pixel and left no file open.
    const auto before = Screen;
    const int descriptors = openDescriptors();
    try {
      loadScreenImage(path);
    } catch (const RuntimeError& e) {
      EXPECT_EQ(Screen, before);
      EXPECT_EQ(openDescriptors(), descriptors);
      return e.message;
    }
    // Returned when nothing was raised, so the caller's comparison with an expected message fails.
    return "no error";
  }

  ScratchDirectory scratch_;
  // Must stay declared after scratch_, because members are initialised in order of declaration and
  // this one reads its path.
  fs::path dir_ = scratch_.path();
};

TEST_F(LoadScreenImageTest, FullPictureReplacesEveryPixel) {
  const int descriptors = openDescriptors();
  // 64000 is 320 * 200, exactly one byte for each pixel.
  loadScreenImage(writeImage("full.bin", 64000, 64000));
  for (int k = 0; k < SCREEN_BYTES; ++k)
    ASSERT_EQ(Screen[static_cast<std::size_t>(k)], k % 251) << k;
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(LoadScreenImageTest, ShortPictureReplacesOnlyItsLength) {
  // 700 bytes are two full rows and 60 pixels, so the last one written is (59, 2) and (60, 2)
  // keeps the 3 from SetUp.
  loadScreenImage(writeImage("short.bin", 700, 700));
  EXPECT_EQ(readPixel(319, 1), 639 % 251);
  EXPECT_EQ(readPixel(59, 2), 699 % 251);
  EXPECT_EQ(readPixel(60, 2), 3);
  EXPECT_EQ(readPixel(319, 199), 3);
}

TEST_F(LoadScreenImageTest, DataPastTheScreenAndAfterTheLengthIsIgnored) {
  // 65535 is the largest length two bytes can hold. It runs 1535 bytes past the screen, so the
  // last pixel comes from byte 63999.
  loadScreenImage(writeImage("long.bin", 65535, 65535 + 100));
  EXPECT_EQ(readPixel(319, 199), 63999 % 251);
  loadScreenImage(writeImage("trailing.bin", 10, 5000));
  EXPECT_EQ(readPixel(9, 0), 9);
  EXPECT_EQ(readPixel(10, 0), 10);  // still the longer picture's pixel
}

TEST_F(LoadScreenImageTest, HeaderFieldsOtherThanTheLengthAreNotExamined) {
  // The sixth and seventh bytes give a length of 2, so only the values 9 and 8 are drawn.
  loadScreenImage(writeBytes(
      "odd.bin", {'\x00', '\x12', '\x34', '\x56', '\x78', '\x02', '\x00', '\x09', '\x08'}));
  EXPECT_EQ(readPixel(0, 0), 9);
  EXPECT_EQ(readPixel(1, 0), 8);
  EXPECT_EQ(readPixel(2, 0), 3);
}

TEST_F(LoadScreenImageTest, EmptyPictureChangesNothing) {
  const auto before = Screen;
  // A length of 0 is a valid picture and raises no error, unlike the file without any bytes below.
  loadScreenImage(writeImage("empty.bin", 0, 0));
  EXPECT_EQ(Screen, before);
}

TEST_F(LoadScreenImageTest, FailuresNameTheirCause) {
  EXPECT_EQ(failure((dir_ / "missing.bin").string()), "File not found");
  EXPECT_EQ(failure(dir_.string()), "Path/File access error");
  // Six bytes are one short of a header. The truncated picture further down is likewise one byte
  // short of its stated length.
  EXPECT_EQ(failure(writeBytes("header.bin", {'\xFD', '\x00', '\xA0', '\x00', '\x00', '\x10'})),
            "Bad file mode");
  EXPECT_EQ(failure(writeBytes("nothing.bin", {})), "Bad file mode");
  EXPECT_EQ(failure(writeImage("truncated.bin", 64000, 63999)), "Bad file mode");
  // A read that the system refuses (this file cannot be read at its start).
  EXPECT_EQ(failure("/proc/self/mem"), "Path/File access error");
}

TEST_F(LoadScreenImageTest, ANameThatIsNotARegularFileIsRefusedAtOnce) {
  // Going through failure() also checks for each name that the screen is unchanged and no
  // descriptor stays open.
  for (const std::string& name : makeSpecialFiles(dir_)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failure((dir_ / name).string()), "Path/File access error");
  }
}

}  // namespace

// The count of drawings into the screen, by which the host knows a frame that
// nothing drew into: every operation that changes a pixel moves it on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/screen.h"
#include "runtime/services.h"
#include "support/files.h"

namespace {

TEST(ScreenWrites, EveryDrawingMovesTheCountOn) {
  const ScratchDirectory scratch;
  // A picture file of 64000 bytes of colour 9.
  std::string picture = {'\xFD', '\x00', '\xA0', '\x00', '\x00', '\x00', '\xFA'};
  picture += std::string(SCREEN_BYTES, '\x09');
  const std::string pictureFile = (scratch.path() / "picture.bin").string();
  writeFile(pictureFile, picture);
  Image block;
  block.widthBits = 8 * 4;
  block.height = 3;
  block.pixels.assign(12, 5);

  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"clear", [] { clearScreen(); }},
      {"mode set", [] { setGraphicsMode(); }},
      {"line", [] { drawLine(3, 4, 200, 150, 12); }},
      {"line partly off the screen", [] { drawLine(-50, 10, 20, 10, 12); }},
      {"box", [] { drawBox(10, 10, 40, 30, 12); }},
      {"filled box", [] { fillBox(10, 10, 40, 30, 12); }},
      {"image copied", [&] { putImage(100, 100, block, PUT_COPY); }},
      {"image xored", [&] { putImage(100, 100, block, PUT_XOR); }},
      {"paint to a border", [] { paintRegion(160, 100, 12, 7); }},
      {"paint", [] { paintRegion(160, 100, 12); }},
      {"picture file", [&] { loadScreenImage(pictureFile); }},
      {"character", [] { printCharacter('A'); }},
      {"inverted cell", [] { invertTextCell(3, 5, false); }},
      {"scroll at the last row",
       [] {
         setTextCursor(24, 1);  // the last row that scrolls
         newLine();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setGraphicsMode();
    // Something of every colour but those drawn, so that each drawing shows.
    for (std::size_t i = 0; i < Screen.size(); ++i)
      Screen[i] = static_cast<std::uint8_t>(i % 3 + 1);
    const auto before = Screen;
    const std::uint32_t count = ScreenWrites;
    c.draw();
    ASSERT_NE(Screen, before) << "the case draws nothing";
    EXPECT_NE(ScreenWrites, count);
  }
}

}  // namespace

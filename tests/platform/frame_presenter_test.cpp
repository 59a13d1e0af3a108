// The presentation of a frame's changes: in every colour setting, a picture
// drawn up to date from the changed parts alone, one frame after another, is
// the picture of the whole frame drawn afresh.
#include "platform/frame_presenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "pc/vga.h"

namespace {

using platform::FRAME_WIDTH;

// An output in memory.
class MemoryOutput : public platform::PictureOutput {
 public:
  MemoryOutput(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}
  std::optional<Pixels> begin() override {
    return Pixels{reinterpret_cast<std::uint8_t*>(pixels_.data()),
                  width_ * 4,
                  width_,
                  height_,
                  platform::PixelFormat{16, 8, 0},
                  false};
  }
  bool put(const std::vector<platform::Rect>&) override { return true; }
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
};

constexpr int TILE_EDGE = 24;  // the tiles' frame

// A frame with the well as the game draws it, off the grid of the changed
// regions (at (20, 10)): block tiles, an empty cell here and there, and a
// background of other entries around it.
struct Scene {
  Scene() {
    cells.x = 20;
    cells.y = 10;
    cells.columns = 11;
    cells.rows = 21;
    std::mt19937 random(3);
    for (auto& pixel : frame) pixel = static_cast<std::uint8_t>(16 + random() % 40);
    for (int row = 0; row < cells.rows; ++row) {
      for (int column = 0; column < cells.columns; ++column) {
        tile(row, column, static_cast<int>(random() % 17));
      }
    }
  }
  // Colour 1 ... 15 in cell (row, column), 16 an empty cell: a grey frame
  // around a 5 x 5 inside, then a black gap (black all over when empty).
  void tile(int row, int column, int colour) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool gap = x == 7 || y == 7 || colour == 16;
        const bool edge = x == 0 || y == 0 || x == 6 || y == 6;
        set(cells.x + column * 8 + x, cells.y + row * 8 + y, gap ? 0 : edge ? TILE_EDGE : colour);
      }
    }
  }
  void set(int x, int y, int entry) {
    frame[static_cast<std::size_t>(y * FRAME_WIDTH + x)] = static_cast<std::uint8_t>(entry);
  }

  std::array<std::uint8_t, platform::FRAME_BYTES> frame{};
  platform::BlockCells cells;
};

TEST(FramePresenterTest, ChangedPartsInColoursMakeTheWholePicture) {
  struct Step {
    const char* what;
    std::function<void(Scene&)> change;
  };
  const Step steps[] = {
      {"the first picture", [](Scene&) {}},
      {"a piece moves down a row",
       [](Scene& s) {
         for (int column = 4; column < 6; ++column) {
           s.tile(2, column, 16);
           s.tile(3, column, 5);
         }
       }},
      {"a group flashes", [](Scene& s) { s.tile(20, 0, 44), s.tile(20, 1, 44); }},
      {"the flash moves on to its next paint",
       [](Scene& s) { s.tile(20, 0, 42), s.tile(20, 1, 42); }},
      {"the cleared cells empty", [](Scene& s) { s.tile(20, 0, 16), s.tile(20, 1, 16); }},
      {"a block in the first cell", [](Scene& s) { s.tile(0, 0, 5); }},
      {"only the pixel that names its block changes",
       [](Scene& s) { s.set(s.cells.x + 2, s.cells.y + 2, 9); }},
      {"a bridge joins two blocks of one colour",
       [](Scene& s) {
         s.tile(10, 3, 7), s.tile(10, 4, 7);
         for (int y = 1; y < 6; ++y) {
           for (int x = 6; x < 9; ++x) s.set(s.cells.x + 3 * 8 + x, s.cells.y + 10 * 8 + y, 7);
         }
       }},
      {"a block entry drawn outside the well", [](Scene& s) { s.set(200, 100, 3); }},
      {"the last cell of the well", [](Scene& s) { s.tile(20, 10, 12); }},
  };
  struct Look {
    const char* setting;
    bool calmFlashes;
    int width, height;
  };
  const Look looks[] = {
      {"deutan+patterns", true, 960, 720},
      {"patterns", false, 640, 480},
      {"all+patterns", true, 333, 250},
      {"protan", false, 960, 720},
  };
  for (const Look& l : looks) {
    Scene scene;
    const platform::ColourLook look{*platform::colourSettingNamed(l.setting), scene.cells,
                                    l.calmFlashes};
    platform::FramePresenter presenter({}, look);
    presenter.setPalette(pc::VGA_DEFAULT_PALETTE.colours);
    MemoryOutput output(l.width, l.height);
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(l.setting) + (l.calmFlashes ? ", calm flashes, " : ", ") +
                   std::to_string(l.width) + "x" + std::to_string(l.height) + ": " + step.what);
      step.change(scene);
      presenter.present(scene.frame.data(), output);
      // The whole frame, presented afresh.
      platform::FramePresenter fresh({}, look);
      fresh.setPalette(pc::VGA_DEFAULT_PALETTE.colours);
      MemoryOutput whole(l.width, l.height);
      fresh.present(scene.frame.data(), whole);
      ASSERT_TRUE(output.pixels() == whole.pixels());
    }
  }
}

}  // namespace

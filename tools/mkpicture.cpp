// Draws the game's background picture, the title screen, and writes it as a
// screen-image file: mkpicture <out.bin>. Everything comes from this source and
// the headers of pc/, so the picture is the same on every build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "pc/screen_image.h"
#include "pc/vga.h"

namespace {

constexpr int WIDTH = pc::VGA_WIDTH_PIXELS;
constexpr int HEIGHT = pc::VGA_HEIGHT_PIXELS;

// A colour on the palette's 0 ... 63 scale.
struct Rgb {
  int r, g, b;
};

// Palette entries of the bright, light and dark ramps, by hue 0 ... 23.
constexpr std::uint8_t bright(int hue) {
  return pc::vgaHueEntry(0, hue);
}
constexpr std::uint8_t light(int hue) {
  return pc::vgaHueEntry(1, hue);
}
constexpr std::uint8_t dark(int hue) {
  return pc::vgaHueEntry(3, hue);
}

constexpr std::uint8_t BLACK = 0;
constexpr std::uint8_t WHITE = 15;
constexpr std::uint8_t YELLOW = 14;
constexpr std::uint8_t LIGHT_GREY = 7;

class Picture {
 public:
  Picture() : pixels_(WIDTH * HEIGHT, BLACK) {}

  void set(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT) return;
    pixels_[static_cast<std::size_t>(y * WIDTH + x)] = colour;
  }
  void fill(int x1, int y1, int x2, int y2, std::uint8_t colour) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) set(x, y, colour);
    }
  }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  std::vector<std::uint8_t> pixels_;
};

// The background: a night-blue to violet gradient, ordered-dithered into the dark ramps.
void drawBackground(Picture& picture) {
  static constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const Rgb top{0, 0, 16};
  const Rgb bottom{11, 0, 24};
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      // Colours times 64, with a dither offset of up to +-3 palette steps.
      const int offset = (2 * BAYER[y % 4][x % 4] - 15) * 6;
      const int r = (top.r * (HEIGHT - 1 - y) + bottom.r * y) * 64 / (HEIGHT - 1) + offset;
      const int g = (top.g * (HEIGHT - 1 - y) + bottom.g * y) * 64 / (HEIGHT - 1) + offset;
      const int b = (top.b * (HEIGHT - 1 - y) + bottom.b * y) * 64 / (HEIGHT - 1) + offset;
      std::uint8_t best = 0;
      long bestDistance = -1;
      // The dark ramps, blocks 3 and 6 of the palette.
      for (const int block : {3, 6}) {
        for (int hue = 0; hue < 24; ++hue) {
          const std::uint8_t entry = pc::vgaHueEntry(block, hue);
          const auto& [pr, pg, pb] = pc::VGA_DEFAULT_PALETTE.colours[entry];
          const long dr = pr * 64 - r;
          const long dg = pg * 64 - g;
          const long db = pb * 64 - b;
          const long distance = dr * dr + dg * dg + db * db;
          if (bestDistance < 0 || distance < bestDistance) {
            best = entry;
            bestDistance = distance;
          }
        }
      }
      picture.set(x, y, best);
    }
  }
}

// The big letters of the title, five by seven blocks.
struct BigLetter {
  const char* rows[7];
};

constexpr BigLetter BIG_K{{"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}};
constexpr BigLetter BIG_E{{"#####", "#....", "#....", "####.", "#....", "#....", "#####"}};
constexpr BigLetter BIG_L{{"#....", "#....", "#....", "#....", "#....", "#....", "#####"}};
constexpr BigLetter BIG_M{{"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}};
constexpr BigLetter BIG_O{{".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}};
constexpr BigLetter BIG_R{{"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}};
constexpr BigLetter BIG_A{{".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}};
constexpr BigLetter BIG_N{{"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}};

constexpr int BLOCK = 4;

// One block of a big letter: a small bevelled tile in the letter's hue.
void drawBlock(Picture& picture, int x, int y, int hue) {
  picture.fill(x, y, x + BLOCK - 1, y + BLOCK - 1, bright(hue));
  picture.fill(x, y, x + BLOCK - 2, y, light(hue));
  picture.fill(x, y, x, y + BLOCK - 2, light(hue));
  picture.fill(x + BLOCK - 1, y + 1, x + BLOCK - 1, y + BLOCK - 1, dark(hue));
  picture.fill(x + 1, y + BLOCK - 1, x + BLOCK - 1, y + BLOCK - 1, dark(hue));
}

void drawTitle(Picture& picture, int left, int top) {
  static constexpr const BigLetter* TITLE[8] = {&BIG_K, &BIG_E, &BIG_L, &BIG_M,
                                                &BIG_O, &BIG_R, &BIG_A, &BIG_N};
  // Red, orange, yellow, green, cyan, sky blue, violet, magenta.
  static constexpr int HUES[8] = {8, 10, 12, 16, 20, 22, 2, 4};
  constexpr int ADVANCE = 5 * BLOCK + 5;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 8; ++i) {
      for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 5; ++column) {
          if (TITLE[i]->rows[row][column] != '#') continue;
          const int x = left + i * ADVANCE + column * BLOCK;
          const int y = top + row * BLOCK;
          // A shadow first, then the blocks over it.
          if (pass == 0) {
            picture.fill(x + 2, y + 2, x + BLOCK + 1, y + BLOCK + 1, BLACK);
          } else {
            drawBlock(picture, x, y, HUES[i]);
          }
        }
      }
    }
  }
}

// The 8x8 glyphs of the legend, rows top first, '#' set.
struct Glyph {
  char code;
  const char* rows[8];
};

constexpr Glyph GLYPHS[] = {
    {' ',
     {"........", "........", "........", "........", "........", "........", "........",
      "........"}},
    {'/',
     {".....##.", "....##..", "...##...", "..##....", ".##.....", "##......", "#.......",
      "........"}},
    {'4',
     {"...###..", "..####..", ".##.##..", "##..##..", "#######.", "....##..", "....##..",
      "........"}},
    {'5',
     {"######..", "##......", "#####...", "....##..", "....##..", "##..##..", ".####...",
      "........"}},
    {'6',
     {"..###...", ".##.....", "##......", "#####...", "##..##..", "##..##..", ".####...",
      "........"}},
    {'A',
     {"..###...", ".##.##..", "##...##.", "##...##.", "#######.", "##...##.", "##...##.",
      "........"}},
    {'C',
     {".#####..", "##...##.", "##......", "##......", "##......", "##...##.", ".#####..",
      "........"}},
    {'E',
     {"#######.", "##......", "##......", "######..", "##......", "##......", "#######.",
      "........"}},
    {'J',
     {"....###.", ".....##.", ".....##.", ".....##.", "##...##.", "##...##.", ".#####..",
      "........"}},
    {'P',
     {"######..", "##...##.", "##...##.", "######..", "##......", "##......", "##......",
      "........"}},
    {'S',
     {".#####..", "##...##.", "##......", ".#####..", ".....##.", "##...##.", ".#####..",
      "........"}},
    {'a',
     {"........", "........", ".####...", "....##..", ".#####..", "##..##..", ".###.##.",
      "........"}},
    {'c',
     {"........", "........", ".#####..", "##......", "##......", "##......", ".#####..",
      "........"}},
    {'d',
     {"....##..", "....##..", ".#####..", "##..##..", "##..##..", "##..##..", ".#####..",
      "........"}},
    {'e',
     {"........", "........", ".####...", "##..##..", "######..", "##......", ".####...",
      "........"}},
    {'f',
     {"..###...", ".##.....", ".##.....", "####....", ".##.....", ".##.....", ".##.....",
      "........"}},
    {'g',
     {"........", "........", ".#####..", "##..##..", "##..##..", ".#####..", "....##..",
      ".####..."}},
    {'h',
     {"##......", "##......", "#####...", "##..##..", "##..##..", "##..##..", "##..##..",
      "........"}},
    {'i',
     {"..##....", "........", ".###....", "..##....", "..##....", "..##....", ".####...",
      "........"}},
    {'l',
     {".###....", "..##....", "..##....", "..##....", "..##....", "..##....", ".####...",
      "........"}},
    {'m',
     {"........", "........", "##.##...", "#######.", "##.#.##.", "##.#.##.", "##...##.",
      "........"}},
    {'n',
     {"........", "........", "#####...", "##..##..", "##..##..", "##..##..", "##..##..",
      "........"}},
    {'o',
     {"........", "........", ".####...", "##..##..", "##..##..", "##..##..", ".####...",
      "........"}},
    {'p',
     {"........", "........", "#####...", "##..##..", "##..##..", "#####...", "##......",
      "##......"}},
    {'q',
     {"........", "........", ".#####..", "##..##..", "##..##..", ".#####..", "....##..",
      "....##.."}},
    {'r',
     {"........", "........", "##.##...", "###.##..", "##......", "##......", "##......",
      "........"}},
    {'s',
     {"........", "........", ".#####..", "##......", ".####...", "....##..", "#####...",
      "........"}},
    {'t',
     {"..##....", "..##....", "######..", "..##....", "..##....", "..##....", "...###..",
      "........"}},
    {'u',
     {"........", "........", "##..##..", "##..##..", "##..##..", "##..##..", ".###.##.",
      "........"}},
    {'w',
     {"........", "........", "##...##.", "##.#.##.", "##.#.##.", "#######.", ".##.##..",
      "........"}},
};

const Glyph& glyphOf(char code) {
  for (const Glyph& glyph : GLYPHS) {
    if (glyph.code == code) return glyph;
  }
  std::fprintf(stderr, "mkpicture: no glyph for '%c'\n", code);
  std::exit(1);
}

// Text in 8x8 cells with a one-pixel shadow, so it reads on any background.
void drawText(Picture& picture, int x, int y, std::string_view text, std::uint8_t colour) {
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const Glyph& glyph = glyphOf(text[i]);
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          if (glyph.rows[row][column] != '#') continue;
          const int px = x + 8 * static_cast<int>(i) + column;
          if (pass == 0) {
            picture.set(px + 1, y + row + 1, BLACK);
          } else {
            picture.set(px, y + row, colour);
          }
        }
      }
    }
  }
}

// One line of the legend: the key right-aligned in five cells, two blanks, what it does.
void drawLegendLine(Picture& picture, int x, int y, std::string_view key,
                    std::string_view meaning) {
  const int keyX = x + 8 * (5 - static_cast<int>(key.size()));
  drawText(picture, keyX, y, key, YELLOW);
  drawText(picture, x + 8 * 7, y, meaning, LIGHT_GREY);
}

// The places that the game draws over: the well with its border lines, the
// ticker and the name entry beside it, and the status lines below it.
void clearGameAreas(Picture& picture) {
  picture.fill(0, 0, 88, 168, BLACK);
}

Picture drawPicture() {
  Picture picture;
  drawBackground(picture);
  clearGameAreas(picture);
  // The title and the legend sit in the free space right of the well, above row 16.
  drawTitle(picture, 110, 10);
  picture.fill(116, 48, 300, 48, dark(22));
  drawLegendLine(picture, 120, 56, "SPACE", "start / drop");
  drawLegendLine(picture, 120, 68, "4", "left");
  drawLegendLine(picture, 120, 80, "6", "right");
  drawLegendLine(picture, 120, 92, "5", "turn");
  drawLegendLine(picture, 120, 104, "ESC", "end game / quit");
  // The goal, on the bottom rows, below the status lines.
  constexpr std::string_view GOAL = "Join one colour from wall to wall";
  drawText(picture, (WIDTH - 8 * static_cast<int>(GOAL.size())) / 2, 188, GOAL, WHITE);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkpicture <out.bin>\n");
    return 2;
  }
  const Picture picture = drawPicture();
  constexpr pc::ScreenImageHeader header = pc::screenImageHeader(WIDTH * HEIGHT);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
                       std::fwrite(picture.pixels().data(), 1, picture.pixels().size(), out) ==
                           picture.pixels().size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

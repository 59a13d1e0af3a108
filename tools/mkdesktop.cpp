// Makes the images of the desktop installation from a headless shot of the
// attract display (320 x 200 RGB): the icon, two of the well's own tiles side
// by side, as PNGs of every size and as SVG; and the screenshot at 4:3 with
// sharp pixels (each pixel 5 wide and 6 high).
//
//   mkdesktop SHOT.png OUTPUT_DIRECTORY
//
// writes icon-N.png for N in 16 32 48 64 128 256, icon.svg and screenshot.png.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace {

constexpr int SHOT_WIDTH = pc::VGA_WIDTH_PIXELS, SHOT_HEIGHT = pc::VGA_HEIGHT_PIXELS;
constexpr int CELL = 8, TILE = 7;  // the well's grid, and a tile inside its cell
constexpr int WELL_ROWS = 21, WELL_COLUMNS = 11;
constexpr int ICON = 2 * CELL;  // two by two cells
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};
// The screenshot's pixels in their 4:3 shape.
constexpr int SCREENSHOT_X = pc::VGA_PIXEL_BLOCK_ACROSS, SCREENSHOT_Y = pc::VGA_PIXEL_BLOCK_DOWN;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;
  Rgba& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

Image blank(int width, int height) {
  return {width, height, std::vector<Rgba>(static_cast<std::size_t>(width * height))};
}

bool readPng(const char* path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path)) return false;
  png.format = PNG_FORMAT_RGBA;
  image = blank(static_cast<int>(png.width), static_cast<int>(png.height));
  return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

bool writePng(const std::string& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0;
}

// Each pixel becomes a block of sx by sy.
Image scaled(const Image& source, int sx, int sy) {
  Image out = blank(source.width * sx, source.height * sy);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) out.at(x, y) = source.at(x / sx, y / sy);
  }
  return out;
}

// A tile of one colour in its frame: the frame all one colour, the inside all
// another that is not black. Stones and bombs have patterns and do not count.
bool isPlainTile(const Image& shot, int left, int top, Rgba& inside) {
  const Rgba frame = shot.at(left, top);
  inside = shot.at(left + TILE / 2, top + TILE / 2);
  if (inside == frame || inside == Rgba{0, 0, 0, 255}) return false;
  for (int y = 0; y < TILE; ++y) {
    for (int x = 0; x < TILE; ++x) {
      const bool edge = x == 0 || y == 0 || x == TILE - 1 || y == TILE - 1;
      if (!(shot.at(left + x, top + y) == (edge ? frame : inside))) return false;
    }
  }
  return true;
}

// The first two plain tiles of different colours in the well, from the bottom up.
bool findTiles(const Image& shot, int corners[2][2]) {
  int found = 0;
  Rgba first;
  for (int row = WELL_ROWS - 1; row >= 0 && found < 2; --row) {
    for (int column = 0; column < WELL_COLUMNS && found < 2; ++column) {
      Rgba inside;
      if (!isPlainTile(shot, column * CELL, row * CELL, inside)) continue;
      if (found == 1 && inside == first) continue;
      first = inside;
      corners[found][0] = column * CELL;
      corners[found][1] = row * CELL;
      ++found;
    }
  }
  return found == 2;
}

// Two by two tiles, the two colours crossed, with the well's gaps between them.
Image iconOf(const Image& shot, const int corners[2][2]) {
  Image icon = blank(ICON, ICON);
  for (int cell = 0; cell < 4; ++cell) {
    const int* from = corners[(cell + cell / 2) % 2];
    const int left = (cell % 2) * CELL, top = (cell / 2) * CELL;
    for (int y = 0; y < TILE; ++y) {
      for (int x = 0; x < TILE; ++x) icon.at(left + x, top + y) = shot.at(from[0] + x, from[1] + y);
    }
  }
  return icon;
}

// The icon as SVG: one square-edged rectangle per run of a colour in a row.
std::string svgOf(const Image& icon) {
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << ICON << "\" height=\"" << ICON
      << "\" viewBox=\"0 0 " << ICON << ' ' << ICON << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width;) {
      const Rgba colour = icon.at(x, y);
      int run = 1;
      while (x + run < icon.width && icon.at(x + run, y) == colour) ++run;
      if (colour.a != 0) {
        char fill[8];
        std::snprintf(fill, sizeof fill, "#%02x%02x%02x", colour.r, colour.g, colour.b);
        svg << "  <rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << run
            << "\" height=\"1\" fill=\"" << fill << "\"/>\n";
      }
      x += run;
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdesktop SHOT.png OUTPUT_DIRECTORY\n");
    return 2;
  }
  Image shot;
  if (!readPng(argv[1], shot) || shot.width != SHOT_WIDTH || shot.height != SHOT_HEIGHT) {
    std::fprintf(stderr, "mkdesktop: %s is not a 320x200 shot\n", argv[1]);
    return 1;
  }
  int corners[2][2];
  if (!findTiles(shot, corners)) {
    std::fprintf(stderr, "mkdesktop: no two tiles of different colours in %s\n", argv[1]);
    return 1;
  }
  const std::string out = argv[2];
  const Image icon = iconOf(shot, corners);
  bool written = true;
  for (const int size : ICON_SIZES) {
    written = writePng(out + "/icon-" + std::to_string(size) + ".png",
                       scaled(icon, size / ICON, size / ICON)) &&
              written;
  }
  written = writePng(out + "/screenshot.png", scaled(shot, SCREENSHOT_X, SCREENSHOT_Y)) && written;
  std::ofstream svg(out + "/icon.svg");
  svg << svgOf(icon);
  svg.close();
  if (!written || !svg) {
    std::fprintf(stderr, "mkdesktop: cannot write into %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// Measures how well the block colours of a presented picture tell apart:
//   colourcheck PICTURE.png
// PICTURE is the well as a window presents it, filling the picture at 4:3 (no
// letterbox), with cells of colour n (1 ... 15) in row n - 1 of the well. For
// normal vision and for protan, deutan and tritan vision (the simulations of
// Machado, Oliveira and Fernandes 2009 at severity 1.0) it prints the least
// CIEDE2000 distance between the colours of levels 1 ... 5 (colours 1 ... 6)
// and between all 15, with the pair (a cell's colour is that of most of its
// inside, so a picture with marks is measured for its patterns only); and the least share of a
// cell's inside in which two colours' patterns of lightness differ (a pixel darker or lighter than
// the middle of its cell's lightness range).
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace {

constexpr int COLOURS = 15;
constexpr int LEVEL_COLOURS = 6;  // levels 1 ... 5 play with 2 ... 6 colours
constexpr int CELL = 8;           // a cell's side in frame pixels
constexpr int INSIDE_FROM = 1, INSIDE_PIXELS = 5;
// Two pixels of a cell differ in lightness when they lie this far apart (CIE L*).
constexpr double LIGHTNESS_STEP = 10;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::array<int, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

bool readPicture(const char* path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

using Matrix = std::array<std::array<double, 3>, 3>;
struct Vision {
  const char* name;
  Matrix matrix;  // on linear RGB
};
constexpr Vision VISIONS[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protan",
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deutan",
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritan",
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
};

struct Lab {
  double L, a, b;
};

double linear(int c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// sRGB (D65) through the vision's matrix to CIE L*a*b*.
Lab labOf(const std::array<int, 3>& rgb, const Matrix& m) {
  const double l[3] = {linear(rgb[0]), linear(rgb[1]), linear(rgb[2])};
  double s[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = std::fmin(1, std::fmax(0, m[i][0] * l[0] + m[i][1] * l[1] + m[i][2] * l[2]));
  }
  const double x = (0.4124564 * s[0] + 0.3575761 * s[1] + 0.1804375 * s[2]) / 0.95047;
  const double y = 0.2126729 * s[0] + 0.7151522 * s[1] + 0.0721750 * s[2];
  const double z = (0.0193339 * s[0] + 0.1191920 * s[1] + 0.9503041 * s[2]) / 1.08883;
  const auto f = [](double t) {
    return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// CIEDE2000 (Sharma, Wu and Dalal 2005).
double deltaE2000(const Lab& p, const Lab& q) {
  const double PI = 3.14159265358979323846, DEG = PI / 180;
  const double pow25 = std::pow(25.0, 7);
  const double cMean = (std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2;
  const double g = 0.5 * (1 - std::sqrt(std::pow(cMean, 7) / (std::pow(cMean, 7) + pow25)));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
  const auto hue = [&](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    const double h = std::atan2(b, a) / DEG;
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  double dh = 0;
  if (c1 * c2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  const double dL = q.L - p.L, dC = c2 - c1;
  const double dH = 2 * std::sqrt(c1 * c2) * std::sin(dh / 2 * DEG);
  const double lMean = (p.L + q.L) / 2, cm = (c1 + c2) / 2;
  double hMean = h1 + h2;
  if (c1 * c2 != 0) {
    if (std::fabs(h1 - h2) > 180) {
      hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
    } else {
      hMean = (h1 + h2) / 2;
    }
  }
  const double t = 1 - 0.17 * std::cos((hMean - 30) * DEG) + 0.24 * std::cos(2 * hMean * DEG) +
                   0.32 * std::cos((3 * hMean + 6) * DEG) - 0.20 * std::cos((4 * hMean - 63) * DEG);
  const double theta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
  const double rc = 2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + pow25));
  const double sl = 1 + 0.015 * std::pow(lMean - 50, 2) / std::sqrt(20 + std::pow(lMean - 50, 2));
  const double sc = 1 + 0.045 * cm, sh = 1 + 0.015 * cm * t;
  const double rt = -std::sin(2 * theta * DEG) * rc;
  return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                   rt * (dC / sc) * (dH / sh));
}

// The picture's pixels whose centres lie inside cell (row, 0), row by row.
std::vector<std::array<int, 3>> inside(const Picture& picture, int row) {
  std::vector<std::array<int, 3>> pixels;
  const double across = static_cast<double>(pc::VGA_WIDTH_PIXELS) / picture.width;
  const double down = static_cast<double>(pc::VGA_HEIGHT_PIXELS) / picture.height;
  for (int y = 0; y < picture.height; ++y) {
    const double fy = (y + 0.5) * down - row * CELL;
    if (fy < INSIDE_FROM || fy >= INSIDE_FROM + INSIDE_PIXELS) continue;
    for (int x = 0; x < picture.width; ++x) {
      const double fx = (x + 0.5) * across;
      if (fx < INSIDE_FROM || fx >= INSIDE_FROM + INSIDE_PIXELS) continue;
      pixels.push_back(picture.at(x, y));
    }
  }
  return pixels;
}

// The colour of most of a cell's inside: its own, without the blends at its
// edges (a picture with marks shows the marks' colour in some cells).
// Of colours as common, the first in the cell's rows.
std::array<int, 3> mostOf(const std::vector<std::array<int, 3>>& pixels) {
  std::map<std::array<int, 3>, std::size_t> counts;
  for (const auto& pixel : pixels) ++counts[pixel];
  std::array<int, 3> most = pixels.front();
  std::size_t mostCount = 0;
  for (const auto& pixel : pixels) {
    const std::size_t count = counts[pixel];
    if (count > mostCount) {
      most = pixel;
      mostCount = count;
    }
  }
  return most;
}

}  // namespace

int main(int argc, char** argv) {
  Picture picture;
  if (argc != 2 || !readPicture(argv[1], picture)) {
    std::fprintf(stderr, "usage: colourcheck PICTURE.png (a readable PNG)\n");
    return 2;
  }
  if (picture.width * 3 != picture.height * 4 || picture.width < pc::VGA_WIDTH_PIXELS) {
    std::fprintf(stderr, "colourcheck: the picture is not the frame at 4:3 of 320 x 240 or more\n");
    return 2;
  }
  std::vector<std::vector<std::array<int, 3>>> cells;
  std::array<std::array<int, 3>, COLOURS> colours{};
  for (int n = 1; n <= COLOURS; ++n) {
    cells.push_back(inside(picture, n - 1));
    colours[n - 1] = mostOf(cells.back());
  }
  for (const Vision& vision : VISIONS) {
    std::array<Lab, COLOURS> labs{};
    for (int n = 0; n < COLOURS; ++n) labs[n] = labOf(colours[n], vision.matrix);
    for (const int count : {LEVEL_COLOURS, COLOURS}) {
      double least = 1e9;
      int first = 0, second = 0;
      for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
          const double d = deltaE2000(labs[i], labs[j]);
          if (d < least) {
            least = d;
            first = i + 1;
            second = j + 1;
          }
        }
      }
      std::printf("%s %s %.1f %d %d\n", vision.name, count == COLOURS ? "all" : "levels", least,
                  first, second);
    }
  }
  // Each cell's pattern of lightness: which of its pixels lie in the darker
  // half of its range; a cell of one lightness has none.
  std::vector<std::vector<bool>> patterns;
  for (const auto& cell : cells) {
    std::vector<double> lightness;
    for (const auto& pixel : cell) lightness.push_back(labOf(pixel, VISIONS[0].matrix).L);
    double low = 1e9, high = -1e9;
    for (const double l : lightness) {
      low = std::fmin(low, l);
      high = std::fmax(high, l);
    }
    std::vector<bool> dark;
    for (const double l : lightness) {
      dark.push_back(high - low >= LIGHTNESS_STEP && l < (low + high) / 2);
    }
    patterns.push_back(dark);
  }
  double least = 1;
  int first = 0, second = 0;
  for (int i = 0; i < COLOURS; ++i) {
    for (int j = i + 1; j < COLOURS; ++j) {
      int differ = 0;
      for (std::size_t k = 0; k < patterns[i].size(); ++k)
        differ += patterns[i][k] != patterns[j][k];
      const double share = static_cast<double>(differ) / static_cast<double>(patterns[i].size());
      if (share < least) {
        least = share;
        first = i + 1;
        second = j + 1;
      }
    }
  }
  std::printf("pattern %.3f %d %d\n", least, first, second);
  return 0;
}

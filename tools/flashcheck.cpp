// Counts the flashes in a run of presented pictures, against the common
// photosensitivity rule (no more than three general flashes, and no more than
// three red flashes, in any one second over a large area):
//   flashcheck RATE_HZ PICTURE.png...
// The pictures are frames of one size, RATE_HZ a second. A flash is a pair of
// opposite changes of a pixel's relative luminance by 0.1 or more where the
// darker state is below 0.8; a red flash one in which the pixel is saturated
// red on one side (red / (red + green + blue) of 0.8 or more). For the second
// of pictures with the most, it prints the share of the picture in which a
// pixel flashes more than three times, the most flashes of a pixel, and the
// same for red flashes.
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double LUMINANCE_STEP = 0.1, DARK_BELOW = 0.8, RED_SHARE = 0.8;
constexpr int MOST_FLASHES = 3;

struct Frame {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool readFrame(const char* path, Frame& frame) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  frame.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr) != 0;
}

// The linear light of each 8-bit sRGB value, worked out once: a run has some
// hundred million pixels.
struct LinearLight {
  double of[256];
  LinearLight() {
    for (int c = 0; c < 256; ++c) {
      const double v = c / 255.0;
      of[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
  }
};

// One pixel's changes: the luminance of its last turn, the direction it has
// moved since (+1, -1, or 0 before the first change), and its changes in the
// last 64 pictures, general and red: bit k set for a change k pictures ago.
struct Pixel {
  double turn = 0;
  bool redAtTurn = false;
  int direction = 0;
  std::uint64_t changes = 0, redChanges = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: flashcheck RATE_HZ PICTURE.png...\n");
    return 2;
  }
  const int rate = std::atoi(argv[1]);
  if (rate < 1 || rate > 64) {
    std::fprintf(stderr, "flashcheck: bad rate '%s' (1 ... 64)\n", argv[1]);
    return 2;
  }
  const std::uint64_t second = rate == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << rate) - 1;
  const LinearLight linear;
  std::vector<Pixel> pixels;
  double worstShare = 0, worstRedShare = 0;
  int worstCount = 0, worstRedCount = 0, worstAt = 0, worstRedAt = 0;
  Frame frame;
  for (int n = 2; n < argc; ++n) {
    const int at = n - 2;
    if (!readFrame(argv[n], frame)) {
      std::fprintf(stderr, "flashcheck: cannot read %s\n", argv[n]);
      return 2;
    }
    const std::size_t count = static_cast<std::size_t>(frame.width) * frame.height;
    if (pixels.empty()) pixels.resize(count);
    if (pixels.size() != count) {
      std::fprintf(stderr, "flashcheck: %s is of another size\n", argv[n]);
      return 2;
    }
    std::size_t flashing = 0, redFlashing = 0;
    int most = 0, mostRed = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const int r = frame.rgb[i * 3], g = frame.rgb[i * 3 + 1], b = frame.rgb[i * 3 + 2];
      const double y = 0.2126 * linear.of[r] + 0.7152 * linear.of[g] + 0.0722 * linear.of[b];
      const bool red = r + g + b > 0 && r >= RED_SHARE * (r + g + b);
      Pixel& p = pixels[i];
      if (at == 0) {
        p.turn = y;
        p.redAtTurn = red;
        continue;
      }
      p.changes <<= 1;
      p.redChanges <<= 1;
      const int direction = y > p.turn ? 1 : -1;
      if (direction != p.direction && std::fabs(y - p.turn) >= LUMINANCE_STEP &&
          std::min(y, p.turn) < DARK_BELOW) {
        p.changes |= 1;
        if (red || p.redAtTurn) p.redChanges |= 1;
        p.direction = direction;
        p.turn = y;
        p.redAtTurn = red;
      } else if (direction == p.direction && (y - p.turn) * direction > 0) {
        // Further the same way: the turn moves with it.
        p.turn = y;
        p.redAtTurn = red;
      }
      // The changes of the last second; a flash is two of them, so more than
      // three is seven changes or more.
      const int changes = std::popcount(p.changes & second);
      const int redChanges = std::popcount(p.redChanges & second);
      most = std::max(most, changes / 2);
      mostRed = std::max(mostRed, redChanges / 2);
      flashing += changes > 2 * MOST_FLASHES;
      redFlashing += redChanges > 2 * MOST_FLASHES;
    }
    const double share = static_cast<double>(flashing) / static_cast<double>(count);
    const double redShare = static_cast<double>(redFlashing) / static_cast<double>(count);
    if (share > worstShare || (share == worstShare && most > worstCount)) {
      worstShare = share;
      worstCount = std::max(worstCount, most);
      worstAt = at;
    }
    worstCount = std::max(worstCount, most);
    if (redShare > worstRedShare) {
      worstRedShare = redShare;
      worstRedAt = at;
    }
    worstRedCount = std::max(worstRedCount, mostRed);
  }
  std::printf("general %.4f of the picture at picture %d, at most %d flashes a second\n",
              worstShare, worstAt, worstCount);
  std::printf("red %.4f of the picture at picture %d, at most %d flashes a second\n", worstRedShare,
              worstRedAt, worstRedCount);
  return 0;
}

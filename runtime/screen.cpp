// The 320x200 screen: palette, drawing, region fill and the picture loader.
#include "runtime/screen.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pc/screen_image.h"
#include "platform/platform.h"
#include "platform/result.h"
#include "runtime/datafile.h"
#include "runtime/errors.h"
#include "runtime/fileerrors.h"
#include "runtime/texts.h"

std::array<std::uint8_t, SCREEN_BYTES> Screen{};
std::uint32_t ScreenWrites = 0;
TextCursor textCursor;

namespace {

// The pixels of one glyph row: bit 7 is the leftmost pixel.
struct GlyphRows {
  std::uint8_t pixels[256][TEXT_CELL_PIXELS] = {};

  constexpr GlyphRows() {
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < TEXT_CELL_PIXELS; ++x)
        pixels[bits][x] = (bits & (0x80 >> x)) != 0 ? TEXT_COLOUR : TEXT_BACKGROUND;
  }
};
constexpr GlyphRows GLYPH_ROWS;

constexpr int TEXT_WINDOW_ROWS = 24;

std::uint8_t* pixelAt(int x, int y) {
  return &Screen[static_cast<std::size_t>(y * SCREEN_WIDTH + x)];
}

bool onScreen(int x, int y) {
  return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

std::uint8_t colourByte(std::int16_t colour) {
  return static_cast<std::uint8_t>(colour & 0xFF);
}

// One row of pixels from x1 to x2 (x1 <= x2), clipped.
void drawRun(int x1, int x2, int y, std::uint8_t colour) {
  if (y < 0 || y >= SCREEN_HEIGHT) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, SCREEN_WIDTH - 1);
  if (x1 > x2) return;
  ++ScreenWrites;
  std::memset(pixelAt(x1, y), colour, static_cast<std::size_t>(x2 - x1 + 1));
}

}  // namespace

void setGraphicsMode() {
  clearScreen();
}

void clearScreen() {
  ++ScreenWrites;
  Screen.fill(0);
  textCursor = TextCursor{};
}

// Bresenham: at step k along the longer axis the other axis has moved
// round(k * shorter / longer), halves rounding up, so 45-degree lines are
// exactly the diagonal. Only the steps inside the screen are walked; the
// error term of the first one is computed directly.
void drawLine(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::int16_t colour) {
  const std::uint8_t c = colourByte(colour);
  if (y1 == y2) {
    drawRun(std::min(x1, x2), std::max(x1, x2), y1, c);
    return;
  }
  const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
  // a: the longer axis, b: the other; limits are the screen's along each.
  const int a1 = steep ? y1 : x1, a2 = steep ? y2 : x2;
  const int b1 = steep ? x1 : y1, b2 = steep ? x2 : y2;
  const int aLimit = steep ? SCREEN_HEIGHT : SCREEN_WIDTH;
  const int bLimit = steep ? SCREEN_WIDTH : SCREEN_HEIGHT;
  const int aStep = a2 > a1 ? 1 : -1, bStep = b2 > b1 ? 1 : -1;
  const long long along = std::abs(a2 - a1), across = std::abs(b2 - b1);

  // Steps k with a1 + aStep * k on the screen.
  long long first = aStep > 0 ? -a1 : a1 - (aLimit - 1);
  long long last = aStep > 0 ? aLimit - 1 - a1 : a1;
  first = std::max(first, 0LL);
  last = std::min(last, along);
  if (first > last) return;

  const long long twiceAlong = 2 * along;
  long long moved = (2 * first * across + along) / twiceAlong;
  long long error = (2 * first * across + along) % twiceAlong;
  for (long long k = first; k <= last; ++k) {
    const int a = a1 + aStep * static_cast<int>(k);
    const int b = b1 + bStep * static_cast<int>(moved);
    const int x = steep ? b : a, y = steep ? a : b;
    if (b >= 0 && b < bLimit) {
      ++ScreenWrites;
      *pixelAt(x, y) = c;
    }
    error += 2 * across;
    if (error >= twiceAlong) {
      error -= twiceAlong;
      ++moved;
    }
  }
}

void drawBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             std::int16_t colour) {
  drawLine(x1, y2, x2, y2, colour);
  drawLine(x1, y1, x2, y1, colour);
  drawLine(x2, y1, x2, y2, colour);
  drawLine(x1, y1, x1, y2, colour);
}

void fillBox(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
             std::int16_t colour) {
  const std::uint8_t c = colourByte(colour);
  const int top = std::max<int>(std::min(y1, y2), 0);
  const int bottom = std::min<int>(std::max(y1, y2), SCREEN_HEIGHT - 1);
  for (int y = top; y <= bottom; ++y) drawRun(std::min(x1, x2), std::max(x1, x2), y, c);
}

// Corners off the screen are refused as putImage refuses them: the game never
// does it, and it keeps an image no larger than the screen.
Image captureImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  if (!onScreen(x1, y1) || !onScreen(x2, y2)) raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int width = std::abs(x2 - x1) + 1, height = std::abs(y2 - y1) + 1;
  Image image;
  image.widthBits = static_cast<std::int16_t>(width * 8);
  image.height = static_cast<std::int16_t>(height);
  image.pixels.resize(static_cast<std::size_t>(width * height));
  for (int row = 0; row < height; ++row)
    std::memcpy(&image.pixels[static_cast<std::size_t>(row * width)], pixelAt(left, top + row),
                static_cast<std::size_t>(width));
  return image;
}

void putImage(std::int16_t x, std::int16_t y, const Image& image, PutMode mode) {
  const int width = image.widthBits / 8, height = image.height;
  const bool fits = width >= 1 && height >= 1 && x >= 0 && y >= 0 && x + width <= SCREEN_WIDTH &&
                    y + height <= SCREEN_HEIGHT &&
                    image.pixels.size() >= static_cast<std::size_t>(width * height);
  if (!fits) raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  ++ScreenWrites;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* from = &image.pixels[static_cast<std::size_t>(row * width)];
    std::uint8_t* to = pixelAt(x, y + row);
    if (mode == PUT_COPY) {
      std::memcpy(to, from, static_cast<std::size_t>(width));
    } else {
      for (int i = 0; i < width; ++i) to[i] = static_cast<std::uint8_t>(to[i] ^ from[i]);
    }
  }
}

std::int16_t readPixel(std::int16_t x, std::int16_t y) {
  return onScreen(x, y) ? *pixelAt(x, y) : std::int16_t{-1};
}

namespace {

// A run of the region whose neighbours above and below are still to be explored.
struct Run {
  std::int16_t left, right, y;
};

// Which pixels the current fill has taken: marks equal to fillMark. A new
// mark per fill spares clearing the whole array each time. A pixel is taken
// when its run is found, so every pixel is visited once whatever its colour.
std::array<std::uint8_t, SCREEN_BYTES> taken{};
std::uint8_t fillMark = 0;
std::vector<Run> pendingRuns;

void startFill() {
  if (++fillMark == 0) {
    taken.fill(0);
    fillMark = 1;
  }
  pendingRuns.clear();
}

class RegionFill {
 public:
  RegionFill(std::uint8_t paint, std::uint8_t border) : paint_(paint), border_(border) {}

  // Takes the run through (x, y), paints it and queues it.
  void takeRun(int x, int y) {
    const int row = y * SCREEN_WIDTH;
    int left = x, right = x;
    while (left > 0 && open(row + left - 1)) --left;
    while (right < SCREEN_WIDTH - 1 && open(row + right + 1)) ++right;
    std::memset(&taken[static_cast<std::size_t>(row + left)], fillMark,
                static_cast<std::size_t>(right - left + 1));
    ++ScreenWrites;
    std::memset(&Screen[static_cast<std::size_t>(row + left)], paint_,
                static_cast<std::size_t>(right - left + 1));
    try {
      pendingRuns.push_back(Run{static_cast<std::int16_t>(left), static_cast<std::int16_t>(right),
                                static_cast<std::int16_t>(y)});
    } catch (const std::bad_alloc&) {
      raiseRuntimeError(OUT_OF_MEMORY);
    }
  }

  // Takes every run of row y that touches the columns left ... right.
  void takeRunsOfRow(int left, int right, int y) {
    if (y < 0 || y >= SCREEN_HEIGHT) return;
    const int row = y * SCREEN_WIDTH;
    for (int x = left; x <= right; ++x)
      if (open(row + x)) takeRun(x, y);
  }

  bool open(int index) const {
    const auto i = static_cast<std::size_t>(index);
    return taken[i] != fillMark && Screen[i] != border_;
  }

 private:
  std::uint8_t paint_;
  std::uint8_t border_;
};

}  // namespace

void paintRegion(std::int16_t x, std::int16_t y, std::int16_t paint, std::int16_t border) {
  if (!onScreen(x, y) || *pixelAt(x, y) == colourByte(border)) return;
  startFill();
  RegionFill fill(colourByte(paint), colourByte(border));
  fill.takeRun(x, y);
  // First in, first out: the fill spreads outwards row by row.
  for (std::size_t next = 0; next < pendingRuns.size(); ++next) {
    const Run run = pendingRuns[next];
    fill.takeRunsOfRow(run.left, run.right, run.y - 1);
    fill.takeRunsOfRow(run.left, run.right, run.y + 1);
  }
}

void paintRegion(std::int16_t x, std::int16_t y, std::int16_t paint) {
  paintRegion(x, y, paint, paint);
}

namespace {

// Reads up to count bytes, retrying interrupted and partial reads: the number
// of bytes read, fewer than count at the end of the file.
platform::Result<std::size_t> readFully(int fd, std::uint8_t* into, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(fd, into + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return platform::systemFailure(errno);
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace

void loadScreenImage(const Text& fileName) {
  FileInUse = fileName;
  const int fd = openDataFile(fileName);
  pc::ScreenImageHeader header{};
  const platform::Result<std::size_t> headerRead = readFully(fd, header.data(), header.size());
  platform::Result<std::size_t> dataRead = std::size_t{0};
  std::size_t length = 0;
  std::vector<std::uint8_t> data;
  if (headerRead && *headerRead == header.size()) {
    length = pc::screenImageLengthBytes(header);
    data.resize(length);
    dataRead = readFully(fd, data.data(), length);
  }
  close(fd);
  // The header's failure, else the data's, if any.
  const platform::Result<std::size_t>& lastRead = headerRead ? dataRead : headerRead;
  if (!lastRead) raiseRuntimeError(readErrorMessage(lastRead.failure().errorNumber));
  if (*headerRead < header.size() || *dataRead < length) raiseRuntimeError(BAD_FILE_MODE);
  ++ScreenWrites;
  std::copy_n(data.begin(), std::min<std::size_t>(length, SCREEN_BYTES), Screen.begin());
  FileInUse.clear();
}

void setTextCursor(std::int16_t row, std::int16_t column) {
  if (row < 1 || row > TEXT_ROWS || column < 1 || column > TEXT_COLUMNS)
    raiseRuntimeError(ILLEGAL_FUNCTION_CALL);
  textCursor = TextCursor{row, column};
}

void newLine() {
  textCursor.column = 1;
  if (textCursor.row < TEXT_WINDOW_ROWS) {
    ++textCursor.row;
    return;
  }
  // Text rows 2 ... 24 move up one row; row 25 stays as it is.
  constexpr std::size_t ROW_BYTES = TEXT_CELL_PIXELS * SCREEN_WIDTH;
  ++ScreenWrites;
  std::memmove(Screen.data(), Screen.data() + ROW_BYTES, (TEXT_WINDOW_ROWS - 1) * ROW_BYTES);
  std::memset(Screen.data() + (TEXT_WINDOW_ROWS - 1) * ROW_BYTES, TEXT_BACKGROUND, ROW_BYTES);
  textCursor.row = TEXT_WINDOW_ROWS;
}

void printCharacter(std::uint8_t code) {
  if (textCursor.column > TEXT_COLUMNS) newLine();
  const int left = TEXT_CELL_PIXELS * (textCursor.column - 1),
            top = TEXT_CELL_PIXELS * (textCursor.row - 1);
  ++ScreenWrites;
  for (int y = 0; y < TEXT_CELL_PIXELS; ++y)
    std::memcpy(pixelAt(left, top + y), GLYPH_ROWS.pixels[FONT_8X8[code][y]], TEXT_CELL_PIXELS);
  ++textCursor.column;
}

void invertTextCell(std::int16_t row, std::int16_t column, bool lowerHalf) {
  const int left = TEXT_CELL_PIXELS * (column - 1), top = TEXT_CELL_PIXELS * (row - 1);
  ++ScreenWrites;
  for (int y = lowerHalf ? top + TEXT_CELL_PIXELS / 2 : top; y < top + TEXT_CELL_PIXELS; ++y) {
    std::uint8_t* pixel = pixelAt(left, y);
    for (int x = 0; x < TEXT_CELL_PIXELS; ++x) pixel[x] ^= TEXT_COLOUR;
  }
}

void printItems(std::initializer_list<PrintItem> items, bool endOfLine) {
  for (const PrintItem& item : items) {
    const Text text = std::holds_alternative<Text>(item)
                          ? std::get<Text>(item)
                          : numberText(std::get<std::int16_t>(item)) + " ";
    if (text.empty()) continue;
    const auto cellsLeft = static_cast<std::size_t>(TEXT_COLUMNS + 1 - textCursor.column);
    if (text.size() > cellsLeft && textCursor.column != 1) newLine();
    for (char c : text) printCharacter(static_cast<std::uint8_t>(c));
  }
  if (endOfLine) newLine();
}

void holdDisplayFrame() {
  platform::host().holdFrame();
}

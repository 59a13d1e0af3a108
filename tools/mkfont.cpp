// mkfont <font.psf.gz> <out.cpp>: turns a gzip'd PSF console font (version 1
// or 2, with a Unicode table) into the 8x8 glyph table of code page 437, each
// code taking the glyph that the font maps to the code's Unicode character.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "pc/utf8.h"

namespace {

// One byte holds a row of eight pixels, so this is also the number of bytes in a glyph.
constexpr int GLYPH_SIZE = 8;
constexpr int CODES = 256;

// Our own drawings of the few code page 437 characters that the Debian console
// fonts lack; a font that has the character wins.
struct Supplement {
  char32_t character;
  // Rows run from the top, with the high bit leftmost: 0xE0 lights the three left pixels.
  std::uint8_t rows[GLYPH_SIZE];
};
constexpr Supplement SUPPLEMENTS[] = {
    {U'►', {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},
    {U'◄', {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},
    {U'₧', {0xE0, 0x94, 0xEE, 0x84, 0x85, 0x82, 0x00, 0x00}},
    {U'⌐', {0x00, 0x00, 0x00, 0xFE, 0xC0, 0xC0, 0x00, 0x00}},
    {U'∞', {0x00, 0x00, 0x6C, 0x92, 0x92, 0x6C, 0x00, 0x00}},
    {U'∩', {0x00, 0x3C, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00}},
    {U'≡', {0x00, 0x7E, 0x00, 0x7E, 0x00, 0x7E, 0x00, 0x00}},
};

// Codes whose cell is blank on the PC whatever the font holds.
bool blankCode(int code) {
  // fontTable asks this before glyphFor, so a font without a glyph for these two codes is still
  // accepted.
  return code == 0 || code == 255;
}

std::vector<std::uint8_t> readGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  int got;
  // gzread gives 0 at the end of the data and a negative number on an error, so the loop ends on
  // both and the sign tells them apart afterwards.
  while ((got = gzread(file, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  // The result is kept until the file is closed, so the handle is released before the throw too.
  const bool failed = got < 0;
  gzclose(file);
  if (failed) throw std::runtime_error("cannot decompress " + path);
  return bytes;
}

struct Font {
  std::vector<std::uint8_t> glyphs;  // glyphCount glyphs of GLYPH_SIZE rows each
  std::size_t glyphCount = 0;
  std::map<char32_t, std::size_t> glyphOf;  // the first glyph mapped to each character
};

// Does no bounds check: the caller must have made sure of four bytes from at.
std::uint32_t little32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// end is the offset just past the last byte about to be read, so a file of exactly that size
// passes.
void need(const std::vector<std::uint8_t>& bytes, std::size_t end) {
  if (bytes.size() < end) throw std::runtime_error("the font file is truncated");
}

// PSF1: 16-bit code points per glyph, FFFE starts a sequence, FFFF ends the glyph.
Font readPsf1(const std::vector<std::uint8_t>& bytes) {
  need(bytes, 4);
  const std::uint8_t mode = bytes[2];
  if (bytes[3] != GLYPH_SIZE) throw std::runtime_error("the font is not 8x8");
  if ((mode & 0x02) == 0) throw std::runtime_error("the font has no Unicode table");
  Font font;
  font.glyphCount = (mode & 0x01) != 0 ? 512 : 256;
  // The Unicode table follows the glyphs directly: with 256 glyphs it starts at 4 + 256 * 8 =
  // 2052.
  std::size_t at = 4 + font.glyphCount * GLYPH_SIZE;
  need(bytes, at);
  font.glyphs.assign(bytes.begin() + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      // Checked for every unit, so a table that lacks its last FFFF ends in an error instead of a
      // read past the bytes.
      need(bytes, at + 2);
      const char32_t unit = bytes[at] | static_cast<char32_t>(bytes[at + 1]) << 8;
      at += 2;
      if (unit == 0xFFFF) break;
      // Set before the test below, so neither the marker nor the units after it enter the map: a
      // sequence stands for several characters together, and glyphOf is keyed by one.
      if (unit == 0xFFFE) inSequence = true;
      // emplace leaves an existing entry alone, which keeps the first glyph when several claim a
      // character.
      if (!inSequence) font.glyphOf.emplace(unit, glyph);
    }
  }
  return font;
}

// PSF2: UTF-8 per glyph, FE starts a sequence, FF ends the glyph.
Font readPsf2(const std::vector<std::uint8_t>& bytes) {
  need(bytes, 32);
  const std::uint32_t headerSize = little32(bytes, 8);
  const std::uint32_t flags = little32(bytes, 12);
  const std::uint32_t length = little32(bytes, 16);
  const std::uint32_t charSize = little32(bytes, 20);
  const std::uint32_t height = little32(bytes, 24);
  const std::uint32_t width = little32(bytes, 28);
  if (width != GLYPH_SIZE || height != GLYPH_SIZE || charSize != GLYPH_SIZE)
    throw std::runtime_error("the font is not 8x8");
  if ((flags & 0x01) == 0) throw std::runtime_error("the font has no Unicode table");
  Font font;
  font.glyphCount = length;
  // The glyphs start at the header's own stated size, not at 32. The product is taken in size_t
  // because a 32-bit one could wrap for a large length and slip past the check below.
  std::size_t at = headerSize + std::size_t{length} * GLYPH_SIZE;
  need(bytes, at);
  font.glyphs.assign(bytes.begin() + headerSize, bytes.begin() + static_cast<std::ptrdiff_t>(at));
  // A view of the whole file, so that at is the same offset in text and in bytes.
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      need(bytes, at + 1);
      // FF and FE never occur in UTF-8, so they can be tested before decoding without mistaking
      // part of a character for a marker.
      if (bytes[at] == 0xFF) {
        ++at;
        break;
      }
      if (bytes[at] == 0xFE) {
        inSequence = true;
        ++at;
        continue;
      }
      // The call has to move at past the character, as nothing else on this path does.
      const auto character = pc::decodeUtf8Character(text, at);
      if (!character) throw std::runtime_error("the font's Unicode table is not UTF-8");
      if (!inSequence) font.glyphOf.emplace(*character, glyph);
    }
  }
  return font;
}

// Tells the formats apart by their leading magic bytes; the size tests come first, so an empty or
// very short file reaches the throw.
Font readFont(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() >= 2 && bytes[0] == 0x36 && bytes[1] == 0x04) return readPsf1(bytes);
  if (bytes.size() >= 4 && bytes[0] == 0x72 && bytes[1] == 0xB5 && bytes[2] == 0x4A &&
      bytes[3] == 0x86)
    return readPsf2(bytes);
  throw std::runtime_error("not a PSF font");
}

// Looks in the font first, then in SUPPLEMENTS, and throws if neither has the character. The
// pointer leads into one of the two, so it must not outlive the font.
const std::uint8_t* glyphFor(const Font& font, int code) {
  const char32_t character = pc::CP437_CHARACTERS[static_cast<std::size_t>(code)];
  const auto found = font.glyphOf.find(character);
  // The map holds glyph numbers, not offsets: glyph 65 starts at byte 520.
  if (found != font.glyphOf.end()) return &font.glyphs[found->second * GLYPH_SIZE];
  for (const Supplement& s : SUPPLEMENTS)
    if (s.character == character) return s.rows;
  char message[64];
  std::snprintf(message, sizeof message, "code %d (U+%04X) has no glyph in the font", code,
                static_cast<unsigned>(character));
  throw std::runtime_error(message);
}

std::string fontTable(const Font& font) {
  std::ostringstream out;
  out << "// Generated by mkfont from a console font: the 8x8 glyphs of code page 437.\n"
         "#include \"platform/font.h\"\n\n"
         "const std::uint8_t platform::FONT_8X8[256][8] = {\n";
  // The longest line takes 62 characters and the terminating null, so it fits.
  char row[96];
  for (int code = 0; code < CODES; ++code) {
    // Zeroed for each code, so a blank code is written as eight empty rows and the table keeps its
    // 256 entries in order.
    std::uint8_t glyph[GLYPH_SIZE] = {};
    if (!blankCode(code)) {
      std::copy_n(glyphFor(font, code), GLYPH_SIZE, glyph);
    }
    std::snprintf(row, sizeof row,
                  "    {0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x},  // %d\n",
                  glyph[0], glyph[1], glyph[2], glyph[3], glyph[4], glyph[5], glyph[6], glyph[7],
                  code);
    out << row;
  }
  out << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkfont <font.psf.gz> <out.cpp>\n");
    return 2;
  }
  try {
    // The table is complete before the output is opened, so a bad font never leads to a
    // half-written file.
    const std::string table = fontTable(readFont(readGzip(argv[1])));
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << table;
    out.close();
    // Tested after close, which flushes, so one test covers a failed open, write or flush.
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkfont: %s: %s\n", argv[1], e.what());
    // Any failure removes the output, even one that came before it was opened, so a table from an
    // earlier run does not remain as if it were current.
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

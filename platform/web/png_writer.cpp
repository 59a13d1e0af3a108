// Screenshots in the browser build, where there is no libpng: the same RGB
// picture in a PNG whose image data is stored, not compressed.
#include "platform/png_writer.h"

#include <array>
#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

// A stored block gives its length in 16 bits, so longer data is split.
constexpr std::size_t STORED_BLOCK_LIMIT = 65535;

// The inversions on entry and return let an earlier result be passed as crc to go on with more
// bytes; 0 starts afresh.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc) {
  static const std::array<std::uint32_t, 256> TABLE = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < count; ++i) crc = TABLE[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

// High byte first, as PNG wants its integers and zlib its checksum.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(word >> shift));
}

void putChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
  // The length counts the data alone, while the CRC below also covers the four letters of the
  // type.
  putWord(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putWord(out, crc32(out.data() + start, out.size() - start, 0));
}

// A zlib stream of stored blocks.
std::vector<std::uint8_t> storedStream(const std::vector<std::uint8_t>& raw) {
  // Deflate with a 32 KB window; the two bytes read as one number must be a multiple of 31.
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  // The test for at == 0 gives empty input one final block of length 0. 70000 bytes make blocks of
  // 65535 and 4465, the second marked last.
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t count = std::min(STORED_BLOCK_LIMIT, raw.size() - at);
    const bool last = at + count == raw.size();
    out.push_back(last ? 1 : 0);
    const auto length = static_cast<std::uint16_t>(count);
    // The length and its complement go low byte first, unlike the words of putWord().
    for (std::uint16_t half : {length, static_cast<std::uint16_t>(~length)}) {
      out.push_back(static_cast<std::uint8_t>(half & 0xFFu));
      out.push_back(static_cast<std::uint8_t>(half >> 8));
    }
    for (std::size_t i = at; i < at + count; ++i) {
      // Adler-32 runs over the raw bytes across all blocks, without the block headers.
      a = (a + raw[i]) % 65521;
      b = (b + a) % 65521;
    }
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + count));
    at += count;
    if (last) break;
  }
  putWord(out, b << 16 | a);
  return out;
}

}  // namespace

// image.rgb must hold at least width * height * 3 bytes, rows packed without padding. The whole
// file is built in memory before the path is opened.
Result<void> writePng(const std::string& path, const RgbImage& image, const PngOptions& options) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
  std::vector<std::uint8_t> raw;
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), image.rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
               image.rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
  }
  std::vector<std::uint8_t> header;
  putWord(header, static_cast<std::uint32_t>(image.width));
  putWord(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(file, "IHDR", header);
  // pHYs has to come before IDAT.
  if (options.pixelsPerUnitX != 0 && options.pixelsPerUnitY != 0) {
    std::vector<std::uint8_t> aspect;
    putWord(aspect, options.pixelsPerUnitX);
    putWord(aspect, options.pixelsPerUnitY);
    aspect.push_back(0);  // the unit is unknown: only the shape counts
    putChunk(file, "pHYs", aspect);
  }
  putChunk(file, "IDAT", storedStream(raw));
  putChunk(file, "IEND", {});

  // With "x" the open fails if the file exists, so nothing is overwritten.
  std::FILE* out = std::fopen(path.c_str(), options.newFileOnly ? "wbx" : "wb");
  if (out == nullptr) return systemFailure(errno);
  Result<void> written;
  if (std::fwrite(file.data(), 1, file.size(), out) != file.size()) written = systemFailure(errno);
  // Closing flushes buffered bytes and can fail after a good fwrite; an earlier error is kept.
  if (std::fclose(out) != 0 && written) written = systemFailure(errno);
  // Under newFileOnly this call created the file, so removing the partial one loses nothing older.
  if (!written && options.newFileOnly) std::remove(path.c_str());
  return written;
}

}  // namespace platform

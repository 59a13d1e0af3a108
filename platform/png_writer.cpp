/*
 * Reads and writes PNG files through libpng, turning its errors into Result failures. writePng
 * lays out row pointers, opens the file and hands both to encode, which drives libpng's
 * step-by-step write calls under setjmp; onPngError jumps back there with the reason. readPng uses
 * the simplified png_image calls, which report failure by return value and need no jump.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>

namespace platform {

namespace {

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWrite() { png_destroy_write_struct(&png, &info); }
};

// libpng's reason, and the errno of the write that failed, if one did: its
// own reason ("Write Error") says nothing of why.
struct PngError {
  std::string message;
  int errorNumber = 0;
};

void onPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  error->message = message;
  error->errorNumber = errno;
  // libpng requires that an error handler does not return, so control goes back to the setjmp in
  // encode.
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Encodes the rows into the open file; a failure gives libpng's reason.
Result<void> encode(std::FILE* file, const RgbImage& image, png_bytep* rows,
                    const PngOptions& options) {
  PngError error;
  PngWrite write;
  write.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
  if (write.png != nullptr) write.info = png_create_info_struct(write.png);
  // One check serves both creations: info stays null when png is null.
  if (write.info == nullptr) return failureOf("out of memory");
  // Cleared so that a number found in onPngError comes from this encoding and not from an earlier
  // call.
  errno = 0;
  if (setjmp(png_jmpbuf(write.png)) == 0) {
    png_init_io(write.png, file);
    png_set_IHDR(write.png, write.info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (options.pixelsPerUnitX != 0 && options.pixelsPerUnitY != 0) {
      png_set_pHYs(write.png, write.info, options.pixelsPerUnitX, options.pixelsPerUnitY,
                   PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(write.png, write.info);
    png_write_image(write.png, rows);
    png_write_end(write.png, nullptr);
  }
  if (error.errorNumber != 0) return systemFailure(error.errorNumber);
  if (!error.message.empty()) return failureOf(error.message);
  return {};
}

}  // namespace

Result<RgbaImage> readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return failureOf(png.message);
  // PNG_IMAGE_SIZE depends on the format, so the format is set before the buffer is sized.
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return failureOf(png.message);
  }
  return image;
}

Result<void> writePng(const std::string& path, const RgbImage& image, const PngOptions& options) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] =
        const_cast<png_bytep>(image.rgb.data()) + y * static_cast<std::size_t>(image.width) * 3;
  }
  // With x the open fails on an existing file, so the removal below can only hit a file created
  // here.
  std::FILE* file = std::fopen(path.c_str(), options.newFileOnly ? "wbx" : "wb");
  if (file == nullptr) return systemFailure(errno);
  Result<void> written = encode(file, image, rows.data(), options);
  // fclose writes out what is still buffered, so it can fail after a good encoding; an earlier
  // failure keeps its own reason.
  if (std::fclose(file) != 0 && written) written = systemFailure(errno);
  // A new file that did not come out whole is not left behind.
  if (!written && options.newFileOnly) std::remove(path.c_str());
  return written;
}

}  // namespace platform

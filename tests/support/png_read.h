// Reads PNG files back for the tests of the shots and screenshots.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Reads a PNG back as 8-bit RGB rows.
inline std::vector<std::uint8_t> readPng(const std::string& file, png_uint_32& width,
                                         png_uint_32& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  width = image.width;
  height = image.height;
  return rgb;
}

// The pixels per unit across and down of a PNG's pHYs chunk; {0, 0} without one.
inline std::pair<png_uint_32, png_uint_32> readPixelAspect(const std::string& file) {
  std::pair<png_uint_32, png_uint_32> aspect{0, 0};
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return aspect;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, in);
    png_read_info(png, info);
    int unit = 0;
    png_get_pHYs(png, info, &aspect.first, &aspect.second, &unit);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return aspect;
}

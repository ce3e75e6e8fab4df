// Reads a frame the program wrote as a PNG file into its pixels, row after row (empty when the file cannot
// be read), for the app tests that look at frames.
#pragma once

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace app_test {

inline std::vector<png_byte> ReadPng(const std::filesystem::path& file, png_uint_32 format = PNG_FORMAT_RGBA) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return {};
  image.format = format;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) pixels.clear();
  png_image_free(&image);
  return pixels;
}

}  // namespace app_test

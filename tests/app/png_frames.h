// Reads a frame the program wrote as a PNG file into its pixels, row after row (empty when the file cannot
// be read), for the app tests that look at frames.
#pragma once

#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace app_test {

inline std::vector<png_byte> ReadPng(const std::filesystem::path& file,
                                     png_uint_32 format = PNG_FORMAT_RGBA) {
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

// A run of screen columns, its first and last.
struct ColumnRun {
  int left, right;
};

// The runs of the columns from x0 to x1 (not included) where ink(x) holds, apart by at least two columns
// where it does not: the letters of a line of text, say.
template <class Ink>
std::vector<ColumnRun> ColumnRuns(int x0, int x1, Ink ink) {
  std::vector<ColumnRun> runs;
  int gap = 2;
  for (int x = x0; x < x1; ++x) {
    if (ink(x)) {
      if (gap >= 2) runs.push_back({x, x});
      runs.back().right = x;
      gap = 0;
    } else {
      ++gap;
    }
  }
  return runs;
}

}  // namespace app_test

// The seed files that the seed programs write for the fuzz targets: one mode byte (0 text data, 1 binary
// data), then a file made by the writers.
#pragma once

#include <cstdio>
#include <string>

namespace tools {

// DIR/name; false when it cannot be written whole.
inline bool WriteSeed(const std::string& dir, const char* name, char mode, const std::string& file) {
  const std::string path = dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fputc(mode, f);
  std::fwrite(file.data(), 1, file.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace tools

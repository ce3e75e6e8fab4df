// The screenshot backend: each frame shown becomes one PNG file (libpng), numbered from 0.
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/vi/vi_backend.h"

namespace vihost {

namespace {

class PngBackend : public Backend {
 public:
  explicit PngBackend(const std::string& dir) : dir_(dir) {}
  const char* Name() const override { return "png"; }

  void Present(const uint8_t* rgb, uint32_t width, uint32_t height, bool) override {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", next_++);
    // Written under a temporary name and renamed when whole, so that a program ending while a
    // frame is being written never leaves a truncated PNG behind.
    const std::string path = dir_ + name;
    const std::string part = path + ".part";
    FILE* f = std::fopen(part.c_str(), "wb");
    if (f == nullptr) {
      // Said once: a directory that stops taking frames would otherwise fill the console with lines.
      if (!warned_) std::fprintf(stderr, "VI: cannot write %s: %s\n", part.c_str(), std::strerror(errno));
      warned_ = true;
      return;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      std::remove(part.c_str());
      return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0 || std::rename(part.c_str(), path.c_str()) != 0) std::remove(part.c_str());
  }

 private:
  std::string dir_;
  uint32_t next_ = 0;
  bool warned_ = false;
};

}  // namespace

std::unique_ptr<Backend> CreatePngBackend(const std::string& dir, std::string* error) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 && mkdir(dir.c_str(), 0755) != 0) {
    if (error != nullptr) *error = "cannot make " + dir + ": " + std::strerror(errno);
    return nullptr;
  }
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error != nullptr) *error = dir + " is not a directory";
    return nullptr;
  }
  if (access(dir.c_str(), W_OK | X_OK) != 0) {
    if (error != nullptr) *error = "cannot write in " + dir + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Backend>(new PngBackend(dir));
}

}  // namespace vihost

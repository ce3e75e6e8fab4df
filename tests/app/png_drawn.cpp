// png_drawn FILE MIN [coloured]: succeeds when at least MIN pixels of the PNG differ from its top-left
// pixel (the background), and prints the count. With "coloured" only pixels that are neither dark nor
// grey count: a channel above 96 and channels at least 48 apart.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s FILE MIN [coloured]\n", argv[0]);
    return 2;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::fprintf(stderr, "png_drawn: cannot read %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (pixels.empty() || png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "png_drawn: cannot decode %s: %s\n", argv[1], image.message);
    png_image_free(&image);
    return 1;
  }
  const bool coloured = argc == 4 && std::strcmp(argv[3], "coloured") == 0;
  size_t drawn = 0;
  for (size_t i = 4; i + 4 <= pixels.size(); i += 4) {
    if (std::memcmp(&pixels[i], &pixels[0], 3) == 0) continue;
    if (coloured) {
      const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
      const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
      if (hi <= 96 || hi - lo < 48) continue;
    }
    ++drawn;
  }
  std::printf("%zu pixels drawn\n", drawn);
  return drawn >= std::strtoull(argv[2], nullptr, 10) ? 0 : 1;
}

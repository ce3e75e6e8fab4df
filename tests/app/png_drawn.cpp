// png_drawn FILE MIN: succeeds when at least MIN pixels of the PNG differ from its top-left pixel (the
// background), and prints the count.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE MIN\n", argv[0]);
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
  size_t drawn = 0;
  for (size_t i = 4; i + 4 <= pixels.size(); i += 4)
    if (std::memcmp(&pixels[i], &pixels[0], 3) != 0) ++drawn;
  std::printf("%zu pixels drawn\n", drawn);
  return drawn >= std::strtoull(argv[2], nullptr, 10) ? 0 : 1;
}

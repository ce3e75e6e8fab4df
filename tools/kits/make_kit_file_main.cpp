// make_kit_file: writes a minimal movie or video file (the demo disc's menus and logo video).
//   make_kit_file movie OUT [--compressed] [--rate FPS] [--frames N] [--size W H] [--background RRGGBB]
//                           [--text VARIABLE TEXT]
//   make_kit_file video OUT [--size W H] [--frames N] [--rate NUM DEN] [--sound RATE CHANNELS SAMPLES]
// Sizes are pixels; a video's sound is SAMPLES sample frames each frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/kits/kitwriter.h"

namespace {

uint32_t Number(const char* s) { return uint32_t(std::strtoul(s, nullptr, 0)); }

int Usage() {
  std::fprintf(stderr,
               "usage: make_kit_file movie OUT [--compressed] [--rate FPS] [--frames N] [--size W H] "
               "[--background RRGGBB] [--text VARIABLE TEXT]\n"
               "       make_kit_file video OUT [--size W H] [--frames N] [--rate NUM DEN] "
               "[--sound RATE CHANNELS SAMPLES]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string kind = argv[1];
  std::vector<uint8_t> bytes;
  if (kind == "movie") {
    kitwriter::MovieDesc desc;
    for (int i = 3; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--compressed") {
        desc.compressed = true;
      } else if (a == "--rate" && i + 1 < argc) {
        desc.frameRate88 = uint16_t(std::strtod(argv[++i], nullptr) * 256.0 + 0.5);
      } else if (a == "--frames" && i + 1 < argc) {
        desc.frameCount = uint16_t(Number(argv[++i]));
        desc.showFrames = desc.frameCount;
      } else if (a == "--size" && i + 2 < argc) {
        desc.widthTwips = Number(argv[++i]) * 20;
        desc.heightTwips = Number(argv[++i]) * 20;
      } else if (a == "--background" && i + 1 < argc) {
        const uint32_t rgb = uint32_t(std::strtoul(argv[++i], nullptr, 16));
        desc.hasBackground = true;
        desc.red = uint8_t(rgb >> 16), desc.green = uint8_t(rgb >> 8), desc.blue = uint8_t(rgb);
      } else if (a == "--text" && i + 2 < argc) {
        // A text field over the top of the stage, shown through the variable.
        kitwriter::MovieText text;
        text.id = uint16_t(10 + desc.texts.size());
        text.depth = uint16_t(10 + desc.texts.size());
        text.right = int32_t(desc.widthTwips);
        text.variable = argv[++i];
        text.text = argv[++i];
        desc.texts.push_back(text);
      } else {
        return Usage();
      }
    }
    bytes = kitwriter::WriteMovie(desc);
  } else if (kind == "video") {
    kitwriter::VideoDesc desc;
    for (int i = 3; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "--size" && i + 2 < argc) {
        desc.width = Number(argv[++i]);
        desc.height = Number(argv[++i]);
      } else if (a == "--frames" && i + 1 < argc) {
        desc.frames = Number(argv[++i]);
      } else if (a == "--rate" && i + 2 < argc) {
        desc.rateNumerator = Number(argv[++i]);
        desc.rateDenominator = Number(argv[++i]);
      } else if (a == "--sound" && i + 3 < argc) {
        desc.sampleRate = Number(argv[++i]);
        desc.channels = Number(argv[++i]);
        desc.samplesPerFrame = Number(argv[++i]);
      } else {
        return Usage();
      }
    }
    bytes = kitwriter::WriteVideo(desc);
  } else {
    return Usage();
  }
  if (bytes.empty()) {
    std::fprintf(stderr, "make_kit_file: nothing written\n");
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_kit_file: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// soundpack DIR [ATOMIC|PACKAGE]: writes the demo's sound data into DIR (package mode by default).
#include <cstdio>
#include <string>

#include "tools/sound/soundwriter.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: soundpack DIR [ATOMIC|PACKAGE]\n");
    return 2;
  }
  if (!soundtool::WriteDemoSet(argv[1], argc > 2 ? argv[2] : "PACKAGE")) {
    std::fprintf(stderr, "soundpack: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}

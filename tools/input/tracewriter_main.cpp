// inputtrace: writes a small demonstration trace: a remote on channel 0 that connects, presses A, swings
// along x and goes away. Usage: inputtrace OUTPUT
#include <cstdio>

#include "tools/input/tracewriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  tools::InputTraceWriter w;
  w.Comment("frame channel buttons ax ay az px py");
  w.Record(0, 0, 0, 0.0f, 0.0f, 1.0f, true, 0.0f, 0.0f);
  w.Record(60, 0, 0x0800, 0.0f, 0.0f, 1.0f, true, 0.0f, 0.0f);
  w.Record(70, 0, 0, 0.0f, 0.0f, 1.0f, true, 0.0f, 0.0f);
  const float swing[] = {-1.5f, -0.5f, 0.5f, 1.5f};
  for (int i = 0; i < 4; ++i) w.Record(120 + i, 0, 0, swing[i], 0.0f, 1.0f);
  w.Record(124, 0, 0, 0.0f, 0.0f, 1.0f);
  w.Off(180, 0);
  if (!w.Save(argv[1])) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}

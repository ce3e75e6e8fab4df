// action_seeds DIR: writes the seed corpora of the action and action-kit fuzz targets (DIR/action and
// DIR/action_kit): each seed is one byte (0 text data, 1 binary data) and a file made by the writers.
#include <cstdio>
#include <string>

#include "tools/animwriter.h"
#include "tools/seedwriter.h"

using tools::WriteSeed;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: action_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  tools::ActionItemDesc idle;
  idle.lists[0] = 0x100;
  idle.transitions = {{1, 2, 0x10, 0x09}, {3, 3, 0x01, 0x49}};
  tools::ActionItemDesc move;
  move.lists[0] = 0x101;
  move.lists[1] = 0x102;
  move.shape = 0x400;
  move.repetitions = 2;
  move.playFlags = 0x16;
  move.flags = 0x8000;
  bool ok = true;
  for (const bool binary : {false, true}) {
    const char mode = binary ? 1 : 0;
    const tools::ActionDesc two{.items = {idle, move}, .loop = 0, .binary = binary};
    const tools::ActionDesc ends{.items = {move}, .loop = 255, .binary = binary};
    ok = ok && WriteSeed(dir + "/action", binary ? "binary_two_items" : "text_two_items", mode,
                         tools::EncodeAction(two));
    ok = ok &&
         WriteSeed(dir + "/action", binary ? "binary_ends" : "text_ends", mode, tools::EncodeAction(ends));
    ok = ok && WriteSeed(dir + "/action_kit", binary ? "binary_three" : "text_three", mode,
                         tools::EncodeActionKit({0x200, 0, 0x201}, binary));
  }
  ok = ok && WriteSeed(dir + "/action", "empty", 0, "");
  ok = ok && WriteSeed(dir + "/action_kit", "empty", 0, "");
  if (!ok) std::fprintf(stderr, "action_seeds: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}

// bigwriter: makes an archive from files on the host.
//   bigwriter OUT.bf [--version N] [--universe KEY] [--tables N] KEY=PATH ...
// Keys are hexadecimal. Each KEY=PATH adds the file's bytes under the key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/bigwriter.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.bf [--version N] [--universe KEY] [--tables N] KEY=PATH ...\n",
                 argv[0]);
    return 2;
  }
  uint32_t version = 42;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--version") == 0)
      version = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
  tools::BigWriter writer(version);
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version") {
      ++i;
    } else if (arg == "--universe" && i + 1 < argc) {
      writer.SetUniverseKey(static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 16)));
    } else if (arg == "--tables" && i + 1 < argc) {
      writer.SetEntriesPerTable(static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10)));
    } else {
      size_t eq = arg.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "bigwriter: expected KEY=PATH, got %s\n", arg.c_str());
        return 2;
      }
      std::ifstream in(arg.substr(eq + 1), std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "bigwriter: cannot read %s\n", arg.substr(eq + 1).c_str());
        return 1;
      }
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      writer.AddFile(static_cast<uint32_t>(std::strtoul(arg.substr(0, eq).c_str(), nullptr, 16)), data);
    }
  }
  if (!tools::WriteWholeFile(argv[1], writer.Build())) {
    std::fprintf(stderr, "bigwriter: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

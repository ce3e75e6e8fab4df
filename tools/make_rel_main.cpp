// make_rel SHARED-OBJECT OUT [--version N] [--id N] [--name NAME]: packs a shared object into a
// relocatable-module file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/bigwriter.h"
#include "tools/relpacker.h"

// Returns 2 for a bad command line, 1 when a file can't be read or written, and 0 on success.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SHARED-OBJECT OUT [--version N] [--id N] [--name NAME]\n", argv[0]);
    return 2;
  }
  tools::ModuleOptions options;
  // Arguments are taken in pairs of name and value, so argv[i + 1] stays below argc; a lone last
  // argument is left unread.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--version") == 0) {
      // Base 0 lets the prefix choose the number system: 16, 0x10 and 020 all give 16.
      options.version = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 0));
    } else if (std::strcmp(argv[i], "--id") == 0) {
      options.id = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 0));
    } else if (std::strcmp(argv[i], "--name") == 0) {
      options.name = argv[i + 1];
    } else {
      std::fprintf(stderr, "make_rel: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_rel: cannot read %s\n", argv[1]);
    return 1;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::string so((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!tools::WriteWholeFile(argv[2], tools::PackModule(so, options))) {
    std::fprintf(stderr, "make_rel: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

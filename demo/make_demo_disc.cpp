// make_demo_disc DISC-DIR: writes the demo disc into a directory: the archive "KV_bin_wii.bf", with the
// extended header that carries the archive id and the universe key that the frame loop opens.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/bigwriter.h"

namespace {

constexpr uint32_t kDemoArchiveId = 20261221;
constexpr uint32_t kDemoUniverseKey = 0x3D000001;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DISC-DIR\n", argv[0]);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  tools::BigWriter writer(43);
  writer.SetArchiveId(kDemoArchiveId);
  writer.SetUniverseKey(kDemoUniverseKey);
  const std::string path = (std::filesystem::path(argv[1]) / "KV_bin_wii.bf").string();
  if (!tools::WriteWholeFile(path, writer.Build())) {
    std::fprintf(stderr, "make_demo_disc: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

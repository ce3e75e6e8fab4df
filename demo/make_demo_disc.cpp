// make_demo_disc DISC-DIR: writes the demo disc into a directory: the archive "KV_bin_wii.bf", with the
// extended header that carries the archive id and the universe key that the frame loop opens, and the
// compiled-script module "AI2C_g.rel" that the build packed.
#include <cstdio>
#include <filesystem>
#include <string>

#include "demo/scripts/DemoKeys.h"
#include "tools/bigwriter.h"

namespace {

constexpr uint32_t kDemoArchiveId = 20261221;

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
  writer.SetUniverseKey(demo::kUniverseKey);
  const std::string path = (std::filesystem::path(argv[1]) / "KV_bin_wii.bf").string();
  if (!tools::WriteWholeFile(path, writer.Build())) {
    std::fprintf(stderr, "make_demo_disc: cannot write %s\n", path.c_str());
    return 1;
  }
  const std::filesystem::path module = std::filesystem::path(argv[1]) / "AI2C_g.rel";
  std::filesystem::copy_file(TAVELIN_DEMO_MODULE, module, std::filesystem::copy_options::overwrite_existing,
                             ec);
  if (ec) {
    std::fprintf(stderr, "make_demo_disc: cannot copy the module to %s\n", module.string().c_str());
    return 1;
  }
  return 0;
}

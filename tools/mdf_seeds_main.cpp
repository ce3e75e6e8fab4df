// mdf_seeds DIR: writes the seed corpus of the modifier chain fuzz target under DIR/modifier_chain/: a
// chain of each kind whose payload the engine reads, in its payload versions, and one chain of them all.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mdfwriter.h"

namespace {

bool Write(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/modifier_chain/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mdf_seeds DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, tools::MdfRecord>> seeds;

  tools::MdfPendulaDesc pendula;
  pendula.axes = 0xF;
  pendula.axis = {{{0.3f, 0, 0, 1.0f}, {0.2f, 0, 0, 0.5f}, {0.1f, 0, 0, 2.0f}}};
  seeds.push_back({"pendula", {42, 0, 8, tools::MdfPendulaPayload(pendula)}});
  seeds.push_back({"pendula_v0", {42, tools::kMdfStartsInactive, 8, tools::MdfPendulaPayload({0, 0, {}})}});
  seeds.push_back({"texture_flash", {65, 0, 8, tools::MdfTexturePayload(2, 1, 64, 32, 0, 0)}});
  seeds.push_back({"texture_bink_v1", {66, tools::kMdfHasPlatformMask, 8, tools::MdfTexturePayload(1, 2, 16, 16, 0, 1)}});

  bool ok = true;
  std::vector<tools::MdfRecord> all;
  for (const auto& [name, record] : seeds) {
    ok = Write(dir, name, tools::MdfChain({record})) && ok;
    all.push_back(record);
  }
  ok = Write(dir, "all", tools::MdfChain(all)) && ok;
  return ok ? 0 : 1;
}

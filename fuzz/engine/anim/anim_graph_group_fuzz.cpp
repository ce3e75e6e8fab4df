// Property-group records of animation-graph clips and poses, with their properties.
#include "fuzz/engine/anim/graph_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return graph_fuzz::Run(data, size, [](host::ByteReader& r, int32_t version, AG_AnimGraph* bank) {
    AG_GroupProperties group;
    group.Init();
    group.LoadBinary(r, version, bank);
    group.Clear(bank);
  });
}

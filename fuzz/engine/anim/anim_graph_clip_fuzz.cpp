// Clip records of animation-graph banks, with the trigger binds, groups and related clips they take.
#include "fuzz/engine/anim/graph_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return graph_fuzz::Run(data, size, [](host::ByteReader& r, int32_t version, AG_AnimGraph* bank) {
    DfTagClip clip;
    clip.Init();
    clip.pst_Bank = bank;
    clip.LoadBinary(r, version);
    clip.UnLoad();
  });
}

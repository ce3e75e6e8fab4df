// Pose records of animation-graph banks, with the group they may take.
#include "fuzz/engine/anim/graph_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return graph_fuzz::Run(data, size, [](host::ByteReader& r, int32_t version, AG_AnimGraph* bank) {
    DfTagPose pose;
    pose.pst_Bank = bank;
    pose.Init();
    pose.LoadBinary(r, version);
    pose.UnLoad();
  });
}

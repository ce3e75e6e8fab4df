// Trigger-bind records of animation-graph clips: trigger sets and the map of analog triggers.
#include "fuzz/engine/anim/graph_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return graph_fuzz::Run(data, size, [](host::ByteReader& r, int32_t version, AG_AnimGraph*) {
    DfTriggerBind bind;
    bind.Init();
    bind.LoadBinary(r, version);
    volatile size_t sink = bind.m_Analogs.size();
    (void)sink;
  });
}

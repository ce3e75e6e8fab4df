// A decision-system file loaded, queried on its default mind, and unloaded.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/script/AIfunctions_decision.h"
#include "framework/MEMdyn_testing.h"
#include "framework/initializer.h"
#include "fuzz/engine/script/banked_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  banked_fuzz::StartOnce();
  // The banks serve the engine while the input runs, and never the fuzzer in between.
  const MEM_GlobalNewScopeForTesting banked(false);
  if (size > UINT32_MAX) return 0;
  std::vector<char> buffer(data, data + size);
  AI_System* s = AI_System::Get();
  if (s == nullptr) return 0;
  if (s->LoadBinary(buffer.data(), static_cast<uint32_t>(size))) {
    AIMind* mind = s->pst_DefaultMind;
    WeightedChunk<AIBehaviour>* out[4];
    for (uint32_t i = 0; i < s->ul_NbChunks; ++i) {
      AIChunk* c = s->GetChunk(i);
      c->Reset();
      if (auto* set = dynamic_cast<AIBehaviourSet*>(c)) set->FilterAt(mind, out, 4, 0, 20.0f);
      if (auto* p = dynamic_cast<AIPredicate*>(c)) p->IsTrue(mind);
      if (auto* p = dynamic_cast<AIChunkPredicated*>(c)) p->IsOK(mind);
      if (auto* b = dynamic_cast<AIBehaviour*>(c)) b->GetCode();
    }
    for (uint32_t i = 0; mind != nullptr && i < mind->ul_NbAttributes + 1; ++i) mind->GetAttributeValue(i);
  }
  AI_System::Destroy();
  return 0;
}

// A personality file loaded through the manager, read, and destroyed with its manager.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/script/AIfunctions_personality.h"
#include "framework/MEMdyn_testing.h"
#include "framework/initializer.h"
#include "fuzz/engine/script/banked_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  banked_fuzz::StartOnce();
  // The banks serve the engine while the input runs, and never the fuzzer in between.
  const MEM_GlobalNewScopeForTesting banked(false);
  if (size > UINT32_MAX) return 0;
  std::vector<char> buffer(data, data + size);
  AI_PersonalityMgr* m = AI_PersonalityMgr::Get();
  if (m == nullptr) return 0;
  AI_Personality* p = m->CreatePersonality(nullptr);
  if (p == nullptr) return 0;
  AI_PersonalityPostLoadingCallback(reinterpret_cast<uintptr_t>(p));
  if (p->LoadBinary(buffer.data(), static_cast<uint32_t>(size))) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < p->uw_NbValues; ++i) sum += p->pl_Values[i];
    for (uint32_t i = 0; i < p->uw_NbMoments; ++i)
      for (uint32_t k = 0; k < 2 * p->pst_Moments[i].ul_NbPairs; ++k) sum += p->pst_Moments[i].pl_Pairs[k];
    for (uint32_t i = 0; i < p->ul_BlockSize; ++i) sum += p->pc_Block[i];
    if (sum == 0x7FFFFFFFFFFFLL) return 0;
  }
  m->DestroyPersonality(p);  // the last use: the manager goes too
  return 0;
}

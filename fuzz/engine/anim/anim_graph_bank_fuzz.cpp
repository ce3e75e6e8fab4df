// Animation-graph bank files: the first byte's low bit selects binary data (the names left out), the
// rest is the file; a bank it gives is read through, then destroyed with the manager.
#include <cstddef>
#include <cstdint>

#include "engine/anim/AGanimgraph.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  LOA_gb_SpeedMode = (data[0] & 1) != 0 ? 1 : 0;
  BIG_gi_ReadMode = (data[0] & 1) != 0 ? 2 : 0;
  AG_AnimGraph* bank = AG_AnimGraphMgr::Get()->CreateAnimGraph(nullptr);
  if (bank->LoadBinary(data + 1, static_cast<uint32_t>(size - 1))) {
    volatile uint32_t sink = bank->uw_NbClips + bank->uw_NbPoses;
    for (uint32_t i = 0; i < bank->uw_NbClips; ++i)
      for (const DfTriggerBind* b = bank->pst_Clips[i].pst_FirstTriggerBind; b != nullptr; b = b->pst_Next)
        sink = sink + b->ul_Packed;
    for (uint32_t i = 0; i < bank->ul_FirstIndexLength; ++i) sink = sink + bank->puw_FirstIndexList[i];
    (void)sink;
  }
  AG_AnimGraphMgr::DestroyAnimGraph(bank);
  return 0;
}

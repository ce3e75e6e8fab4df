// Action files: items of eight track-list keys, a frequency, a shape key and flags, then the transition
// tables; the first byte chooses the form (0 text data, 1 binary data). A parsed action is walked through
// its tables and freed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/ACTcompute.h"
#include "engine/base/BASarray.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool binary = (data[0] & 1) != 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  ACT_st_Action_* action = ACT_pst_ParseAction(file.data(), static_cast<uint32_t>(file.size()), binary);
  if (action == nullptr) return 0;
  volatile uint32_t sink = action->uc_ItemForLoop;
  for (uint32_t i = 0; i < action->uc_NumberOfItems; ++i) {
    ACT_st_ActionItem_& item = action->ast_Items[i];
    sink = sink + item.uc_Repetition + item.uw_Flags;
    if (item.pst_Transitions != nullptr) {
      ACT_st_ActionKit_ kit{1, 0, nullptr, &action};
      for (int32_t k = 0; k < item.pst_Transitions->count; ++k) {
        const ACT_tdst_Transition_* t =
            ACT_pst_FindTransition(&kit, 0, i, item.pst_Transitions->entries[k].key);
        if (t != nullptr) sink = sink + t->uw_Action + t->uc_Flag + t->uc_Blend;
      }
    }
    // The keys the file named are not references here.
    for (EVE_tdst_ListTracks_*& list : item.apst_Tracks) list = nullptr;
    item.pst_Shape = nullptr;
  }
  (void)sink;
  action->uw_NbUsers = 1;
  ACT_FreeAction(&action, 0);
  return 0;
}

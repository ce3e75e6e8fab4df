// Reads the input as an event-track list file: the first byte chooses text data (read through the
// archive as key 0x100; key 0x200 holds the same list without its appended key) or binary data (parsed in
// place with its fast-track bits). A loaded list has its references resolved, every key decoded, a copy
// made, and both freed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEload.h"
#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"
#include "fuzz/engine/base/archive_fuzz_support.h"
#include "tools/bigwriter.h"

namespace {

float Walk(EVE_tdst_ListTracks_* list) {
  EVE_ResolveListTrackRef(list, 0);
  float sum = 0.0f;
  for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
    const EVE_tdst_Track_* t = &list->pst_AllTracks[k];
    for (uint32_t i = 0; i < t->uw_NumEvents; ++i) {
      const EVE_tdst_Event_* e = &t->pst_AllEvents[i];
      if (!EVE_b_Event_IsOfType(e, EVE_C_EventFlag_InterpolationKey)) continue;
      if (const MATH_tdst_Vector_* p = EVE_pst_Event_InterpolationKey_GetPos(e, t)) sum += p->x + p->y + p->z;
      if (const MATH_tdst_Vector_* s = EVE_pst_Event_InterpolationKey_GetScale(e, t)) sum += s->x;
      if (const MATH_tdst_Matrix_* m = EVE_pst_Event_InterpolationKey_GetRotation(e, t)) sum += m->T.x;
      MATH_tdst_Quaternion_ q;
      EVE_Event_InterpolationKey_GetQuaternion(&q, e, t);
      sum += q.w + EVE_f_Event_InterpolationKey_InterpolateTime(e, t, 0.5f);
    }
  }
  return sum;
}

void Exercise(EVE_tdst_ListTracks_* list) {
  volatile float sink = Walk(list);
  EVE_tdst_ListTracks_* copy = EVE_pst_DuplicateListTracks(list);
  EVE_DeleteListTracks(list);
  if (copy != nullptr) {
    sink = sink + Walk(copy);
    EVE_DeleteListTracks(copy);
  }
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool binary = (data[0] & 1) != 0;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  EVE_SetShellHooks(nullptr);
  if (binary) {
    LOA_gb_SpeedMode = 1;
    BIG_gi_ReadMode = 2;
    auto* list = static_cast<EVE_tdst_ListTracks_*>(_MEM_p_Alloc(sizeof(EVE_tdst_ListTracks_), nullptr));
    *list = {};
    uint32_t used = 0;
    const char* end = file.data() + file.size();
    if (EVE_LoadListTracks(list, file.data(), end, &used) != 0) {
      char* cursor = file.data() + used;
      EVE_MarkFastInterpolationKeyTracks(list, &cursor, end);
      LOA_ClearReadError();
      Exercise(list);
    } else {
      _MEM_Free(list);
    }
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
    return 0;
  }

  LOA_gb_SpeedMode = 0;
  BFManager& manager = fuzz_archive::StartInput();
  tools::BigWriter writer;
  writer.AddFile(0x100, file);
  // Key 0x200 holds the same list without an appended key of its own.
  std::string appended = file;
  for (size_t i = 0; i < 4 && i < appended.size(); ++i) appended[i] = '\xFF';
  writer.AddFile(0x200, appended);
  const std::string image = writer.Build();
  BIGfile_MountMemoryFileForTesting("eve.bf", image.data(), image.size());
  if (manager.OpenArchive("eve.bf", 1) != nullptr) {
    auto* list = reinterpret_cast<EVE_tdst_ListTracks_*>(EVE_ul_CallbackLoadListTracks(0x100));
    if (list != nullptr) Exercise(list);
  }
  manager.Shutdown();
  BIGfile_MountMemoryFileForTesting("eve.bf", nullptr, 0);
  return 0;
}

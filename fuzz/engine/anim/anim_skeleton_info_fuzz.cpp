// Skeleton-information files: version, bone count, mirror bones and level-of-detail bytes; every byte
// string is parsed and the information it gives is read through.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/ANI.h"
#include "engine/base/LOAread.h"
#include "framework/MEMdyn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  ANI_tdst_SkeletonInfo_* info = ANI_pst_ParseSkeletonInfo(file.data(), file.data() + file.size());
  if (info != nullptr) {
    ANI_SkeletonInfo_ComputeBoneLODs(info, nullptr);
    volatile int32_t sink = info->uc_LODState;
    for (uint32_t i = 0; i <= ANI_C_MaxBones; ++i)
      sink = sink + info->GetBoneLOD(i) + (i < ANI_C_MaxBones ? info->auc_MirrorBone[i] : 0);
    (void)sink;
    _MEM_Free(info);
  }
  return 0;
}

// Reads the input as a game material file, looks up a few ids as a shape's material, and frees it.
#include "collision_fuzz.h"
#include "engine/physics/COL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return col_fuzz::Run(data, size, [](const char* file, uint32_t length) {
    COL_tdst_GameMat_* gm = COL_pst_LoadGameMaterial(file, length);
    if (gm == nullptr) return;
    COL_tdst_Cob_ cob{};
    cob.uc_Type = COL_C_Zone_Sphere;
    COL_tdst_Mathematical_ shape{nullptr, 0};
    cob.p_Data = &shape;
    cob.pst_GMat = gm;
    for (uint32_t id : {0u, 1u, 100u, 0xFFFFFFFFu}) {
      shape.ul_MaterialId = id;
      COL_pst_GMat_Get(&cob, nullptr);
    }
    for (uint32_t i = 0; i < gm->ul_Nb && i < 4; ++i) {
      shape.ul_MaterialId = gm->dul_Id[i];
      COL_pst_GMat_Get(&cob, nullptr);
    }
    gm->ul_RefCount = 1;
    COL_FreeGameMaterial(&cob);
  });
}

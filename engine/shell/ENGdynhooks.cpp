// What dynamics, the collision response and sticking ask of the shell, filled at start-up.
#include "engine/shell/ENGdynhooks.h"

#include "engine/anim/ANIblend.h"
#include "engine/base/MATHvector.h"
#include "engine/physics/DYN.h"
#include "engine/shell/ENGflags.h"
#include "engine/shell/OBJorient.h"

namespace {

// A collision move carried over to the animation: with mode 0x1 the flash matrix follows it. (The
// reference positions of blending animations, mode 0x2, are not kept by the animation yet.)
void UpdateFlashAfterTranslation(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* move, int32_t mode) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Visu == nullptr)
    return;
  if ((mode & 0x1) == 0) return;
  if (MATH_tdst_Matrix_* flash = OBJ_pst_GetFlashMatrix(object)) MATH_AddEqualVector(&flash->T, move);
}

const DYN_tdst_ShellHooks_ kDynamicsHooks = {
    &OBJ_ComputeGlobalWhenHie,
    &OBJ_ComputeLocalWhenHie,
    &OBJ_SightGet,
    &OBJ_SightSet,
    &OBJ_BankingGeneralSet,
    &OBJ_pst_GetFlashMatrix,
    &ANI_FollowDynamicsMove,
    &UpdateFlashAfterTranslation,
    &ENG_gb_FirstFrame,
};

}  // namespace

void ENG_FillDynamicsHooks() { DYN_SetShellHooks(&kDynamicsHooks); }

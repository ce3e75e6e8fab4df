#include "engine/anim/ACTcompute.h"

#include "engine/anim/ANI.h"

void ANI_ChangeAction(OBJ_tdst_GameObject_*, ANI_st_GameObjectAnim_* part) {
  // Without a current action nothing changes; no kit is loaded yet, so there is none.
  if (part == nullptr || part->pst_CurrentAction == nullptr) return;
}

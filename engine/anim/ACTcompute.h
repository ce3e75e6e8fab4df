// The action advance the lead's play calls when its tracks end. Least form until action kits are read:
// an object without a current action has nothing to advance to.
#pragma once

struct ANI_st_GameObjectAnim_;
struct OBJ_tdst_GameObject_;

void ANI_ChangeAction(OBJ_tdst_GameObject_* object, ANI_st_GameObjectAnim_* part);

/*
 * Answers what the renderer, the lighting and the texture collection need to know about game
 * objects, by reading the objects' own records. ENG_FillRenderHooks installs the ambient-light and
 * skeleton-texture functions as hook tables; the other two are plain queries. A null or false
 * answer means the object has nothing of that kind.
 */
#include "engine/shell/ENGrenderhooks.h"

#include "engine/anim/ANI.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilitySector.h"

namespace {

// Also null when the object is flagged as visual but its base holds no visual, so callers test the
// result.
GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* object) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || object->pst_Base == nullptr) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
}

// A sector's object that LIGHT_pst_GetLight finds no light in counts as none, which lets the
// caller go on to the father.
OBJ_tdst_GameObject_* SectorLight(OBJ_tdst_GameObject_* object) {
  VisibilityManagement::NodeSector* sector =
      VisibilityManagement::VisibilityManager::GetInstance()->GetSectorOfObject(object);
  OBJ_tdst_GameObject_* light = sector != nullptr ? sector->GetLightObject() : nullptr;
  return LIGHT_pst_GetLight(light) != nullptr ? light : nullptr;
}

const LIGHT_tdst_AmbientHooks_ kAmbientHooks = {&ENG_pst_SectorAmbient, &ENG_pst_WorldAmbient};

}  // namespace

// The pointer leads into the object's own part or visual, so it is good only as long as that
// record lives.
uint8_t* ENG_puc_GetClipFlags(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return nullptr;
  if (ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object)) return &part->uc_ClipFlags;
  if (GRO_tdst_Visu_* v = Visual(object)) return &v->uc_ClipFlags;
  return nullptr;
}

bool ENG_b_VisualReflects(OBJ_tdst_GameObject_* object) {
  const GRO_tdst_Visu_* v = object != nullptr ? Visual(object) : nullptr;
  return v != nullptr && (v->uc_ReflectionFlags & GRO_Cuc_Reflection_Reflects) != 0;
}

// Looks one step up at most: the father's father is not asked.
OBJ_tdst_GameObject_* ENG_pst_SectorAmbient(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return nullptr;
  if (OBJ_tdst_GameObject_* light = SectorLight(object)) return light;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  OBJ_tdst_GameObject_* father = object->pst_Base->pst_Hierarchy->pst_Father;
  if (father == nullptr || (father->uc_TestByte & VIS_Display_OutsideSectors) != 0) return nullptr;
  return SectorLight(father);
}

OBJ_tdst_GameObject_* ENG_pst_WorldAmbient(WOR_tdst_World_* world) {
  return world != nullptr ? world->pst_MainLight : nullptr;
}

// Bones are walked one level down from the object's skeleton, and holes in the table are skipped.
void ENG_MarkSkeletonTextures(OBJ_tdst_GameObject_* object, uint8_t* used) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr || part->pst_Skeleton == nullptr || used == nullptr) return;
  GetAllUsedTextureFromBones(used, part->pst_Skeleton);
  TAB_tdst_PFtable_* bones = part->pst_Skeleton->pst_AllObjects;
  if (bones == nullptr || bones->base == nullptr) return;
  for (TAB_tdst_PFelem_* e = bones->base; e < bones->next; ++e) {
    if (TAB_b_IsAHole(e->p)) continue;
    const auto* bone = static_cast<const OBJ_tdst_GameObject_*>(e->p);
    if ((bone->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0 && bone->pst_Extended != nullptr &&
        bone->pst_Extended->pst_Group != nullptr)
      GetAllUsedTextureFromBones(used, bone->pst_Extended->pst_Group);
  }
}

void ENG_FillRenderHooks() {
  LIGHT_SetAmbientHooks(&kAmbientHooks);
  static MAT_tdst_UsedTextureHooks_ s_UsedTextures{};
  // Copies the entries installed so far before the skeleton one is replaced. On a later call the
  // installed table can be this very one, and the copy is skipped.
  if (const MAT_tdst_UsedTextureHooks_* now = MAT_pst_GetUsedTextureHooks(); now != nullptr && now != &s_UsedTextures)
    s_UsedTextures = *now;
  s_UsedTextures.pfn_MarkSkeleton = &ENG_MarkSkeletonTextures;
  MAT_SetUsedTextureHooks(&s_UsedTextures);
}

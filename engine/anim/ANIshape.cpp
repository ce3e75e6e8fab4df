// Shapes and skeleton information: their files, their release, the shape changes per bone and the
// lookups by script canal.
#include <cstring>

#include "engine/anim/ANI.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/TAB.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"

namespace {

// Reads shape and skeleton information files into zeroed blocks, and dresses a skeleton from a
// shape. A shape holds two byte tables indexed by bone slot: the bone's script canal, and the
// member of the bone's own group whose visual it wears. The key callbacks fetch the bytes, hand
// them to a parser and return 0 on failure. ANI_ChangeShape selects a shape, ANI_ApplyShape walks
// the slots, and ANI_ChangeBoneShape handles one bone and records the choice in the table.
void* Zeroed(size_t size) {
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(size), "ANI");
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

uint32_t Count(const OBJ_tdst_Group_* group) {
  if (group == nullptr || group->pst_AllObjects == nullptr || group->pst_AllObjects->base == nullptr)
    return 0;
  return static_cast<uint32_t>(group->pst_AllObjects->next - group->pst_AllObjects->base);
}

OBJ_tdst_GameObject_* Member(const OBJ_tdst_Group_* group, uint32_t i) {
  if (i >= Count(group)) return nullptr;
  void* p = group->pst_AllObjects->base[i].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// The file's bytes of a key, null when the archive has none.
char* ReadFile(uint32_t key, uint32_t* length) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return nullptr;
  char* buffer = archive->ReadFileTmp(key, length, true, false);
  // An empty file counts as absent, so the callbacks return 0 for it without a damage report.
  return buffer != nullptr && *length != 0 ? buffer : nullptr;
}

void Report(const char* what, uint32_t key) {
  LOG_Msg(64, 2, "ANI: the %s 0x%08X is damaged and is not loaded\n", what, key);
}

}  // namespace

ANI_tdst_Shape_* ANI_pst_ParseShape(char* buffer, const char* end) {
  char* cursor = buffer;
  // The read error outlives a call, so a leftover from an earlier read is cleared before it can
  // condemn this file.
  LOA_ClearReadError();
  const uint8_t n = _LOA_ReadUChar(&cursor, end);
  if (LOA_ReadError()) {
    LOA_ClearReadError();
    return nullptr;
  }
  auto* shape = static_cast<ANI_tdst_Shape_*>(Zeroed(sizeof(ANI_tdst_Shape_)));
  if (shape == nullptr) return nullptr;
  // 255 marks a slot the file does not mention: ANI_ChangeBoneShape ignores that visual, leaving
  // the bone as it is.
  std::memset(shape->auc_AICanal, 255, sizeof(shape->auc_AICanal));
  std::memset(shape->auc_Visu, 255, sizeof(shape->auc_Visu));
  const uint32_t count = n < ANI_C_MaxBones ? n : ANI_C_MaxBones;
  shape->uw_Count = static_cast<uint16_t>(count);
  // Each entry is three bytes. After a count of 1, the bytes 7, 5, 2 give slot 7 the canal 5 and
  // the group member 2.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t bone = _LOA_ReadUChar(&cursor, end);
    const uint8_t canal = _LOA_ReadUChar(&cursor, end);
    const uint8_t visual = _LOA_ReadUChar(&cursor, end);
    if (LOA_ReadError()) break;
    // Skipped only after its three bytes are consumed, which keeps the cursor on the next entry.
    // uw_Count still includes it.
    if (bone >= ANI_C_MaxBones) continue;
    shape->auc_AICanal[bone] = canal;
    shape->auc_Visu[bone] = visual;
  }
  // Host: a file that ends inside its entries is refused (the console read past its end).
  const bool cut = LOA_ReadError();
  LOA_ClearReadError();
  if (cut) {
    _MEM_Free(shape);
    return nullptr;
  }
  return shape;
}

ANI_tdst_SkeletonInfo_* ANI_pst_ParseSkeletonInfo(char* buffer, const char* end) {
  char* cursor = buffer;
  LOA_ClearReadError();
  const uint16_t version = _LOA_ReadUShort(&cursor, end);
  uint32_t n = _LOA_ReadUChar(&cursor, end);
  if (LOA_ReadError()) {
    LOA_ClearReadError();
    return nullptr;
  }
  auto* info = static_cast<ANI_tdst_SkeletonInfo_*>(Zeroed(sizeof(ANI_tdst_SkeletonInfo_)));
  if (info == nullptr) return nullptr;
  if (n > ANI_C_MaxBones) n = ANI_C_MaxBones;
  std::memset(info->auc_MirrorBone, 255, sizeof(info->auc_MirrorBone));
  std::memset(info->auc_BoneLOD, 1, sizeof(info->auc_BoneLOD));
  for (uint32_t i = 0; i < n; ++i) info->auc_MirrorBone[i] = _LOA_ReadUChar(&cursor, end);
  if (version >= 2) {
    for (uint32_t i = 0; i < n; ++i) info->auc_BoneLOD[i] = _LOA_ReadUChar(&cursor, end);
    // Files below version 2 keep the 0 of the cleared block, the one state that
    // ANI_SkeletonInfo_ComputeBoneLODs changes to 250; 255 makes it leave this block alone.
    info->uc_LODState = 255;
  }
  const bool cut = LOA_ReadError();
  LOA_ClearReadError();
  if (cut) {
    _MEM_Free(info);
    return nullptr;
  }
  return info;
}

uintptr_t ANI_ul_ShapeCallback(uint32_t key) {
  uint32_t length = 0;
  char* buffer = ReadFile(key, &length);
  if (buffer == nullptr) return 0;
  ANI_tdst_Shape_* shape = ANI_pst_ParseShape(buffer, buffer + length);
  if (shape == nullptr) Report("shape", key);
  return reinterpret_cast<uintptr_t>(shape);
}

uintptr_t ANI_ul_SkeletonInfoCallback(uint32_t key) {
  uint32_t length = 0;
  char* buffer = ReadFile(key, &length);
  if (buffer == nullptr) return 0;
  ANI_tdst_SkeletonInfo_* info = ANI_pst_ParseSkeletonInfo(buffer, buffer + length);
  if (info == nullptr) Report("skeleton information", key);
  return reinterpret_cast<uintptr_t>(info);
}

void ANI_SkeletonInfo_ComputeBoneLODs(ANI_tdst_SkeletonInfo_* info, ANI_st_GameObjectAnim_*) {
  if (info != nullptr && info->uc_LODState == 0) info->uc_LODState = 250;
}

// ---- Shapes -------------------------------------------------------------------------------------------

void ANI_ApplyShape(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr || a->pst_Skeleton == nullptr || a->pst_CurrentShape == nullptr) return;
  a->uc_RenderRefresh = 0;
  const uint32_t n = Count(a->pst_Skeleton);
  // The slot number goes in with byScriptCanal 0, and a hole is skipped without shifting later
  // entries. A stored 254 may come back as a member index.
  for (uint32_t i = 0; i < n && i < ANI_C_MaxBones; ++i)
    if (Member(a->pst_Skeleton, i) != nullptr)
      ANI_ChangeBoneShape(object, i, a->pst_CurrentShape->auc_Visu[i], 0);
}

void ANI_ChangeShape(OBJ_tdst_GameObject_* object, ANI_tdst_Shape_* shape) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr) return;
  if (shape == nullptr) shape = a->pst_DefaultShape;
  // Asking for the shape already current does nothing, so ANI_ApplyShape must be called directly
  // to dress the bones from it again.
  if (shape == nullptr || shape == a->pst_CurrentShape) return;
  a->pst_CurrentShape = shape;
  ANI_ApplyShape(object);
}

// v is a member index in the bone's group, except for three values: 255 changes nothing, 254 shows
// the bone with the visual it wears, 253 hides it. The table is written before any visual is
// looked up, so it keeps v even if none can be copied.
void ANI_ChangeBoneShape(OBJ_tdst_GameObject_* object, uint32_t canal, uint32_t v, int32_t byScriptCanal) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (v == 255 || a == nullptr || a->pst_Skeleton == nullptr || a->pst_CurrentShape == nullptr) return;
  OBJ_tdst_GameObject_* bone = nullptr;
  uint32_t engineCanal = 0;
  if (byScriptCanal != 0) {
    bone = ANI_pst_GetObjectByAICanal(object, canal);
    if (bone == nullptr) return;
    engineCanal = ANI_uc_GetEngineCanalByAICanal(object, canal);
    if (engineCanal >= ANI_C_MaxBones) return;
    a->pst_CurrentShape->auc_Visu[engineCanal] = static_cast<uint8_t>(v);
    // Repeated in the default shape so that a choice made by script canal survives ANI_ChangeShape
    // falling back to it. The slot path below leaves the default alone unless it is also the
    // current shape.
    if (a->pst_DefaultShape != nullptr) a->pst_DefaultShape->auc_Visu[engineCanal] = static_cast<uint8_t>(v);
  } else {
    if (canal >= Count(a->pst_Skeleton) || canal >= ANI_C_MaxBones) return;
    engineCanal = canal;
    a->pst_CurrentShape->auc_Visu[canal] = static_cast<uint8_t>(v);
    bone = Member(a->pst_Skeleton, canal);
  }
  if (bone == nullptr) return;
  OBJ_tdst_Group_* shapes = (bone->ul_IdentityFlags & OBJ_IdFlag_Group) != 0 && bone->pst_Extended != nullptr
                                ? bone->pst_Extended->pst_Group
                                : nullptr;
  if (v == 254) {
    bone->ul_StatusAndControlFlags &= ~(OBJ_CtlFlag_Invisible | OBJ_CtlFlag_InitInvisible);
    const GRO_tdst_Visu_* worn = VisualOf(bone);
    if (shapes == nullptr || worn == nullptr) return;
    // Replaces the 254 just stored by the index of the first member sharing the worn visual's
    // object. If that is member 2, the table ends with 2 and a later ANI_ApplyShape copies that
    // member; without a match 254 stays.
    for (uint32_t j = 0; j < Count(shapes); ++j) {
      const GRO_tdst_Visu_* mv = VisualOf(Member(shapes, j));
      if (mv == nullptr || mv->pst_Object != worn->pst_Object) continue;
      a->pst_CurrentShape->auc_Visu[engineCanal] = static_cast<uint8_t>(j);
      if (byScriptCanal != 0 && a->pst_DefaultShape != nullptr)
        a->pst_DefaultShape->auc_Visu[engineCanal] = static_cast<uint8_t>(j);
      break;
    }
    return;
  }
  if (v == 253) {
    bone->ul_StatusAndControlFlags |= OBJ_CtlFlag_Invisible | OBJ_CtlFlag_InitInvisible;
    return;
  }
  if (shapes == nullptr) return;
  const GRO_tdst_Visu_* mv = VisualOf(Member(shapes, v));
  GRO_tdst_Visu_* worn = VisualOf(bone);
  if (mv == nullptr || worn == nullptr) return;
  // The member's visual onto the bone, keeping the bone's own vertex colours when the member has none.
  GRO_CopyVisu(mv, worn, 0, 0);
  // Reached only after a successful lookup: an index outside the group, or a member without a
  // visual, leaves the bone's look and visibility as they were.
  bone->ul_StatusAndControlFlags &= ~(OBJ_CtlFlag_Invisible | OBJ_CtlFlag_InitInvisible);
}

OBJ_tdst_GameObject_* ANI_pst_GetObjectByAICanal(OBJ_tdst_GameObject_* object, uint32_t canal) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr || a->pst_Skeleton == nullptr || a->pst_CurrentShape == nullptr) return nullptr;
  const uint32_t n = Count(a->pst_Skeleton);
  for (uint32_t i = 0; i < n && i < ANI_C_MaxBones; ++i) {
    OBJ_tdst_GameObject_* bone = Member(a->pst_Skeleton, i);
    if (bone == nullptr) continue;
    // Here 255 is not matched against the table but asks for the first bone that has a visual and
    // is not invisible.
    if (canal == 255) {
      if ((bone->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0 &&
          (bone->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) == 0)
        return bone;
    } else if (a->pst_CurrentShape->auc_AICanal[i] == canal) {
      return bone;
    }
  }
  return nullptr;
}

uint8_t ANI_uc_GetEngineCanalByAICanal(OBJ_tdst_GameObject_* object, uint32_t canal) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  // 0 is also a valid slot, so a caller must check part and shape itself, as ANI_ChangeBoneShape
  // does; 255 means no slot has the canal.
  if (a == nullptr || a->pst_Skeleton == nullptr || a->pst_CurrentShape == nullptr) return 0;
  for (uint32_t i = 0; i < ANI_C_MaxBones; ++i)
    if (a->pst_CurrentShape->auc_AICanal[i] == canal) return static_cast<uint8_t>(i);
  return 255;
}

OBJ_tdst_GameObject_* ANI_pst_GetReference(OBJ_tdst_GameObject_* object) {
  // Climbs the fathers to the first object that is not a bone: from a bone under another bone
  // under an actor, it gives the actor. An object that is no bone gives itself, and null gives
  // null.
  OBJ_tdst_GameObject_* o = object;
  // A chain longer than any skeleton is a broken one.
  for (uint32_t steps = 0; o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0 && steps < 256;
       ++steps) {
    if (o->pst_Base == nullptr || o->pst_Base->pst_Hierarchy == nullptr ||
        (o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 ||
        o->pst_Base->pst_Hierarchy->pst_Father == nullptr)
      return object;
    o = o->pst_Base->pst_Hierarchy->pst_Father;
  }
  return o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0 ? o : object;
}

OBJ_tdst_GameObject_* ANI_pst_GetBone(OBJ_tdst_GameObject_* object, uint32_t index) {
  const ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  // Member yields null for a missing skeleton, a hole or an index past the end.
  return a != nullptr ? Member(a->pst_Skeleton, index) : nullptr;
}

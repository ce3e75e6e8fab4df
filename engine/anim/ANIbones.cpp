// The bone pass and the animated-object render.
#include "engine/anim/ANIbones.h"

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIblend.h"
#include "engine/anim/ANIhooks.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/objects/EOTstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"

namespace {

// The test byte's bit of an object drawn outside the visibility sectors.
constexpr uint8_t ANI_Cuc_TestByte_OutsideSectors = 0x80;

// The part's two visual words name objects by key; a refresh points each handle at its word's object,
// giving back a handle on another key.
void RefreshHandle(uint32_t key, LOA_Handle* handle) {
  const bool named = key != 0 && key != 0xFFFFFFFFu;
  if (*handle != nullptr && named && LOA_g_HandleManager.GetKeyFromHandle(*handle) == key) return;
  if (*handle != nullptr) LOA_g_HandleManager.ReleaseHandle(*handle);
  *handle = named ? LOA_g_HandleManager.GetHandleForKey(key, 1) : nullptr;
}

// The modifier kinds the bone pass leaves out: the lazy bones on a full update, the procedural bones
// while the lead rests.
constexpr uint32_t ANI_Cul_ModifierType_Lazy = 3;
constexpr uint32_t ANI_Cul_ModifierType_ProceduralBone = 58;

OBJ_tdst_HierarchyLink_* Link(const OBJ_tdst_GameObject_* o) {
  if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || o->pst_Base == nullptr) return nullptr;
  return o->pst_Base->pst_Hierarchy;
}

OBJ_tdst_GameObject_* Father(const OBJ_tdst_GameObject_* o) {
  const OBJ_tdst_HierarchyLink_* l = Link(o);
  return l != nullptr ? l->pst_Father : nullptr;
}

bool IsBone(const OBJ_tdst_GameObject_* o) { return o != nullptr && (o->ul_IdentityFlags & OBJ_IdFlag_Bone) != 0; }

// Animated with its bones not yet done this frame.
bool Pending(OBJ_tdst_GameObject_* o) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(o);
  return part != nullptr && (part->uc_Flags & ANI_C_Flag_BonesDone) == 0;
}

uint32_t BoneCount(const OBJ_tdst_Group_* skeleton) {
  if (skeleton == nullptr || skeleton->pst_AllObjects == nullptr || skeleton->pst_AllObjects->base == nullptr) return 0;
  const TAB_tdst_PFtable_* t = skeleton->pst_AllObjects;
  return static_cast<uint32_t>(t->next - t->base);
}

OBJ_tdst_GameObject_* BoneAt(const OBJ_tdst_Group_* skeleton, uint32_t i) {
  void* p = skeleton->pst_AllObjects->base[i].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

int32_t GizmoCount(const OBJ_tdst_GameObject_* o) {
  const OBJ_tdst_GizmoSet_* g = o->pst_Base != nullptr ? o->pst_Base->pst_AddMatrix : nullptr;
  return g != nullptr && g->p_Gizmos != nullptr ? g->l_NbGizmos : 0;
}

// Gizmo i of the owner: its own matrix, or the matrix a gizmo link names.
MATH_tdst_Matrix_* Gizmo(OBJ_tdst_GameObject_* o, uint32_t i) {
  if (static_cast<int32_t>(i) >= GizmoCount(o)) return nullptr;
  void* p = o->pst_Base->pst_AddMatrix->p_Gizmos;
  if ((o->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0) return static_cast<OBJ_tdst_GizmoPtr_*>(p)[i].pst_Matrix;
  return static_cast<MATH_tdst_Matrix_*>(p) + i;
}

// The bones processed: every bone, or at most the gizmo count when the object has a lead.
uint32_t ProcessedBones(OBJ_tdst_GameObject_* o, const ANI_st_GameObjectAnim_* part) {
  uint32_t n = BoneCount(part->pst_Skeleton);
  if (ANI_b_IsLayer(part->apst_Anim[0])) {
    const int32_t g = GizmoCount(o);
    if (g >= 0 && static_cast<uint32_t>(g) < n) n = static_cast<uint32_t>(g);
  }
  return n;
}

// Removes the scale from a matrix: each axis normalised, the scale words zeroed, the scale type bit gone.
void RemoveScale(MATH_tdst_Matrix_* m) {
  MATH_tdst_Vector_* axes[3] = {&m->I, &m->J, &m->K};
  for (MATH_tdst_Vector_* a : axes) {
    const float n = MATH_f_NormVector(a);
    if (n > 0.0f) MATH_ScaleEqualVector(a, 1.0f / n);
  }
  m->Sx = m->Sy = m->Sz = 0.0f;
  m->lType &= ~static_cast<uint32_t>(MATH_Ci_Scale);
}

// Index of the bone in the owner's skeleton, -1 when it is none of its bones.
int32_t IndexInSkeleton(OBJ_tdst_GameObject_* owner, const OBJ_tdst_GameObject_* bone) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(owner);
  if (part == nullptr || bone == nullptr) return -1;
  const uint32_t n = BoneCount(part->pst_Skeleton);
  for (uint32_t i = 0; i < n; ++i)
    if (BoneAt(part->pst_Skeleton, i) == bone) return static_cast<int32_t>(i);
  return -1;
}

// out := bone global × inverse(owner global).
void RelativeToOwner(OBJ_tdst_GameObject_* bone, OBJ_tdst_GameObject_* owner, MATH_tdst_Matrix_* out) {
  MATH_tdst_Matrix_ inv;
  MATH_InvertMatrixForScaledAnim(&inv, owner->pst_GlobalMatrix);
  MATH_MulMatrixMatrixForScaledAnim(out, bone->pst_GlobalMatrix, &inv);
}

}  // namespace

void ANI_ComputeBoneMatrix(OBJ_tdst_GameObject_* bone, OBJ_tdst_GameObject_* owner, MATH_tdst_Matrix_* out,
                           int32_t apply) {
  if (bone == nullptr || owner == nullptr || out == nullptr) return;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  const bool placed = (bone->ul_StatusAndControlFlags & ANI_Cul_Ctl_GlobalPlaced) != 0;
  OBJ_tdst_HierarchyLink_* link = Link(bone);
  if (placed && link != nullptr && h.pfn_ComputeLocalWhenHie != nullptr) h.pfn_ComputeLocalWhenHie(bone);
  if (link != nullptr && link->pst_Father == owner) {
    *out = link->st_LocalMatrix;
  } else if (link != nullptr) {
    RemoveScale(&link->st_LocalMatrix);
    const int32_t k = IsBone(link->pst_Father) ? IndexInSkeleton(owner, link->pst_Father) : -1;
    MATH_tdst_Matrix_* fatherGizmo = k >= 0 ? Gizmo(owner, static_cast<uint32_t>(k)) : nullptr;
    if (fatherGizmo != nullptr)
      MATH_MulMatrixMatrixForScaledAnim(out, &link->st_LocalMatrix, fatherGizmo);
    else
      RelativeToOwner(bone, owner, out);
  } else {
    RelativeToOwner(bone, owner, out);
  }
  if (apply != 0 && !placed) MATH_MulMatrixMatrixForScaledAnim(bone->pst_GlobalMatrix, out, owner->pst_GlobalMatrix);
}

void ANI_OneBlendingAndBonesHierarchyCall(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (part == nullptr) return;
  part->uc_Flags |= ANI_C_Flag_BonesDone;
  const bool blending = ANI_b_Blend(part);
  if (blending) ANI_RenderBlend(object);
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  if (h.pfn_ExecCallback != nullptr) h.pfn_ExecCallback(object, 3);
  part->ul_BlendPassFlags = 0;
  if (part->pst_Skeleton == nullptr) {
    if (GDI_pst_GlobalDD != nullptr) GDI_pst_GlobalDD->pst_CurrentAnimObject = nullptr;
    return;
  }
  ANI_tdst_Anim_* lead = ANI_b_IsLayer(part->apst_Anim[0]) ? part->apst_Anim[0] : nullptr;
  bool full = lead == nullptr || (lead->uw_Flag & ANI_C_AnimFlag_Ended) == 0 || blending ||
              (object->ul_StatusAndControlFlags & ANI_Cul_Ctl_AlwaysUpdateBones) != 0;
  if (lead != nullptr && (lead->uw_Flag & (ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones)) ==
                             (ANI_C_AnimFlag_Ended | ANI_C_AnimFlag_UpdateBones)) {
    full = true;
    lead->uw_Flag = static_cast<uint16_t>(lead->uw_Flag & ~ANI_C_AnimFlag_UpdateBones);
  }
  if (h.pfn_PrepareChainModifier != nullptr) h.pfn_PrepareChainModifier(object);
  const uint32_t n = ProcessedBones(object, part);
  // Each bone's modifiers act once its matrix is placed; with the lead at rest at its end only they act,
  // the procedural bones excepted (their bones have not moved).
  for (uint32_t i = 0; i < n; ++i) {
    OBJ_tdst_GameObject_* bone = BoneAt(part->pst_Skeleton, i);
    if (bone == nullptr) continue;
    if (full) {
      MATH_tdst_Matrix_ scratch;
      MATH_tdst_Matrix_* gizmo = Gizmo(object, i);
      ANI_ComputeBoneMatrix(bone, object, gizmo != nullptr ? gizmo : &scratch, 1);
    }
    if (h.pfn_ApplyBoneModifiers != nullptr) h.pfn_ApplyBoneModifiers(bone, full ? ANI_Cul_ModifierType_Lazy : ANI_Cul_ModifierType_ProceduralBone);
  }
}

void ANI_EnsureFatherBoneGlobalMatrixIsValid(OBJ_tdst_GameObject_* object) {
  // Bounded by the chain's length, so that a looped hierarchy cannot hang the pass.
  OBJ_tdst_GameObject_* owner = Father(object);
  for (uint32_t steps = 0; owner != nullptr && IsBone(owner) && Link(owner) != nullptr && steps < 4096; ++steps)
    owner = Father(owner);
  if (owner != nullptr && owner != object && Pending(owner)) {
    if (IsBone(Father(owner))) ANI_EnsureFatherBoneGlobalMatrixIsValid(owner);
    ANI_OneBlendingAndBonesHierarchyCall(owner);
  }
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  if (Link(object) != nullptr && h.pfn_ComputeGlobalWhenHie != nullptr) h.pfn_ComputeGlobalWhenHie(object);
}

void ANI_BlendingAndBonesHierarchyCall(WOR_tdst_World_* world) {
  if (world == nullptr) return;
  TAB_tdst_PFtable_* t = &world->st_EOT.st_Anims;
  if (t->base == nullptr) return;
  const uint32_t n = static_cast<uint32_t>(t->next - t->base);
  for (uint32_t i = 0; i < n; ++i) {
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    if (ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(static_cast<OBJ_tdst_GameObject_*>(p)))
      part->uc_Flags = static_cast<uint8_t>(part->uc_Flags & ~ANI_C_Flag_BonesDone);
  }
  for (uint32_t i = 0; i < n; ++i) {
    void* p = t->base[i].p;
    if (TAB_b_IsAHole(p)) continue;
    auto* o = static_cast<OBJ_tdst_GameObject_*>(p);
    if ((o->ul_StatusAndControlFlags & (OBJ_CtlFlag_Invisible | OBJ_StFlag_Hidden)) != 0) continue;
    if (!Pending(o)) continue;
    if (IsBone(Father(o))) ANI_EnsureFatherBoneGlobalMatrixIsValid(o);
    // The father's skeleton may be this object's own (a looped hierarchy): do it once.
    if (Pending(o)) ANI_OneBlendingAndBonesHierarchyCall(o);
  }
}

void ANI_RenderBone(OBJ_tdst_GameObject_* bone) {
  if (bone == nullptr || (bone->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) != 0) return;
  if ((bone->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || bone->pst_Base == nullptr ||
      bone->pst_Base->pst_Visu == nullptr)
    return;
  GRO_Render(bone);
}

void ANI_Render(OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDI_pst_GlobalDD;
  ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  if (d != nullptr) d->pst_CurrentAnimObject = object;
  if (part == nullptr || part->pst_Skeleton == nullptr) {
    if (d != nullptr) d->pst_CurrentAnimObject = nullptr;
    return;
  }
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  // An object carrying a shadow modifier finds the floor that may mirror it before its bones draw.
  if (h.pfnb_SetupReflection != nullptr && h.pfnb_SetupReflection(object) != 0 && d != nullptr)
    d->l_Reflection = 1;
  if ((part->uc_RenderRefresh & 0x80) != 0) {
    RefreshHandle(part->ul_VisuWord1, &part->h_Object1);
    RefreshHandle(part->ul_VisuWord2, &part->h_Object2);
    if (d != nullptr) part->ul_LastRenderFrame = d->ul_FrameCount;
  }
  const bool killed = (object->ul_StatusAndControlFlags & ANI_Cul_Ctl_Killed) != 0;
  const bool visible = (object->ul_StatusAndControlFlags & OBJ_StFlag_Visible) != 0;
  // An object that a visibility sector holds hands its sector to the bones it draws.
  const bool sector = (object->uw_Status2 & OBJ_Status2_InSector) != 0 &&
                      (object->uc_TestByte & ANI_Cuc_TestByte_OutsideSectors) == 0;
  auto draw = [&](OBJ_tdst_GameObject_* bone) {
    if (sector) {
      bone->uw_Status2 |= OBJ_Status2_InSector;
      bone->ul_WordA = object->ul_WordA;
    }
    ANI_RenderBone(bone);
  };
  const uint32_t n = ProcessedBones(object, part);
  for (uint32_t i = 0; i < n; ++i) {
    OBJ_tdst_GameObject_* bone = BoneAt(part->pst_Skeleton, i);
    if (bone == nullptr) continue;
    if (killed) bone->ul_StatusAndControlFlags |= ANI_Cul_Ctl_Killed;
    bone->uc_InView = 255;
    if (GizmoCount(bone) > 1) {
      // A bone that is itself a skinned object is drawn where its owner stands.
      const MATH_tdst_Matrix_ kept = *bone->pst_GlobalMatrix;
      *bone->pst_GlobalMatrix = *object->pst_GlobalMatrix;
      draw(bone);
      if (h.pfn_AddToProjectorList != nullptr) h.pfn_AddToProjectorList(bone);
      *bone->pst_GlobalMatrix = kept;
    } else if (visible) {
      if ((bone->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) == 0) {
        MATH_tdst_Matrix_ scratch;
        MATH_tdst_Matrix_* gizmo = Gizmo(object, i);
        ANI_ComputeBoneMatrix(bone, object, gizmo != nullptr ? gizmo : &scratch, 1);
      }
      draw(bone);
    }
  }
  if (d != nullptr) {
    d->l_Reflection = 0;
    d->pst_CurrentAnimObject = nullptr;
  }
  if (h.pfn_ClearReflection != nullptr) h.pfn_ClearReflection();
}


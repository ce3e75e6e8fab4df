/*
 * Implements two modifiers. The first ties its object to the visibility manager as a sector, door,
 * occluder or quadtree: loading fills the element, a separate call registers it once, and
 * destruction removes it again. The second draws its owner's transparent geometry ahead of the
 * normal drawing: applying it only records the pass and the camera in a global, and a later
 * process call does the drawing, once per application. That drawing goes either to the owner's
 * visual or through its bones, and both ways end in the same visual routine, which works on the
 * current display's matrix stack and draw state.
 */
#include "engine/modifiers/MDFmodifier_SectoElement.h"

#include <new>

#include "engine/anim/ANI.h"
#include "engine/anim/ANIbones.h"
#include "engine/base/MATHmatrix.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/visibility/VisibilityManager.h"

// Not owned: set when a pass is applied, cleared when one is unapplied or when the pass it points
// at is destroyed.
MDF_PreDepthPass* g_CurrentPDP = nullptr;

namespace {

using VisibilityManagement::VisibilityManager;

constexpr uint32_t kNoKey = 0xFFFFFFFFu;
constexpr uint32_t kDefaultDoorValue = 4;
// Draw and visual bits the depth pass reads.
constexpr uint32_t kMaskTransparent = 0x40, kMaskAnyTransparent = 0xC0;
constexpr uint32_t kCtlTransparent = 0x10;
constexpr uint32_t kVisuDeferred = 0x20000000, kVisuNeverDeferred = 0x10000000;
constexpr uint8_t kGlowNoDefer = 0x2 | 0x4;
constexpr uint32_t kRenderFlagCleared = 0x400;
constexpr uint32_t kDrawMaskCameraRelative = 0x40000000;
constexpr uint32_t kLevelNoDepth = 0x800;
constexpr uint8_t kKeepBoneMatrix = 0x10;
// Upper bound of the bone walk, which normally ends earlier at the first missing index.
constexpr uint32_t kMaxBones = 256;

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// The validity mask of the geometry's elements under the material.
uint32_t ValidityMask(GRO_tdst_Struct_* material, GEO_tdst_Object_* geometry) {
  // The ids go into a fixed array on the stack, so elements past the 256th have no say in the
  // mask.
  constexpr int32_t kMaxElements = 256;
  int32_t ids[kMaxElements];
  int32_t n = geometry->dst_Element != nullptr ? geometry->l_NbElements : 0;
  if (n > kMaxElements) n = kMaxElements;
  for (int32_t e = 0; e < n; ++e) ids[e] = geometry->dst_Element[e].l_MaterialId;
  return MAT_GetValidityMASK(reinterpret_cast<MAT_tdst_Material_*>(material), -1, ids, n < 0 ? 0 : n);
}

// The element's material: the visual's, or a multi-material's sub-material (clamped to the last one).
GRO_tdst_Struct_* ElementMaterial(GRO_tdst_Struct_* material, const GEO_tdst_ElementIndexedTriangles_& e) {
  if (material == nullptr || material->i_Type != static_cast<int32_t>(GRO_MaterialMulti)) return material;
  auto* multi = reinterpret_cast<MAT_tdst_Multi_*>(material);
  if (multi->l_NumberOfSubMaterials <= 0 || multi->dpst_SubMaterial == nullptr) return nullptr;
  int32_t i = e.l_MaterialId;
  // With three sub-materials an id of 7 uses the last, index 2; a negative id uses index 0.
  if (i >= multi->l_NumberOfSubMaterials) i = multi->l_NumberOfSubMaterials - 1;
  if (i < 0) i = 0;
  MAT_tdst_Material_* sub = multi->dpst_SubMaterial[i];
  return sub != nullptr ? &sub->st_Id : nullptr;
}

bool HasDepthLevel(const MAT_tdst_MultiTexture_* m) {
  // One level without the bit is enough. The counter ends the walk after 64 levels, so even a list
  // that loops back on itself terminates.
  uint32_t n = 0;
  for (const MAT_tdst_MTLevel_* l = m->pst_FirstLevel; l != nullptr && n < 64; l = l->pst_NextLevel, ++n)
    if ((l->ul_Flags & kLevelNoDepth) == 0) return true;
  return false;
}

}  // namespace

// ---- Sectorisation element ----

MDF_SectoElement::MDF_SectoElement(OBJ_tdst_GameObject_* owner, MDF_SectoElement* source)
    : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ApplyGen;
  st_Element = {VIS_Cul_SectoSector, 0, kNoKey, kNoKey, kDefaultDoorValue, kDefaultDoorValue, nullptr};
  if (source != nullptr) {
    st_Element = source->st_Element;
    // With the bit left set, registration would return at once and the copy's own object would
    // never be added.
    st_Element.ul_Flags &= ~MDF_Cul_SectoRegistered;
    // The partition belongs to the source.
    st_Element.p_LightPartition = nullptr;
  }
}

// The removal is chosen by kind and does not look at the registered bit, so the kind must still be
// the one the object was registered under. It is also requested for an element that was never
// registered.
MDF_SectoElement::~MDF_SectoElement() {
  VisibilityManager* vm = VisibilityManager::GetInstance();
  if (pst_GO != nullptr) {
    switch (st_Element.ul_Kind) {
      case VIS_Cul_SectoSector:
        vm->RemoveSector(pst_GO);
        break;
      case VIS_Cul_SectoDoor:
        vm->RemoveDoor(pst_GO);
        break;
      case VIS_Cul_SectoOccluder:
        vm->RemoveOccluder(pst_GO);
        break;
      case VIS_Cul_SectoQuadtree:
        vm->RemoveQuadtree(pst_GO);
        break;
      default:
        break;
    }
  }
  // The element owns its light partition, which is why copies start without one.
  GAO_ModifierSectorisationElement_DestroyLightPartition(st_Element.p_LightPartition);
  st_Element.p_LightPartition = nullptr;
}

uint32_t MDF_SectoElement::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  // Version 0 or a failed read leaves the element at its present values.
  if (!r.Ok() || version == 0) return r.Result();
  VIS_tdst_SectoElement_& e = st_Element;
  e.ul_Kind = r.U32();
  // The two sector keys moved between versions: up to version 2 they come before the flags for
  // every kind, from version 3 after them and for doors only. A version 4 door is therefore seven
  // words (version, kind, flags, two keys, two depths), while a version 4 sector is just the first
  // three.
  if (version <= 2) {
    e.ul_FirstSectorKey = r.U32();
    e.ul_SecondSectorKey = r.U32();
  }
  // Host: the registered bit is the running state of this modifier, not of the data it came from.
  e.ul_Flags = r.U32() & ~MDF_Cul_SectoRegistered;
  // Version 2 sectors carry one more word; it is read only to keep the cursor in step.
  if (version == 2 && e.ul_Kind == VIS_Cul_SectoSector) r.U32();
  if (version >= 3 && e.ul_Kind == VIS_Cul_SectoDoor) {
    e.ul_FirstSectorKey = r.U32();
    e.ul_SecondSectorKey = r.U32();
  }
  // Doors older than version 4 keep the depth values the element already had, 4 and 4 after
  // construction.
  if (version >= 4 && e.ul_Kind == VIS_Cul_SectoDoor) {
    e.ul_DepthFirst = r.U32();
    e.ul_DepthSecond = r.U32();
  }
  return r.Result();
}

void GAO_ModifierSectorisationElement_Register(MDF_Modifier* modifier) {
  if (modifier == nullptr || modifier->ul_Type != MDF_Cul_Type_SectoElement) return;
  auto* s = static_cast<MDF_SectoElement*>(modifier);
  VIS_tdst_SectoElement_& e = s->st_Element;
  // Makes repeated calls harmless: only the first one reaches the manager.
  if ((e.ul_Flags & MDF_Cul_SectoRegistered) != 0) return;
  VisibilityManager* vm = VisibilityManager::GetInstance();
  switch (e.ul_Kind) {
    case VIS_Cul_SectoSector:
      vm->AddSector(s->pst_GO);
      break;
    case VIS_Cul_SectoDoor:
      vm->AddDoor(s->pst_GO);
      break;
    case VIS_Cul_SectoOccluder:
      vm->AddOccluder(s->pst_GO);
      break;
    case VIS_Cul_SectoQuadtree:
      vm->AddQuadtree(s->pst_GO);
      break;
    default:
      break;
  }
  // Set for an unknown kind too, although nothing was added for it.
  e.ul_Flags |= MDF_Cul_SectoRegistered;
}

// Returns a pointer into the modifier itself, not a copy, so it lasts only as long as the
// modifier; null when the object has no such modifier.
VIS_tdst_SectoElement_* GAO_pst_ModifierSectorisationElement_Get(OBJ_tdst_GameObject_* object) {
  MDF_Modifier* m = MDF_pst_GetByType(object, MDF_Cul_Type_SectoElement, 0, 0);
  return m != nullptr ? &static_cast<MDF_SectoElement*>(m)->st_Element : nullptr;
}

void GAO_ModifierSectorisationElement_DestroyLightPartition(void* partition) {
  // The cast back to the real type is needed for its destructor to run; a null partition is simply
  // ignored by delete.
  delete static_cast<LIGHT_Partition*>(partition);
}

// ---- Pre-depth pass ----

MDF_PreDepthPass::MDF_PreDepthPass(OBJ_tdst_GameObject_* owner, MDF_PreDepthPass*) : MDF_Modifier(owner) {
  ul_Flags = MDF_C_Modifier_ObjectPass;
  // The source is ignored, so a copied pass also starts with an identity camera until it is first
  // applied.
  MATH_SetIdentityMatrix(&st_CameraMatrix);
}

MDF_PreDepthPass::~MDF_PreDepthPass() {
  // Host: a pass destroyed while applied would leave the draw lists a dangling current pass.
  if (g_CurrentPDP == this) g_CurrentPDP = nullptr;
}

// Draws nothing: it makes this pass current, re-arms it for one processing and copies the top of
// the matrix stack as the camera. Without a display or a current matrix the earlier camera stays.
void MDF_PreDepthPass::Apply(GEO_tdst_Object_*) {
  g_CurrentPDP = this;
  uc_Processed = 0;
  if (GDInterface* d = GDInterface::GetCurrent();
      d != nullptr && d->st_MatrixStack.pst_CurrentMatrix != nullptr)
    st_CameraMatrix = *d->st_MatrixStack.pst_CurrentMatrix;
}

// Clears the global without checking that it holds this pass, so passes have to be applied one
// after another, not nested.
void MDF_PreDepthPass::Unapply(GEO_tdst_Object_*) { g_CurrentPDP = nullptr; }

MDF_PreDepthPass* GAO_ModifierPreDepthPass_GetCurrent() { return g_CurrentPDP; }

void GAO_ModifierPreDepthPass_Process(MDF_PreDepthPass* pass) {
  if (pass == nullptr || pass->uc_Processed != 0) return;
  // Marked before the checks below, so a pass that cannot draw is not tried again until it is next
  // applied.
  pass->uc_Processed = 1;
  OBJ_tdst_GameObject_* owner = pass->pst_GO;
  GDInterface* d = GDInterface::GetCurrent();
  if (owner == nullptr || d == nullptr || d->st_MatrixStack.pst_CurrentMatrix == nullptr) return;
  // Host: the draw lists reset the stack to the remembered draw's own matrix before this call; the depth
  // is drawn from the camera the pass saw when it was applied, and the draw's stack is put back after.
  const MATH_tdst_Matrix_ drawTop = *d->st_MatrixStack.pst_CurrentMatrix;
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &pass->st_CameraMatrix);
  // An owner with both flags is drawn through its visual only; its bones are then not visited.
  if ((owner->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0)
    GAO_ModifierPreDepthPass_ApplyVisu(owner);
  else if ((owner->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0)
    GAO_ModifierPreDepthPass_ApplyAnims(owner);
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &drawTop);
  // Drawing aimed this pointer at a stack entry that has since been popped, so it is set again to
  // the restored top.
  d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
}

void GAO_ModifierPreDepthPass_ApplyVisu(OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDInterface::GetCurrent();
  GRO_tdst_Visu_* v = VisualOf(object);
  if (d == nullptr || v == nullptr || v->pst_Object == nullptr ||
      v->pst_Object->i_Type != static_cast<int32_t>(GRO_Geometric))
    return;
  auto* geometry = reinterpret_cast<GEO_tdst_Object_*>(v->pst_Object);
  GRO_tdst_Struct_* material = v->pst_Material;
  // The geometry needs one of the two transparency bits. 0x40 is enough alone; with only 0x80 the
  // object's control flag or the visual's deferred bit must be set as well. A mask of 0x80 with
  // neither is skipped, and so is a mask of 0 even when both are set. The never-deferred and glow
  // bits then veto whatever has passed.
  const uint32_t m = ValidityMask(material, geometry);
  if ((m & kMaskAnyTransparent) == 0) return;
  if ((m & kMaskTransparent) == 0 && (object->ul_StatusAndControlFlags & kCtlTransparent) == 0 &&
      (v->ul_DrawMask & kVisuDeferred) == 0)
    return;
  if ((v->ul_DrawMask & kVisuNeverDeferred) != 0 || (v->uc_Glow & kGlowNoDefer) != 0) return;

  // The display's current object, graphic object and points are filled in before the draw is
  // opened, so that the calls below find this object's state and not the previous one's.
  d->pst_CurrentGraphicObject = v->pst_Object;
  d->pst_CurrentObject = object;
  d->pst_LegacyPoints = geometry->dst_Point;
  d->BeforeDrawObject();
  d->SetTextureBlending(0xFFFFFFFFu, 64, 0, 0);
  d->ul_RenderFlags &= ~kRenderFlagCleared;
  if (geometry->p_SKN_Objectponderation != nullptr) GEO_SKN_Compute4Display(object, geometry);

  MATH_tdst_Matrix_* om = object->pst_GlobalMatrix;
  // Each branch makes one push, matched by the single pop at the end; a new branch must do the
  // same or the stack drifts with every object drawn.
  if (om == nullptr) {
    SOFT_l_MatrixStack_Push(&d->st_MatrixStack, const_cast<MATH_tdst_Matrix_*>(&MATH_gst_IdentityMatrix));
  } else if ((d->ul_DrawMask & kDrawMaskCameraRelative) != 0) {
    MATH_tdst_Matrix_ copy = *om;
    MATH_tdst_Matrix_ rel;
    // Here the object's matrix is combined with the camera's first, and the product is what gets
    // pushed.
    MATH_MulMatrixMatrix(&rel, &copy, &d->st_Camera.st_Matrix);
    SOFT_l_MatrixStack_Push(&d->st_MatrixStack, &rel);
  } else if ((object->ul_IdentityFlags & GRO_Cul_IdFlag_LookAt) != 0) {
    GRO_PushLookAtMatrix(d, object);
  } else {
    SOFT_l_MatrixStack_Push(&d->st_MatrixStack, om);
  }
  // The push moved the top of the stack, so the pointer and the view matrix are taken from the new
  // entry.
  d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);

  // The draw mask is put back after each element, so nothing one draw changes in it carries over
  // to the next.
  const uint32_t mode = d->ul_DrawMask;
  const uint32_t points = geometry->l_NbPoints > 0 ? static_cast<uint32_t>(geometry->l_NbPoints) : 0u;
  for (int32_t i = 0; geometry->dst_Element != nullptr && i < geometry->l_NbElements; ++i) {
    GEO_tdst_ElementIndexedTriangles_* e = &geometry->dst_Element[i];
    GRO_tdst_Struct_* em = ElementMaterial(material, *e);
    // Only multi-texture materials are drawn. This check must come before the level test, which
    // casts the material to that type.
    if (em == nullptr || em->i_Type != static_cast<int32_t>(GRO_MaterialMultiTexture)) continue;
    MAT_gst_DrawState.pst_CurrentMaterial = reinterpret_cast<MAT_tdst_Material_*>(em);
    if (!HasDepthLevel(reinterpret_cast<MAT_tdst_MultiTexture_*>(em))) continue;
    // The points are read through the display, not from the geometry, so a point array substituted
    // there since the assignment above is the one drawn.
    d->DrawIndexedTriangles(e, d->pst_LegacyPoints, geometry->dst_UV, points);
    d->ul_DrawMask = mode;
  }
  d->AfterDrawObject();
  SOFT_l_MatrixStack_Pop(&d->st_MatrixStack);
}

// Draws the bone's own visual and goes no deeper: a bone without a visual is passed over, even if
// it has a skeleton.
void GAO_ModifierPreDepthPass_ApplyBone(OBJ_tdst_GameObject_* bone) {
  if (bone == nullptr || (bone->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) != 0) return;
  if ((bone->ul_IdentityFlags & OBJ_IdFlag_Visual) != 0) GAO_ModifierPreDepthPass_ApplyVisu(bone);
}

void GAO_ModifierPreDepthPass_ApplyAnims(OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr || object == nullptr) return;
  d->pst_CurrentAnimObject = object;
  for (uint32_t i = 0; i < kMaxBones; ++i) {
    OBJ_tdst_GameObject_* bone = ANI_pst_GetBone(object, i);
    // Bone indices are taken as consecutive, so the first gap ends the walk.
    if (bone == nullptr) break;
    // Set before the visibility checks, so invisible bones get it too.
    bone->uc_InView = 255;
    // Having a bone at index 1 is what marks a bone as carrying its own skeleton.
    const bool ownSkeleton =
        (bone->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 && ANI_pst_GetBone(bone, 1) != nullptr;
    if (ownSkeleton && bone->pst_GlobalMatrix != nullptr && object->pst_GlobalMatrix != nullptr) {
      // Such a bone is drawn with the object's global matrix in place of its own. Its matrix is
      // put back only if the object has the keep bit; otherwise it goes on holding the object's
      // matrix after this pass.
      const bool keep = (object->uc_LoadedB & kKeepBoneMatrix) != 0;
      const MATH_tdst_Matrix_ saved = *bone->pst_GlobalMatrix;
      *bone->pst_GlobalMatrix = *object->pst_GlobalMatrix;
      GAO_ModifierPreDepthPass_ApplyBone(bone);
      if (keep) *bone->pst_GlobalMatrix = saved;
    } else {
      if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0 &&
          (bone->ul_StatusAndControlFlags & OBJ_CtlFlag_Invisible) == 0 &&
          bone->pst_GlobalMatrix != nullptr) {
        MATH_tdst_Matrix_ local;
        // Done before the draw, which reads the bone's global matrix; the local result is not used
        // here. Invisible bones skip the computation, since they are not drawn.
        ANI_ComputeBoneMatrix(bone, object, &local, 1);
      }
      GAO_ModifierPreDepthPass_ApplyBone(bone);
    }
  }
  // The returns above come before the pointer is set, so it never outlives this function.
  d->pst_CurrentAnimObject = nullptr;
}

/*
 * Fades an object down to a minimum alpha while it stands before the main actors, and back up
 * afterwards. Apply tests the object's sphere against the camera and the actors, or uses the
 * l_Occluding set from outside for a registered occluder, then steps f_Alpha by the frame time and
 * shows the see-through copy; Unapply puts the own material back. The copy enters the visual
 * without a change of reference counts, so an Apply that shows it has to be followed by an
 * Unapply. The manager keeps the table of registered objects and changes it under a critical
 * section.
 */
#include "engine/modifiers/MDFmodifier_AlphaOccluder.h"
#include "platform/host/hook_table.h"

#include <new>

#include "engine/base/CriticalSections.h"
#include "engine/base/MATHvector.h"
#include "engine/base/TAB.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFmodifier_AlphaFade.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/INTmain.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/MATstruct.h"

int32_t g_bModifierAlphaOccluder_Enable = 1;

namespace {

host::HookTable<MDF_tdst_OccluderHooks_> s_Hooks("alpha occluders");
// The table in force, or one whose slots are all empty.
const MDF_tdst_OccluderHooks_& Hooks() { return s_Hooks.InForce(); }

float FrameStep() {
  const CTimeManager* t = CTimeManager::GetInstance();
  // Without a time manager the step is 0 and a running fade stands still.
  return t != nullptr ? t->GetDT() : 0.0f;
}

// The see-through copy blends, and carries the occluder's alpha while it is shown: this is how the
// alpha reaches the picture (the renderer draws an object with control flag 0x10 from its transparent
// list).
GRO_tdst_Struct_* Duplicate(OBJ_tdst_GameObject_* object, GRO_tdst_Struct_* material) {
  MAT_tdst_Material_* copy = MAT_DuplicateMaterial(reinterpret_cast<MAT_tdst_Material_*>(material));
  if (copy == nullptr) return nullptr;
  MaterialPrepareMaterialForAlpha(&copy->st_Id, MDF_pst_VisualGeometry(object));
  return &copy->st_Id;
}
void Release(GRO_tdst_Struct_* material) {
  if (material != nullptr) MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(material));
}

// Puts a material in the visual without touching reference counts.
void Show(OBJ_tdst_GameObject_* object, GRO_tdst_Struct_* material) {
  // A null material is refused, so a failed duplication leaves the visual as it was. Since no
  // count changes, the visual's reference still belongs to the own material while the copy is
  // shown.
  if (material == nullptr || object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 ||
      object->pst_Base == nullptr)
    return;
  if (auto* v = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu)) v->pst_Material = material;
}

void Register(OBJ_tdst_GameObject_* object, bool on) {
  GAO_ModifierAlphaOccluderManager* m = GAO_ModifierAlphaOccluderManager::sm_pInstance;
  if (m == nullptr || object == nullptr) return;
  if (on)
    m->Add(object);
  else
    m->Remove(object);
}

}  // namespace

// ---- Switch and hooks ----

void GAO_ModifierAlphaOccluder_SetGlobalEnable(int32_t on) { g_bModifierAlphaOccluder_Enable = on; }
int32_t GAO_ModifierAlphaOccluder_GetGlobalEnable() { return g_bModifierAlphaOccluder_Enable; }

void MDF_SetOccluderHooks(const MDF_tdst_OccluderHooks_* hooks) {
  s_Hooks.Install(hooks);
}
const MDF_tdst_OccluderHooks_* MDF_pst_GetOccluderHooks() {
  return s_Hooks.Get();
}

// ---- Manager ----

GAO_ModifierAlphaOccluderManager* GAO_ModifierAlphaOccluderManager::sm_pInstance = nullptr;

void GAO_ModifierAlphaOccluderManager::Create() {
  // A second call keeps the existing manager. A failed allocation leaves the pointer null, which
  // Register tests for.
  if (sm_pInstance == nullptr) sm_pInstance = new (std::nothrow) GAO_ModifierAlphaOccluderManager;
}

void GAO_ModifierAlphaOccluderManager::Destroy() {
  delete sm_pInstance;
  // Cleared so that occluders destroyed after the manager skip their removal.
  sm_pInstance = nullptr;
}

GAO_ModifierAlphaOccluderManager::GAO_ModifierAlphaOccluderManager() {
  pst_Table = new (std::nothrow) TAB_tdst_PFtable_{};
  // The table may be missing after a failed allocation; Add, Remove and the destructor each test
  // for that.
  if (pst_Table != nullptr) TAB_PFtable_Init(pst_Table, 128, 0.1f);
}

GAO_ModifierAlphaOccluderManager::~GAO_ModifierAlphaOccluderManager() {
  if (pst_Table == nullptr) return;
  TAB_PFtable_Close(pst_Table);
  delete pst_Table;
}

void GAO_ModifierAlphaOccluderManager::Add(OBJ_tdst_GameObject_* object) {
  // Add and Remove take the same section, so two threads cannot change the table at once.
  CriticalSections::AutoSection cs(CriticalSections::eCS_AlphaOccluders);
  if (pst_Table != nullptr && object != nullptr) TAB_PFtable_AddElemWithDataAndResize(pst_Table, object, 0);
}

void GAO_ModifierAlphaOccluderManager::Remove(OBJ_tdst_GameObject_* object) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_AlphaOccluders);
  if (pst_Table != nullptr && object != nullptr) TAB_PFtable_RemoveElemWithPointer(pst_Table, object);
}

// ---- Occluder ----

MDF_AlphaOccluder::MDF_AlphaOccluder(OBJ_tdst_GameObject_* owner, MDF_AlphaOccluder* source)
    : MDF_Modifier(owner) {
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  if (source != nullptr) {
    ul_OccluderFlags = source->ul_OccluderFlags;
    f_MinAlpha = source->f_MinAlpha;
    f_FadeSpeed = source->f_FadeSpeed;
    f_RadiusScale = source->f_RadiusScale;
    st_Offset = source->st_Offset;
  }
  // The own material is held without a reference, on the strength of the visual's. Reinit has to
  // run when the visual gets another material.
  pst_OwnMaterial = MDF_pst_VisualMaterial(owner);
  pst_SeeThroughMaterial = Duplicate(owner, pst_OwnMaterial);
  UpdateCenterAndRadius();
}

MDF_AlphaOccluder::~MDF_AlphaOccluder() {
  // The table stores the bare object pointer, so the object is taken out before its occluder goes.
  if ((ul_OccluderFlags & MDF_Cul_AlphaOccluder_Registered) != 0) Register(pst_GO, false);
  // The copy never stays in the visual past a draw; should it be there, the own material goes back.
  if (pst_SeeThroughMaterial != nullptr && MDF_pst_VisualMaterial(pst_GO) == pst_SeeThroughMaterial)
    Show(pst_GO, pst_OwnMaterial);
  // Released last, after the visual has stopped pointing at the copy.
  Release(pst_SeeThroughMaterial);
}

uint32_t MDF_AlphaOccluder::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  // Payloads before version 2 have no flags word and count as registered.
  if (version >= 2)
    ul_OccluderFlags = r.U32();
  else
    ul_OccluderFlags |= MDF_Cul_AlphaOccluder_Registered;
  f_MinAlpha = r.F32();
  f_FadeSpeed = r.F32();
  if (version >= 3) {
    f_RadiusScale = r.F32();
    r.Vec(&st_Offset);
  } else {
    f_RadiusScale = 1.0f;
    st_Offset = {0.0f, 0.0f, 0.0f};
  }
  return r.Result();
}

float MDF_AlphaOccluder::GetRadius() const {
  const OBJ_tdst_GameObject_* o = pst_GO;
  if (o == nullptr || o->pst_BV == nullptr) return 0.0f;
  const OBJ_tdst_BoundingVolume_& bv = *o->pst_BV;
  const int32_t kind = Hooks().pfnl_BVType != nullptr ? Hooks().pfnl_BVType(pst_GO) : 0;
  // For these two kinds the x of the upper corner holds the radius, not a coordinate.
  if (kind == 1 || kind == 2) return bv.st_GMax.x;
  const float x = bv.st_GMax.x - bv.st_GMin.x, y = bv.st_GMax.y - bv.st_GMin.y,
              z = bv.st_GMax.z - bv.st_GMin.z;
  // A box of 2 by 6 by 4 gives 3. The corners lie outside that sphere, so f_RadiusScale is the way
  // to widen it.
  const float largest = x > y ? (x > z ? x : z) : (y > z ? y : z);
  return 0.5f * largest;
}

void MDF_AlphaOccluder::UpdateCenterAndRadius() {
  f_Radius = f_RadiusScale * GetRadius();
  OBJ_tdst_GameObject_* o = pst_GO;
  MATH_tdst_Vector_ c{0.0f, 0.0f, 0.0f};
  if (o != nullptr && o->pst_GlobalMatrix != nullptr) {
    if (Hooks().pfn_ComputeBVCenter != nullptr && o->pst_BV != nullptr)
      Hooks().pfn_ComputeBVCenter(o, &c);
    else
      c = o->pst_GlobalMatrix->T;
  }
  // The offset is added along the world axes, without the object's rotation. For an object without
  // a matrix the centre is the offset alone.
  MATH_AddVector(&st_Center, &c, &st_Offset);
}

void MDF_AlphaOccluder::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = pst_GO;
  GDInterface* d = GDInterface::GetCurrent();
  if (o == nullptr) return;
  const bool enabled = g_bModifierAlphaOccluder_Enable != 0;
  // A registered occluder skips the test and keeps the l_Occluding it was given since the last
  // Unapply.
  if (enabled && (ul_OccluderFlags & MDF_Cul_AlphaOccluder_Registered) == 0 && d != nullptr) {
    UpdateCenterAndRadius();
    l_Occluding = 0;
    OBJ_tdst_GameObject_* a1 = Hooks().pfnp_MainActor != nullptr ? Hooks().pfnp_MainActor(0) : nullptr;
    OBJ_tdst_GameObject_* a2 = Hooks().pfnp_MainActor != nullptr ? Hooks().pfnp_MainActor(1) : nullptr;
    // An actor without a matrix has no position and counts as absent.
    if (a1 != nullptr && a1->pst_GlobalMatrix == nullptr) a1 = nullptr;
    if (a2 != nullptr && a2->pst_GlobalMatrix == nullptr) a2 = nullptr;
    const MATH_tdst_Vector_ camera = d->st_Camera.st_Matrix.T;
    if (a1 != nullptr && a2 != nullptr) {
      // In the horizontal plane.
      MATH_tdst_Vector_ c = camera, p1 = a1->pst_GlobalMatrix->T, p2 = a2->pst_GlobalMatrix->T, s = st_Center;
      // With both actors the test takes the triangle between the camera and the two of them;
      // zeroing z leaves heights out of it.
      c.z = p1.z = p2.z = s.z = 0.0f;
      // Actors with nearly the same x are moved apart by 0.1, so that two on one spot do not
      // reduce that side of the triangle to a point.
      if (p1.x - p2.x < 0.0001f && p2.x - p1.x < 0.0001f) p2.x += 0.1f;
      l_Occluding = INT_SphereTriangle(&s, f_Radius, &c, &p1, &p2);
    } else if (a1 != nullptr) {
      const MATH_tdst_Vector_ from = a1->pst_GlobalMatrix->T;
      MATH_tdst_Vector_ dir;
      MATH_SubVector(&dir, &camera, &from);
      const float n = MATH_f_NormVector(&dir);
      // A camera exactly at the actor gives a zero vector, which is left as it is instead of being
      // divided by 0.
      if (n != 0.0f) MATH_ScaleEqualVector(&dir, 1.0f / n);
      const INT_tdst_Sphere_ sphere{st_Center, f_Radius};
      l_Occluding = INT_RaySphere(&from, &dir, &sphere);
    }
  }
  // At a speed of 2 and a frame of 0.02 s the step is 0.04, so going from 1 to 0.5 takes about a
  // quarter of a second.
  const float step = f_FadeSpeed * FrameStep();
  if (enabled && l_Occluding != 0) {
    Show(o, pst_SeeThroughMaterial);
    o->ul_StatusAndControlFlags |= MDF_Cul_CtlFlag_SeeThrough;
    if (f_Alpha > f_MinAlpha) {
      f_Alpha -= step;
      if (f_Alpha < f_MinAlpha) f_Alpha = f_MinAlpha;
    }
  } else if (f_Alpha < 1.0f) {
    // The way back has the same speed. The copy is still shown on the frame that reaches 1; the
    // next Apply falls through to the return and leaves the own material in place.
    f_Alpha += step;
    if (f_Alpha > 1.0f) f_Alpha = 1.0f;
    Show(o, pst_SeeThroughMaterial);
    o->ul_StatusAndControlFlags |= MDF_Cul_CtlFlag_SeeThrough;
  } else {
    return;
  }
  MaterialSetAlpha(pst_SeeThroughMaterial, pst_OwnMaterial, MDF_pst_VisualGeometry(o), f_Alpha);
}

void MDF_AlphaOccluder::Unapply(GEO_tdst_Object_*) {
  if (pst_GO == nullptr) return;
  pst_GO->ul_StatusAndControlFlags &= ~MDF_Cul_CtlFlag_SeeThrough;
  // The result is good for one draw: a registered occluder has to be told again before the next
  // one, or it starts to fade back.
  l_Occluding = 0;
  // Host: the own material goes back only over the copy, so that an occluder made before its object had
  // a material (or without a copy) never takes the visual's material away.
  if (pst_SeeThroughMaterial != nullptr && MDF_pst_VisualMaterial(pst_GO) == pst_SeeThroughMaterial)
    Show(pst_GO, pst_OwnMaterial);
}

void MDF_AlphaOccluder::Reinit() {
  // Belongs between draws, when Unapply has put the own material back, because whatever the visual
  // shows now becomes the new own material.
  GRO_tdst_Struct_* now = MDF_pst_VisualMaterial(pst_GO);
  if (now == pst_OwnMaterial) return;
  if ((ul_OccluderFlags & MDF_Cul_AlphaOccluder_Registered) != 0) {
    Register(pst_GO, false);
    Register(pst_GO, true);
  }
  Release(pst_SeeThroughMaterial);
  l_Occluding = 0;
  // The new copy starts opaque, so a fade under way on the old material is dropped.
  f_Alpha = 1.0f;
  pst_OwnMaterial = now;
  pst_SeeThroughMaterial = Duplicate(pst_GO, now);
}

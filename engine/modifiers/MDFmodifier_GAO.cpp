// Look-at and paste modifiers.
#include "engine/modifiers/MDFmodifier_GAO.h"

#include <cmath>

#include "engine/anim/ANI.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/modifiers/MDFmodifier_ProceduralBone.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDInterface.h"

namespace {

// The object whose modifiers are being applied: the display's current object, else the owner.
OBJ_tdst_GameObject_* Current(const MDF_Modifier* m) {
  // The owner stands in only when the display has no current object. A current object without a
  // global matrix gives null, not the owner.
  const GDInterface* d = GDInterface::GetCurrent();
  OBJ_tdst_GameObject_* o = d != nullptr && d->pst_CurrentObject != nullptr ? d->pst_CurrentObject : m->pst_GO;
  return o != nullptr && o->pst_GlobalMatrix != nullptr ? o : nullptr;
}

const CAM_tdst_Camera_* Camera() {
  const GDInterface* d = GDInterface::GetCurrent();
  return d != nullptr ? &d->st_Camera : nullptr;
}

void ComputeLocal(OBJ_tdst_GameObject_* o) {
  // The hook is optional; while it is unset the local matrix stays as it was.
  if (MDF_ShellHooks().pfn_ComputeLocalWhenHie != nullptr) MDF_ShellHooks().pfn_ComputeLocalWhenHie(o);
}

// unit(v); false (v untouched) when v has no length.
bool Normalize(MATH_tdst_Vector_* v) {
  const float n = MATH_f_NormVector(v);
  // Written as a negated comparison so that a NaN length is refused along with zero.
  if (!(n > 0.0f)) return false;
  MATH_ScaleEqualVector(v, 1.0f / n);
  return true;
}

// Scale lives in its own words beside the axes, which stay as they are; the type bit marks the
// matrix as carrying it.
void SetScaleWords(MATH_tdst_Matrix_* m, float x, float y, float z) {
  m->Sx = x;
  m->Sy = y;
  m->Sz = z;
  m->lType |= MATH_Ci_Scale;
}

bool Valid(const OBJ_tdst_GameObject_* o) { return o != nullptr && o->pst_GlobalMatrix != nullptr; }

// A paste's record: a word nothing reads, then the key of the object whose matrix part it pastes.
uint32_t LoadPasteSource(MDF_Modifier* m, char* cursor, const char* end, OBJ_tdst_GameObject_** source) {
  MDF_Reader r(cursor, end);
  r.U32();
  const uint32_t key = r.U32();
  // Tested before the reference is made, so a key from a record cut short never replaces the
  // source.
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  MDF_MakeObjectRef(m, key, reinterpret_cast<uintptr_t*>(source));
  m->ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

}  // namespace

// ---- Semi look-at ----

MDF_SemiLookAt::MDF_SemiLookAt(OBJ_tdst_GameObject_* owner, MDF_SemiLookAt*) : MDF_Modifier(owner) {}

uint32_t MDF_SemiLookAt::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

void MDF_SemiLookAt::Apply(GEO_tdst_Object_*) {
  OBJ_tdst_GameObject_* o = Current(this);
  const CAM_tdst_Camera_* cam = Camera();
  if (o == nullptr || cam == nullptr) return;
  // Has to run before the matrix is read, since both the offset to the camera and the K axis come
  // from the global matrix.
  GAO_MDFComputeGlobalWhenHie(o);
  MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &m->T, &cam->st_Matrix.T);
  // The test is on the offset as it stands, not normalised.
  if (std::fabs(MATH_f_DotProduct(&d, &m->K)) > 0.9999f) return;
  MATH_tdst_Vector_ i, j;
  MATH_CrossProduct(&i, &d, &m->K);
  if (!Normalize(&i)) return;
  MATH_CrossProduct(&j, &m->K, &i);
  m->I = i;
  m->J = j;
  m->lType |= MATH_Ci_Rotation;
  ComputeLocal(o);
}

// ---- Special look-at ----

MDF_SpecialLookAt::MDF_SpecialLookAt(OBJ_tdst_GameObject_* owner, MDF_SpecialLookAt* source) : MDF_Modifier(owner) {
  if (source != nullptr) {
    c_Mode = source->c_Mode;
    l_GroupRank = source->l_GroupRank;
    pst_Target = source->pst_Target;
    l_TargetChannel = source->l_TargetChannel;
    f_Distance = source->f_Distance;
    af_Unused[0] = source->af_Unused[0];
    af_Unused[1] = source->af_Unused[1];
  }
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

uint32_t MDF_SpecialLookAt::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  const uint32_t version = r.U32();
  // Only the low byte counts: a word of 0x102 selects mode 2.
  c_Mode = static_cast<int8_t>(r.U32() & 0xFF);
  f_Distance = r.F32();
  l_GroupRank = r.S32();
  const uint32_t key = r.U32();
  af_Unused[0] = r.F32();
  af_Unused[1] = r.F32();
  // Records before version 29 have no channel word; -1 makes Reinit leave the target alone.
  l_TargetChannel = version >= 29 ? r.S32() : -1;
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  pst_Target = nullptr;
  // The key is always read to keep the later fields in step, but it is used only without a group
  // rank, since Apply otherwise looks the target up itself.
  if (l_GroupRank == -1) MDF_MakeObjectRef(this, key, reinterpret_cast<uintptr_t*>(&pst_Target));
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  return r.Result();
}

void MDF_SpecialLookAt::Reinit() {
  if (l_TargetChannel == -1 || pst_GO == nullptr) return;
  OBJ_tdst_GameObject_* reference = ANI_pst_GetReference(pst_GO);
  if (reference == nullptr) return;
  // A channel with no bone keeps the target it had, such as the one Load made from the key.
  if (OBJ_tdst_GameObject_* bone = ANI_pst_GetObjectByAICanal(reference, static_cast<uint32_t>(l_TargetChannel) & 0xFF))
    pst_Target = bone;
}

void MDF_SpecialLookAt::Apply(GEO_tdst_Object_*) {
  // The group member takes precedence over a target set by Load or Reinit, and is looked up on
  // every run because the group's contents may differ.
  if (l_GroupRank != -1)
    pst_Target = GAO_MDFGroupGetByRank(MDF_Modifier_GetCurGroup(this), static_cast<uint32_t>(l_GroupRank));
  OBJ_tdst_GameObject_* o = Current(this);
  const CAM_tdst_Camera_* cam = Camera();
  if (o == nullptr || cam == nullptr) return;
  MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  const MATH_tdst_Matrix_& c = cam->st_Matrix;
  switch (c_Mode) {
    case MDF_Cc_LookAt_CameraQuad: {
      MATH_tdst_Vector_ ahead;
      MATH_ScaleVector(&ahead, &c.K, f_Distance);
      MATH_AddVector(&m->T, &c.T, &ahead);
      m->I = c.I;
      MATH_NegVector(&m->J, &c.K);
      MATH_NegVector(&m->K, &c.J);
      m->lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
      // Screen position 0, 0 at the quad's depth, taken back to camera space, tells how far the
      // view reaches there.
      const MATH_tdst_Vector_ corner{0.0f, 0.0f, f_Distance};
      MATH_tdst_Vector_ seen;
      CAM_2Dto3DCamera2(cam, &seen, &corner);
      // Host: without an oriented box, or with a box of no width or depth, the quad keeps its scale
      // (the console divided by the box's words whatever they were).
      const OBJ_tdst_BoundingVolume_* bv =
          (o->ul_IdentityFlags & OBJ_IdFlag_OrientedBox) != 0 ? o->pst_BV : nullptr;
      // Dividing the view's reach by the box's own makes the two edges meet: a reach of -4 over a
      // box minimum of -0.5 gives a scale of 8. The minus on the last scale goes with K being the
      // camera's J negated.
      if (bv != nullptr && bv->st_OMin.x != 0.0f && bv->st_OMin.z != 0.0f)
        SetScaleWords(m, seen.x / bv->st_OMin.x, 1.0f, -(seen.y / bv->st_OMin.z));
      break;
    }
    case MDF_Cc_LookAt_SphereSilhouette: {
      if (!Valid(pst_Target)) return;
      const float r = f_Distance;
      const MATH_tdst_Vector_ p = pst_Target->pst_GlobalMatrix->T;
      MATH_tdst_Vector_ d;
      MATH_SubVector(&d, &c.T, &p);
      const float dd = MATH_f_SqrNormVector(&d);
      if (!(dd > 0.0f)) return;  // the camera on the target: no direction
      MATH_tdst_Vector_ toward;
      // Lines from the camera touch a sphere of radius r in a circle whose centre lies r * r /
      // distance from the sphere's centre. With r = 5 and the camera 10 away, that is 2.5 towards
      // the camera.
      MATH_ScaleVector(&toward, &d, r * r / dd);
      MATH_AddVector(&m->T, &p, &toward);
      MATH_tdst_Vector_ e;
      MATH_SubVector(&e, &m->T, &p);
      const float h = MATH_f_NormVector(&e);
      // Pythagoras gives the circle's radius: 25 - 6.25 = 18.75, so rho is about 4.33. With the
      // camera inside the sphere the difference is negative and the disc shrinks to nothing; at
      // distance 4, h is 6.25, more than r.
      const float rest = r * r - h * h;
      const float rho = rest > 0.0f ? fOptSqrt(rest) : 0.0f;
      MATH_ScaleVector(&m->J, &d, -1.0f / std::sqrt(dd));
      MATH_CrossProduct(&m->K, &c.I, &m->J);
      if (!Normalize(&m->K)) return;
      MATH_CrossProduct(&m->I, &m->J, &m->K);
      m->lType |= MATH_Ci_Rotation | MATH_Ci_Translation;
      // Dividing by 100 means a disc modelled with radius 100 comes out with radius rho.
      SetScaleWords(m, rho / 100.0f, 1.0f, rho / 100.0f);
      break;
    }
    case MDF_Cc_LookAt_AwayFromTarget: {
      if (!Valid(pst_Target)) return;
      MATH_tdst_Vector_ j, k;
      MATH_SubVector(&j, &m->T, &pst_Target->pst_GlobalMatrix->T);
      if (!Normalize(&j)) return;
      MATH_CrossProduct(&k, &c.I, &j);
      if (!Normalize(&k)) return;
      m->J = j;
      m->K = k;
      MATH_CrossProduct(&m->I, &j, &k);
      m->lType |= MATH_Ci_Rotation;
      // A child is moved onto its father's position, keeping the orientation just found; an object
      // outside a hierarchy keeps its own position.
      if ((o->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0) {
        if (OBJ_tdst_GameObject_* father = GAO_MDFGetFather(o); Valid(father))
          MATH_SetTranslation(m, &father->pst_GlobalMatrix->T);
        ComputeLocal(o);
      }
      break;
    }
    default:
      break;
  }
}

// ---- Paste ----

MDF_RotationPaste::MDF_RotationPaste(OBJ_tdst_GameObject_* owner, MDF_RotationPaste* source) : MDF_Modifier(owner) {
  if (source != nullptr) pst_Source = source->pst_Source;
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

uint32_t MDF_RotationPaste::Load(char* cursor, const char* end) {
  return LoadPasteSource(this, cursor, end, &pst_Source);
}

void MDF_RotationPaste::Apply(GEO_tdst_Object_*) {
  if (!Valid(pst_Source) || !Valid(pst_GO)) return;
  // The paste writes to the owner's matrix, not to the display's current object. Only the three
  // axes are taken, so the owner's position and scale words stay its own.
  MATH_tdst_Matrix_* m = pst_GO->pst_GlobalMatrix;
  const MATH_tdst_Matrix_* s = pst_Source->pst_GlobalMatrix;
  m->I = s->I;
  m->J = s->J;
  m->K = s->K;
  m->lType |= MATH_Ci_Rotation;
  if (OBJ_tdst_GameObject_* o = Current(this)) ComputeLocal(o);
}

MDF_TranslationPaste::MDF_TranslationPaste(OBJ_tdst_GameObject_* owner, MDF_TranslationPaste* source)
    : MDF_Modifier(owner) {
  if (source != nullptr) pst_Source = source->pst_Source;
  ul_Flags |= MDF_C_Modifier_ObjectPass;
}

uint32_t MDF_TranslationPaste::Load(char* cursor, const char* end) {
  return LoadPasteSource(this, cursor, end, &pst_Source);
}

void MDF_TranslationPaste::Apply(GEO_tdst_Object_*) {
  if (!Valid(pst_Source) || !Valid(pst_GO)) return;
  // Only the position is taken; the owner's axes and scale are left alone.
  pst_GO->pst_GlobalMatrix->T = pst_Source->pst_GlobalMatrix->T;
  if (OBJ_tdst_GameObject_* o = Current(this)) ComputeLocal(o);
}

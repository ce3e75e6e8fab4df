/*
 * Draws ribbon trails behind the bones of an object. Apply only queues the modifier on a static
 * stack; GAO_ModifierXMEN_DRAW_ALL later empties that stack and draws each queued modifier once. A
 * draw records one sample per bone, a pair of edge points, in a ring of N slots, unrolls the ring
 * from oldest to newest, smooths it if asked and lets DrawBone turn it into a textured strip. The
 * frame counter tells a trail drawn in the previous pass from one that has to restart. The work
 * arrays are shared by all the modifiers, so bones are built and drawn one at a time.
 */
#include "engine/modifiers/MDFmodifier_XMEN.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"

MDF_XMEN* MDF_XMEN::p_XMEN_STACK[MDF_Cul_XMEN_StackSize] = {};
uint32_t MDF_XMEN::XMEN_STACK_PTR = 0;
// Goes up once per draw-all, before the trails draw, so a trail that was also drawn in the pass
// before holds this value minus 1.
uint32_t g_ulFrameCounter = 0;

namespace {

constexpr float LastSmooth = 0.5f;
// Far above a usual sample period, so the first draw after a restart takes a new slot instead of
// rewriting the last one.
constexpr float kRestartTimer = 1e13f;
constexpr uint32_t kMaxSamples = 1u << MDF_Cul_XMEN_MaxExponent;
// Render-state bits the draw-all sets while the trails draw.
constexpr uint32_t kObjectDrawnBit = 0x400u, kTrailsDrawBit = 0x800u, kTrailsModeBit = 0x2u;

// The shared work arrays: 4N slots of samples (128), their texture coordinates and the triangles.
GAO_tdst_XMEN_Chhlaahhh_Memory_ XMEN_OBJECT_Points_Smoothed[4 * kMaxSamples];
// Two entries for each of the 4N slots, one per ribbon edge.
GEO_tdst_UV_ XMEN_OBJECT_UVS[8 * kMaxSamples];
// The longest smoothed strip has 4 x 31 + 1 = 125 samples and so 248 triangles, which fits the 256
// entries here.
GEO_tdst_IndexedTriangle_ XMEN_OBJECT_TRIS[8 * kMaxSamples];

MATH_tdst_Vector_ Mid(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

MATH_tdst_Vector_ Along(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& axis, float f) {
  return {p.x + axis.x * f, p.y + axis.y * f, p.z + axis.z * f};
}

GAO_tdst_XMEN_Chhlaahhh_Memory_ MidSample(const GAO_tdst_XMEN_Chhlaahhh_Memory_& a,
                                          const GAO_tdst_XMEN_Chhlaahhh_Memory_& b) {
  return {Mid(a.st_A, b.st_A), Mid(a.st_B, b.st_B)};
}

float FrameStep() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? t->GetDT() : 0.0f;
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// Positions and texture coordinates share one index because DrawBone writes exactly one coordinate
// per vertex. Indices stay below 256, well inside 16 bits.
void SetTriangle(GEO_tdst_IndexedTriangle_* t, uint32_t a, uint32_t b, uint32_t c) {
  t->auw_Index[0] = t->auw_UV[0] = static_cast<uint16_t>(a);
  t->auw_Index[1] = t->auw_UV[1] = static_cast<uint16_t>(b);
  t->auw_Index[2] = t->auw_UV[2] = static_cast<uint16_t>(c);
  t->ul_MaxFlags = 0;
  t->ul_SmoothingGroup = 0;
}

// Starts with one element and no stored points. The counts match 32 unsmoothed samples, 2 x 32
// vertices and 2 x 31 triangles, and DrawBone replaces them for each bone it draws.
GEO_tdst_Object_* NewMesh() {
  GEO_tdst_Object_* g = GEO_pst_Create(0, 0, 1, 0, 0, 0, 0);
  if (g == nullptr) return nullptr;
  g->l_NbPoints = 64;
  g->l_NbUVs = 64;
  g->dst_Element[0].l_NbTriangles = 62;
  g->dst_Element[0].l_MaterialId = 0;
  return g;
}

uint32_t ClampExponent(uint32_t e) {
  // Fixed: an exponent above 5 made more samples than the shared work arrays hold, and one below 2 a
  // texture step divided by zero; it is held in 2..5.
  if (e < MDF_Cul_XMEN_MinExponent) return MDF_Cul_XMEN_MinExponent;
  if (e > MDF_Cul_XMEN_MaxExponent) return MDF_Cul_XMEN_MaxExponent;
  return e;
}

// Builds the mesh of one bone from its samples in age order (with smoothing, from the 4N-slot buffer) and
// draws it with the owner as the display's current object.
void DrawBone(MDF_XMEN* m, const GAO_tdst_XMEN_Chhlaahhh_Memory_* slots, uint32_t used, uint32_t samples,
              float d, float s) {
  GDInterface* display = GDInterface::GetCurrent();
  GEO_tdst_Object_* mesh = m->pst_Mesh;
  // used counts the slots uploaded, samples the ones joined by triangles. Smoothing with N = 8
  // gives 32 slots but 29 samples, so 64 vertices and 56 triangles: the last three slots lie on
  // the seam from newest to oldest and stay out of the strip.
  const uint32_t vertices = 2 * used;
  const uint32_t triangles = 2 * (samples - 1);
  const bool uAlong = (m->ul_XmenFlags & MDF_Cul_XMEN_UAlong) != 0;
  float c = -s;
  for (uint32_t k = 0; k < used; ++k, c += d) {
    // One coordinate runs along the trail by d per slot; the other is 0 on the st_A edge and 1 on
    // the st_B edge.
    XMEN_OBJECT_UVS[2 * k] = uAlong ? GEO_tdst_UV_{c, 0.0f} : GEO_tdst_UV_{0.0f, c};
    XMEN_OBJECT_UVS[2 * k + 1] = uAlong ? GEO_tdst_UV_{c, 1.0f} : GEO_tdst_UV_{1.0f, c};
  }
  // Each pair of samples that follow each other in age order; the seam from the newest back to the
  // oldest is skipped.
  for (uint32_t k = 1; k < samples; ++k) {
    const uint32_t a = 2 * k, b = 2 * k + 1, pa = 2 * (k - 1), pb = 2 * (k - 1) + 1;
    // Two triangles close the quad between a sample and the one before it. For k = 1 they are (2,
    // 3, 1) and (2, 1, 0).
    SetTriangle(&XMEN_OBJECT_TRIS[2 * (k - 1)], a, b, pb);
    SetTriangle(&XMEN_OBJECT_TRIS[2 * (k - 1) + 1], a, pb, pa);
  }
  m->ul_LastVertices = vertices;
  m->ul_LastTriangles = triangles;
  if (mesh == nullptr) return;
  mesh->l_NbPoints = static_cast<int32_t>(vertices);
  mesh->l_NbUVs = static_cast<int32_t>(vertices);
  GEO_VertexBuffer& vb = mesh->st_VertexBuffer;
  vb.Create(GEO_VertexBuffer::Usage_Default, vertices, 0, 0, vertices, 0);
  // A buffer that did not get its size ends the draw here, before anything is written into it.
  if (vb.GetNumPosition() != vertices) return;
  vb.Lock();
  for (uint32_t k = 0; k < used; ++k) {
    vb.SetPosition(2 * k, slots[k].st_A);
    vb.SetPosition(2 * k + 1, slots[k].st_B);
    vb.SetTexCoord0(2 * k, XMEN_OBJECT_UVS[2 * k]);
    vb.SetTexCoord0(2 * k + 1, XMEN_OBJECT_UVS[2 * k + 1]);
  }
  vb.Unlock();
  GEO_tdst_ElementIndexedTriangles_& e = mesh->dst_Element[0];
  e.l_NbTriangles = static_cast<uint16_t>(triangles);
  GEO_IndexBuffer& ib = e.st_IndexBuffer;
  if (!ib.Create(GEO_IndexBuffer::Usage_Mem2, 3 * triangles, vb, 0, 0)) return;
  ib.Lock();
  for (uint32_t t = 0; t < triangles; ++t)
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t v = 3 * t + k;
      ib.SetPositionIndex(v, XMEN_OBJECT_TRIS[t].auw_Index[k]);
      ib.SetTexCoord0Index(v, XMEN_OBJECT_TRIS[t].auw_UV[k]);
      if (ib.HasColorIndices()) ib.SetColorIndex(v, XMEN_OBJECT_TRIS[t].auw_Index[k]);
    }
  ib.SyncVertexFormat(vb);
  if (display == nullptr) return;
  // The display's current object and geometry are borrowed for this draw and put back below, so
  // the caller finds them unchanged.
  OBJ_tdst_GameObject_* const savedObject = display->pst_CurrentObject;
  GRO_tdst_Struct_* const savedGeometry = display->pst_CurrentGraphicObject;
  display->pst_CurrentObject = m->pst_GO;
  display->pst_CurrentGraphicObject = &mesh->st_Id;
  display->BeforeDrawObject();
  GEO_ProcessObjectElements(mesh, m->pst_Material, 0);
  display->AfterDrawObject();
  display->ul_BoundVertexBufferCount = 0;
  display->pst_CurrentObject = savedObject;
  display->pst_CurrentGraphicObject = savedGeometry;
}

}  // namespace

MDF_XMEN::MDF_XMEN(OBJ_tdst_GameObject_* owner, MDF_XMEN* source) : MDF_Modifier(owner) {
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  pst_Mesh = NewMesh();
  if (source == nullptr) return;
  ul_XmenFlags = source->ul_XmenFlags;
  ul_NbBones = source->ul_NbBones;
  ul_WriteIndex = source->ul_WriteIndex;
  l_Mode = source->l_Mode;
  pst_Material = source->pst_Material;
  ul_HistoryExponent = source->ul_HistoryExponent;
  if (ul_NbBones == 0) return;
  dst_Bones = new (std::nothrow) GAO_tdst_XMEN_Bone_[ul_NbBones];
  dst_History = new (std::nothrow) GAO_tdst_XMEN_Chhlaahhh_Memory_[ul_NbBones * ul_NbSamples()];
  // When an array is missing on either side, the duplicate ends up with no bones, which
  // GAO_ModifierXMEN_DRAW skips. Deleting a null array is harmless, so one branch serves each
  // case.
  if (dst_Bones == nullptr || dst_History == nullptr || source->dst_Bones == nullptr ||
      source->dst_History == nullptr) {
    delete[] dst_Bones;
    delete[] dst_History;
    dst_Bones = nullptr;
    dst_History = nullptr;
    ul_NbBones = 0;
    return;
  }
  // The arrays are copied, not shared, because each modifier's destructor deletes its own.
  std::memcpy(dst_Bones, source->dst_Bones, sizeof(*dst_Bones) * ul_NbBones);
  std::memcpy(dst_History, source->dst_History, sizeof(*dst_History) * ul_NbBones * ul_NbSamples());
}

MDF_XMEN::~MDF_XMEN() {
  // The modifier may still be queued by an Apply whose draw-all has not come yet. The draw-all
  // skips null slots, so clearing them keeps it from reading a deleted modifier.
  for (MDF_XMEN*& slot : p_XMEN_STACK)
    if (slot == this) slot = nullptr;
  delete[] dst_Bones;
  delete[] dst_History;
  if (pst_Mesh != nullptr) GEO_FreeObject(pst_Mesh);
}

// Everything is read into locals and the members change only after both allocations have
// succeeded, so a failed load leaves the modifier with its former bones and history.
uint32_t MDF_XMEN::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  r.U32(LOA_eBinFlags_NotInBin);
  const uint32_t version = r.U32();
  uint32_t flags = r.U32();
  // Both bits are run-time state: whatever the data holds, Cleared starts off and Loaded starts
  // on.
  flags &= ~(MDF_Cul_XMEN_Cleared | MDF_Cul_XMEN_Loaded);
  flags |= MDF_Cul_XMEN_Loaded;
  const uint32_t bones = r.U32();
  // Every bone is two words: a count the bytes cannot hold is refused before anything is allocated.
  if (!r.Fits(bones, 8)) return MDF_Cul_LoadFailed;
  GAO_tdst_XMEN_Bone_* list = bones != 0 ? new (std::nothrow) GAO_tdst_XMEN_Bone_[bones] : nullptr;
  if (bones != 0 && list == nullptr) return MDF_Cul_LoadFailed;
  for (uint32_t i = 0; i < bones; ++i) {
    list[i].ul_Bone = r.U32();
    list[i].f_Width = r.F32();
  }
  // Read and dropped, as are the extra words of versions 3 and 6, so that the cursor stands on the
  // next field.
  r.U32();
  const int32_t mode = version >= 1 ? r.S32() : 0;
  const float period = version >= 2 ? r.F32() : 0.0f;
  if (version >= 3) r.U32();
  MATH_tdst_Vector_ offset{};
  if (version >= 4) r.Vec(&offset);
  // Data older than version 5 has no exponent: it gets 3, which means 8 samples per bone, and
  // always scrolls.
  uint32_t exponent = 3;
  if (version >= 5) {
    exponent = r.U32();
  } else {
    flags |= MDF_Cul_XMEN_Scroll;
  }
  if (version >= 6) r.U32();
  if (!r.Ok()) {
    delete[] list;
    return MDF_Cul_LoadFailed;
  }
  // Clamped before the sample count is taken from it: an exponent of 7 becomes 5 and gives 32
  // samples, not 128.
  exponent = ClampExponent(exponent);
  const uint32_t samples = 1u << exponent;
  GAO_tdst_XMEN_Chhlaahhh_Memory_* history =
      bones != 0 ? new (std::nothrow) GAO_tdst_XMEN_Chhlaahhh_Memory_[bones * samples]() : nullptr;
  if (bones != 0 && history == nullptr) {
    delete[] list;
    return MDF_Cul_LoadFailed;
  }
  delete[] dst_Bones;
  delete[] dst_History;
  dst_Bones = list;
  dst_History = history;
  ul_NbBones = bones;
  ul_XmenFlags = flags;
  l_Mode = mode;
  f_SamplePeriod = period;
  st_Offset = offset;
  ul_HistoryExponent = exponent;
  ul_LastDrawnFrame = 0;
  ul_WriteIndex = 0;
  return r.Result();
}

void MDF_XMEN::Apply(GEO_tdst_Object_*) {
  // Refreshed at each Apply; an owner without a visual leaves the last material in place.
  if (GRO_tdst_Visu_* v = VisualOf(pst_GO)) pst_Material = v->pst_Material;
  // The modulo keeps the write inside the array once the pointer has reached the stack size and
  // stopped rising.
  p_XMEN_STACK[XMEN_STACK_PTR % MDF_Cul_XMEN_StackSize] = this;
  if (XMEN_STACK_PTR < MDF_Cul_XMEN_StackSize) ++XMEN_STACK_PTR;
}

void MDF_XMEN::GetUsedTextures(char* used) {
  // Before the first Apply no material may be set yet, so the owner's visual is asked instead.
  GRO_tdst_Struct_* m = pst_Material;
  if (m == nullptr)
    if (GRO_tdst_Visu_* v = VisualOf(pst_GO)) m = v->pst_Material;
  if (m != nullptr) MAT_TestUsedForMat(reinterpret_cast<MAT_tdst_Material_*>(m), reinterpret_cast<uint8_t*>(used));
}

// Finds the bone's matrix relative to the owner, picks an axis from it by mode, then carries the
// position through the owner's matrix into the world and through the camera's inverse into camera
// space. Without a display the position stays in world space. A bone number outside the gizmos
// keeps the identity matrix, which puts the point at the owner's origin plus the offset.
void GAO_ModifierXMEN_GetBonePosFromNum(OBJ_tdst_GameObject_* owner, uint32_t bone, MATH_tdst_Vector_* position,
                                        MATH_tdst_Vector_* axis, int32_t mode, const MATH_tdst_Vector_* previous,
                                        const MATH_tdst_Vector_* offset) {
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  const OBJ_tdst_GizmoSet_* gizmos = owner->pst_Base != nullptr ? owner->pst_Base->pst_AddMatrix : nullptr;
  if (gizmos != nullptr && gizmos->p_Gizmos != nullptr && gizmos->l_NbGizmos > 0 &&
      bone < static_cast<uint32_t>(gizmos->l_NbGizmos)) {
    if ((owner->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0) {
      const OBJ_tdst_GizmoPtr_& e = static_cast<const OBJ_tdst_GizmoPtr_*>(gizmos->p_Gizmos)[bone];
      if (e.l_Gizmo == -1 || (e.pst_GO != nullptr && (e.pst_GO->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0)) {
        if (e.pst_GO != nullptr && e.pst_GO->pst_GlobalMatrix != nullptr && owner->pst_GlobalMatrix != nullptr) {
          MATH_tdst_Matrix_ inverse;
          // A linked object's matrix is in world space. Multiplying by the owner's inverse makes
          // it relative to the owner like the other gizmo matrices, since the owner's matrix is
          // applied to the position further down.
          MATH_InvertMatrix(&inverse, owner->pst_GlobalMatrix);
          MATH_MulMatrixMatrix(&m, e.pst_GO->pst_GlobalMatrix, &inverse);
        }
      } else if (e.pst_Matrix != nullptr) {
        m = *e.pst_Matrix;
      }
    } else {
      m = static_cast<const MATH_tdst_Matrix_*>(gizmos->p_Gizmos)[bone];
    }
  }
  MATH_tdst_Vector_ p = m.T;
  GDInterface* d = GDInterface::GetCurrent();
  switch (mode) {
    case 1:
    case 5:
      *axis = m.J;
      break;
    case 2:
    case 4:
      *axis = m.I;
      break;
    case 3:
      if (d != nullptr) {
        // The z parts of the camera's three axes are the world's z axis as seen in camera space.
        const MATH_tdst_Matrix_& c = d->st_Camera.st_Matrix;
        *axis = {c.I.z, c.J.z, c.K.z};
      } else {
        *axis = {0.0f, 0.0f, 1.0f};
      }
      break;
    default:
      *axis = m.K;
      break;
  }
  if (offset != nullptr) MATH_AddVector(&p, &p, offset);
  if (owner->pst_GlobalMatrix != nullptr) MATH_TransformVertex(&p, owner->pst_GlobalMatrix, &p);
  if (d != nullptr) MATH_TransformVertex(&p, &d->st_Camera.st_InverseMatrix, &p);
  *position = p;
  // In these modes the ribbon stands across the movement: the new axis is perpendicular to both
  // the chosen axis and the step since the previous sample. An x axis with a step along y gives an
  // axis along z.
  if (mode >= 3 && mode <= 6 && previous != nullptr) {
    MATH_tdst_Vector_ motion, side;
    MATH_SubVector(&motion, &p, previous);
    MATH_CrossProduct(&side, axis, &motion);
    MATH_NormalizeAnyVector(axis, &side);
  }
}

void GAO_ModifierXMEN_SMOOTH3COORDS(GAO_tdst_XMEN_Chhlaahhh_Memory_* sample,
                                    const GAO_tdst_XMEN_Chhlaahhh_Memory_* before,
                                    const GAO_tdst_XMEN_Chhlaahhh_Memory_* after) {
  // Each edge point goes halfway to the middle of its neighbours: a coordinate of 4 between 0 and
  // 4 has the middle 2 and becomes 3.
  const GAO_tdst_XMEN_Chhlaahhh_Memory_ mid = MidSample(*before, *after);
  sample->st_A = Along(sample->st_A, {mid.st_A.x - sample->st_A.x, mid.st_A.y - sample->st_A.y,
                                      mid.st_A.z - sample->st_A.z},
                       LastSmooth);
  sample->st_B = Along(sample->st_B, {mid.st_B.x - sample->st_B.x, mid.st_B.y - sample->st_B.y,
                                      mid.st_B.z - sample->st_B.z},
                       LastSmooth);
}

// One subdivision pass over the 4N slots, where every step-th slot is already filled. It first
// puts midpoints halfway between the filled slots, then smooths the filled slots against those
// midpoints. With N = 8, a step of 4 fills slots 2, 6 up to 30, and a following step of 2 fills
// the odd ones.
void GAO_ModifierXMEN_SMOOTH_BUFFER(MDF_XMEN* modifier, GAO_tdst_XMEN_Chhlaahhh_Memory_* buffer, uint32_t step) {
  if (modifier == nullptr || buffer == nullptr || step < 2) return;
  const uint32_t slots = 4 * modifier->ul_NbSamples();
  const uint32_t h = step / 2, last = slots - step;
  // The buffer is treated as a ring, so the last midpoint lies between the last filled slot and
  // slot 0. It also serves as the neighbour before slot 0 in the smoothing loop.
  buffer[last + h] = MidSample(buffer[0], buffer[last]);
  for (uint32_t r = 0; r < last; r += step) buffer[r + h] = MidSample(buffer[r], buffer[r + step]);
  // Only filled slots move here and only midpoints are read as neighbours, so the order of this
  // loop does not affect the result.
  for (uint32_t p = 0; p <= last; p += step) {
    const GAO_tdst_XMEN_Chhlaahhh_Memory_& before = buffer[p == 0 ? last + h : p - h];
    GAO_ModifierXMEN_SMOOTH3COORDS(&buffer[p], &before, &buffer[p + h]);
  }
}

void GAO_ModifierXMEN_DRAW(MDF_XMEN* m, bool) {
  if (m == nullptr || m->ul_NbBones == 0 || m->dst_Bones == nullptr || m->dst_History == nullptr ||
      m->pst_GO == nullptr)
    return;
  GDInterface* d = GDInterface::GetCurrent();
  if (d != nullptr) {
    d->pst_CurrentObject = nullptr;
    d->ul_TrailSwitch = 1;
  }
  const uint32_t n = m->ul_NbSamples();
  const uint32_t flags = m->ul_XmenFlags;

  // A trail that missed the previous pass restarts: its ring is refilled below, so that the strip
  // does not stretch from the place where it was last drawn.
  const bool restart = m->ul_LastDrawnFrame != g_ulFrameCounter - 1;
  if (restart) {
    m->ul_WriteIndex = 0;
    m->f_SamplingTimer = kRestartTimer;
  }
  m->f_SamplingTimer += FrameStep();
  // Under the sample period the index steps back one slot, so this frame rewrites the newest
  // sample and the trail does not age. With n = 8, index 0 goes to (0 + 7) % 8 = 7.
  if (m->f_SamplingTimer < m->f_SamplePeriod)
    m->ul_WriteIndex = (m->ul_WriteIndex + n - 1) % n;
  else
    m->f_SamplingTimer = m->f_SamplePeriod;

  const uint32_t w = m->ul_WriteIndex;
  for (uint32_t b = m->ul_NbBones; b-- > 0;) {
    const GAO_tdst_XMEN_Chhlaahhh_Memory_ prev = *m->Sample(b, (w + n - 1) % n);
    GAO_tdst_XMEN_Chhlaahhh_Memory_* s = m->Sample(b, w);
    const float width = m->dst_Bones[b].f_Width;
    MATH_tdst_Vector_ pos, axis;
    if (m->l_Mode == 3 || (flags & MDF_Cul_XMEN_Centred) != 0) {
      const MATH_tdst_Vector_ previous = Mid(prev.st_A, prev.st_B);
      GAO_ModifierXMEN_GetBonePosFromNum(m->pst_GO, m->dst_Bones[b].ul_Bone, &pos, &axis, m->l_Mode, &previous,
                                         &m->st_Offset);
      if (m->l_Mode == 3) {
        // In mode 3 both edges hold the bare position for now; the width is added further down,
        // once the direction of the whole trail is known.
        s->st_A = s->st_B = pos;
      } else {
        s->st_A = Along(pos, axis, -width * 0.5f);
        s->st_B = Along(pos, axis, width * 0.5f);
      }
    } else {
      GAO_ModifierXMEN_GetBonePosFromNum(m->pst_GO, m->dst_Bones[b].ul_Bone, &pos, &axis, m->l_Mode, &prev.st_A,
                                         &m->st_Offset);
      s->st_A = pos;
      s->st_B = Along(pos, axis, width);
    }
  }
  // The next slot to write is also the oldest sample, which the code below relies on when it reads
  // the ring in age order.
  m->ul_WriteIndex = (w + 1) % n;
  if (restart) {
    m->ul_WriteIndex = 0;
    m->f_SamplingTimer = kRestartTimer;
    const GAO_tdst_XMEN_Chhlaahhh_Memory_ first = *m->Sample(0, 0);
    for (uint32_t i = 0; i < m->ul_NbBones * n; ++i) m->dst_History[i] = first;
  }

  if (m->l_Mode == 3) {
    MATH_tdst_Vector_ side[kMaxSamples];
    const uint32_t oldest = m->ul_WriteIndex;
    const MATH_tdst_Vector_ up = {0.0f, 0.0f, 1.0f};
    for (uint32_t b = 0; b < m->ul_NbBones; ++b) {
      const float width = m->dst_Bones[b].f_Width;
      // Samples from earlier frames were already spread to their width, so they are brought back
      // to their centre before being spread again.
      if ((flags & MDF_Cul_XMEN_Centred) != 0)
        for (uint32_t i = 0; i < n; ++i) m->Sample(b, i)->st_A = Mid(m->Sample(b, i)->st_A, m->Sample(b, i)->st_B);
      for (uint32_t i = 0; i < n; ++i) {
        MATH_tdst_Vector_ dir, c;
        // The oldest sample has none before it and takes the direction towards the next one; the
        // others look back at their predecessor.
        if (i == oldest)
          MATH_SubVector(&dir, &m->Sample(b, (i + 1) % n)->st_A, &m->Sample(b, i)->st_A);
        else
          MATH_SubVector(&dir, &m->Sample(b, i)->st_A, &m->Sample(b, (i + n - 1) % n)->st_A);
        // The side is level and across the movement: a direction of (3, 0, 0) gives a side along
        // y.
        MATH_CrossProduct(&c, &up, &dir);
        MATH_NormalizeAnyVector(&side[i], &c);
      }
      // A separate loop, because the directions above read the neighbours' st_A, which this one
      // moves in the centred case.
      for (uint32_t i = 0; i < n; ++i) {
        GAO_tdst_XMEN_Chhlaahhh_Memory_* s = m->Sample(b, i);
        if ((flags & MDF_Cul_XMEN_Centred) != 0) {
          const MATH_tdst_Vector_ centre = s->st_A;
          s->st_A = Along(centre, side[i], -width * 0.5f);
          s->st_B = Along(centre, side[i], width * 0.5f);
        } else {
          s->st_B = Along(s->st_A, side[i], width);
        }
      }
    }
  }

  MATH_tdst_Matrix_ identity;
  MATH_SetIdentityMatrix(&identity);
  if (d != nullptr) {
    if ((flags & MDF_Cul_XMEN_Identity) != 0) {
      // With this flag the samples are drawn as stored, since GAO_ModifierXMEN_GetBonePosFromNum
      // has already taken them into camera space.
      SOFT_MatrixStack_Reset(&d->st_MatrixStack, &identity);
    } else {
      SOFT_MatrixStack_Reset(&d->st_MatrixStack, &d->st_Camera.st_InverseMatrix);
      if (m->pst_GO->pst_GlobalMatrix != nullptr) SOFT_l_MatrixStack_Push(&d->st_MatrixStack, m->pst_GO->pst_GlobalMatrix);
    }
    d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
    d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
  }

  const bool smooth = (flags & MDF_Cul_XMEN_Smooth) != 0;
  // The texture spans the strip exactly once: with n = 8 the step is 1/7 and the newest sample
  // lands on 1.
  float step = 1.0f / static_cast<float>(n - 1), start = 0.0f;
  if ((flags & MDF_Cul_XMEN_Scroll) != 0) {
    // Scrolling spreads the texture over one interval less and shifts it back by the elapsed part
    // of the period. With n = 8 and the timer at the full period, the coordinates run from -1/6 to
    // 1. The smallest exponent, 2, keeps n - 2 at 2 or more.
    step = 1.0f / static_cast<float>(n - 2);
    // A zero period gives no scroll rather than a division by zero.
    start = m->f_SamplePeriod > 0.0f ? (m->f_SamplingTimer / m->f_SamplePeriod) / static_cast<float>(n - 2) : 0.0f;
  }
  GAO_tdst_XMEN_Chhlaahhh_Memory_ aged[kMaxSamples];
  const uint32_t oldest = m->ul_WriteIndex;
  for (uint32_t b = m->ul_NbBones; b-- > 0;) {
    std::memset(XMEN_OBJECT_Points_Smoothed, 0, sizeof(XMEN_OBJECT_Points_Smoothed[0]) * 4 * n);
    std::memset(XMEN_OBJECT_TRIS, 0, sizeof(XMEN_OBJECT_TRIS[0]) * 8 * n);
    // Unrolls the ring: with n = 8 and the oldest at 3, the order is 3 to 7, then 0 to 2.
    for (uint32_t k = 0; k < n; ++k) aged[k] = *m->Sample(b, (oldest + k) % n);
    if (smooth) {
      GAO_tdst_XMEN_Chhlaahhh_Memory_* buf = XMEN_OBJECT_Points_Smoothed;
      // The real samples take every fourth slot, and the two passes fill the three slots between
      // them.
      for (uint32_t k = 0; k < n; ++k) buf[4 * k] = aged[k];
      for (uint32_t pass : {4u, 2u}) {
        GAO_ModifierXMEN_SMOOTH_BUFFER(m, buf, pass);
        // The smoothing wraps around and would pull the two ends of the trail towards each other,
        // so both are pinned to their real samples after each pass.
        buf[0] = aged[0];
        buf[4 * (n - 1)] = aged[n - 1];
      }
      // Four slots now stand for one sample, so a quarter of the step keeps the texture as long as
      // on the unsmoothed strip.
      DrawBone(m, buf, 4 * n, 4 * (n - 1) + 1, step * 0.25f, start);
    } else {
      DrawBone(m, aged, n, n, step, start);
    }
  }
  if (d != nullptr) {
    // The stack goes back to the camera alone, so that later drawing does not inherit this owner's
    // matrix.
    SOFT_MatrixStack_Reset(&d->st_MatrixStack, &d->st_Camera.st_InverseMatrix);
    d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
    d->ul_TrailSwitch = 0;
  }
}

int32_t GAO_ModifierXMEN_DRAW_ALL() {
  GDInterface* d = GDInterface::GetCurrent();
  if (d != nullptr) {
    d->ul_ObjectDrawFlags = (d->ul_ObjectDrawFlags & ~kObjectDrawnBit) | kTrailsDrawBit;
    d->ul_RenderMode |= kTrailsModeBit;
  }
  ++g_ulFrameCounter;
  int32_t drawn = 0;
  for (uint32_t i = MDF_XMEN::XMEN_STACK_PTR; i-- > 0;) {
    MDF_XMEN* m = MDF_XMEN::p_XMEN_STACK[i];
    // A modifier queued more than once is drawn only the first time it is met in a pass.
    if (m == nullptr || m->ul_LastDrawnFrame == g_ulFrameCounter) continue;
    GAO_ModifierXMEN_DRAW(m, false);
    ++drawn;
    // Set after the draw, which compares the old value with the counter; set earlier, it would
    // make every draw a restart.
    m->ul_LastDrawnFrame = g_ulFrameCounter;
  }
  // The queue lasts for one pass: a trail that is to go on must be queued again by Apply before
  // the next one.
  MDF_XMEN::XMEN_STACK_PTR = 0;
  if (d != nullptr) {
    d->ul_ObjectDrawFlags &= ~kTrailsDrawBit;
    d->ul_RenderMode &= ~kTrailsModeBit;
  }
  return drawn;
}

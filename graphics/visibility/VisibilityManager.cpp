/*
 * Owns the tree of visibility nodes and decides how visible and how opaque an object is. Calls
 * that change or draw the tree go through the manager, which does nothing without a root and holds
 * the visibility critical section while the tree works. Each update first stores the frame
 * camera's matrices, then refreshes the fade state, then walks the tree, because the free
 * functions below read both through the singleton and the file's globals. An object's priority
 * nibble selects either a distance table or a screen-coverage measure, and the resulting factor
 * drives an opacity that moves a limited step per call.
 */
#include "graphics/visibility/VisibilityManager.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/base/CriticalSections.h"
#include "engine/base/MATHfloat.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/base/Timer.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityCamera.h"
#include "graphics/visibility/VisibilityUniverse.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

// Indexed by priority minus 1. Both values are squared, so the first row means 30 and 40 units.
// The gap between near and far is a dead band in which the factor keeps its last value. The rows
// don't rise to the end: the twelfth is 150 to 190 units, well below the eleventh.
const VIZ_SquareDistance VIZ_SQUARE_DISTANCES[12] = {
    {900.0f, 1600.0f},      {1600.0f, 3600.0f},       {3600.0f, 6400.0f},       {6400.0f, 10000.0f},
    {10000.0f, 14400.0f},   {160000.0f, 176400.0f},   {302500.0f, 324900.0f},   {422500.0f, 490000.0f},
    {640000.0f, 672400.0f}, {1960000.0f, 2560000.0f}, {2890000.0f, 4410000.0f}, {22500.0f, 36100.0f},
};

// Runs from 1 to 2 with the main actor's speed. It scales both the fade step and the squared
// ranges of priorities 1 and 2.
float s_fFadeSpeedFactor = 1.0f;
uint32_t s_bUseSightBasedFade = 0;
// A countdown in updates, not a switch: while it is above zero, opacities jump straight to their
// goal.
uint32_t s_ulDisableFade = 0;

VisibilityManager VisibilityManager::sm_Instance;

namespace {

// The world-list key during which the sight-based fade may run.
constexpr uint32_t kSightFadeWorldList = 0x51002A02u;

// Holds the critical section for a scope, early returns included. RefreshTree nests two of these,
// so the section must be re-enterable by the thread that owns it.
struct Section {
  Section() { CriticalSections::Enter(CriticalSections::eCS_Visibility); }
  ~Section() { CriticalSections::Leave(CriticalSections::eCS_Visibility); }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;
};

// Radius of the object's volume: a sphere's or cylinder's radius, half a box's diagonal.
float ObjectRadius(OBJ_tdst_GameObject_* o) {
  // The volume must exist; ComputeVisibilityFactor tests it before calling. A box of 6 x 8 x 0 has
  // a diagonal of 10 and so a radius of 5.
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  if (VIS_BVGetKind(bv) != VIS_BV_Box) return bv->st_GMax.x;
  MATH_tdst_Vector_ d;
  if (VIS_HasId(o, OBJ_IdFlag_OrientedBox))
    MATH_SubVector(&d, &bv->st_OMax, &bv->st_OMin);
  else
    MATH_SubVector(&d, &bv->st_GMax, &bv->st_GMin);
  return MATH_f_NormVector(&d) * 0.5f;
}

void CubeCorners(MATH_tdst_Vector_* corners, const MATH_tdst_Vector_& max, const MATH_tdst_Vector_& min) {
  // Each bit of the index picks the minimum on one axis: 4 for x, 2 for y, 1 for z. Corner 0 is
  // the maximum, corner 7 the minimum, and corner 5 is (min.x, max.y, min.z).
  for (int c = 0; c < 8; ++c)
    corners[c] = {(c & 4) == 0 ? max.x : min.x, (c & 2) == 0 ? max.y : min.y, (c & 1) == 0 ? max.z : min.z};
}

}  // namespace

ObjectArray::ObjectArray() : ul_Capacity(32), ul_Count(0), ppst_Items(new OBJ_tdst_GameObject_*[32]()) {}
ObjectArray::~ObjectArray() { delete[] ppst_Items; }

int CB_GatherObjects(OBJ_tdst_GameObject_* object, void* user) {
  auto* a = static_cast<ObjectArray*>(user);
  // The table grows by 32 slots when full, so the 33rd object moves it to 64. It stores plain
  // pointers and doesn't own the objects.
  if (a->ul_Count == a->ul_Capacity) {
    auto** items = new OBJ_tdst_GameObject_*[a->ul_Capacity + 32]();
    std::memcpy(items, a->ppst_Items, a->ul_Count * sizeof(*items));
    delete[] a->ppst_Items;
    a->ppst_Items = items;
    a->ul_Capacity += 32;
  }
  a->ppst_Items[a->ul_Count++] = object;
  return 1;
}

VisibilityManager::VisibilityManager() : m_stLastCameraPosition{}, m_stLastCameraSight{} {
  MATH_SetIdentityMatrix(&m_stViewMatrix);
  MATH_SetIdentityMatrix(&m_stProjectionMatrix);
}

VisibilityManager::~VisibilityManager() { Shutdown(); }

void VisibilityManager::Initialize() {
  if (m_pRoot == nullptr) m_pRoot = new NodeUniverse();
}

// Clearing the pointer lets the destructor call this again without a second delete, and turns
// later calls into no-ops until Initialize runs.
void VisibilityManager::Shutdown() {
  delete m_pRoot;
  m_pRoot = nullptr;
}

void VisibilityManager::AddObject(OBJ_tdst_GameObject_* object) {
  if (m_pRoot == nullptr) return;
  Section s;
  MATH_tdst_Vector_ min, max;
  ExtractBV(object, &min, &max);
  m_pRoot->AddObject(object, min, max);
}

void VisibilityManager::RemoveObject(OBJ_tdst_GameObject_* object) {
  if (m_pRoot == nullptr) return;
  Section s;
  m_pRoot->RemoveObject(object);
}

// Each generated method returns before taking the section when there is no tree, then hands the
// object to the root's method of the same name.
#define VIS_FORWARD(Name)                                      \
  void VisibilityManager::Name(OBJ_tdst_GameObject_* object) { \
    if (m_pRoot == nullptr) return;                            \
    Section s;                                                 \
    m_pRoot->Name(object);                                     \
  }
VIS_FORWARD(AddSector)
VIS_FORWARD(AddDoor)
VIS_FORWARD(AddOccluder)
VIS_FORWARD(AddQuadtree)
VIS_FORWARD(RemoveSector)
VIS_FORWARD(RemoveDoor)
VIS_FORWARD(RemoveOccluder)
VIS_FORWARD(RemoveQuadtree)
#undef VIS_FORWARD

void VisibilityManager::RemoveSectorizationElement(OBJ_tdst_GameObject_* object) {
  // The kind is read from the object's modifier, so this must run while the modifier is still
  // attached; without one nothing is removed.
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  VIS_tdst_SectoElement_* e = h.pfn_GetSectoElement != nullptr ? h.pfn_GetSectoElement(object) : nullptr;
  if (e == nullptr) return;
  switch (e->ul_Kind) {
    case VIS_Cul_SectoSector:
      RemoveSector(object);
      break;
    case VIS_Cul_SectoDoor:
      RemoveDoor(object);
      break;
    case VIS_Cul_SectoOccluder:
      RemoveOccluder(object);
      break;
    case VIS_Cul_SectoQuadtree:
      RemoveQuadtree(object);
      break;
    default:
      break;
  }
}

NodeSector* VisibilityManager::GetSectorOfObject(OBJ_tdst_GameObject_* object) {
  return m_pRoot != nullptr ? m_pRoot->GetSectorOfObject(object) : nullptr;
}

void VisibilityManager::SetCullingCamera(const MATH_tdst_Matrix_& view, const MATH_tdst_Matrix_& projection) {
  m_stViewMatrix = view;
  m_stProjectionMatrix = projection;
}

void VisibilityManager::UpdateFadeState(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& sight) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  s_fFadeSpeedFactor = 1.0f;
  OBJ_tdst_GameObject_* actor = h.pfn_GetMainActor != nullptr ? h.pfn_GetMainActor() : nullptr;
  MATH_tdst_Vector_ v;
  if (actor != nullptr && VIS_HasId(actor, OBJ_IdFlag_Dyna) && h.pfn_GetSpeed != nullptr &&
      h.pfn_GetSpeed(actor, &v)) {
    // Only horizontal speed counts, so a fall doesn't speed up the fade. The factor is 1 up to a
    // speed of 7.5, 1.5 at 11.25 and 2 from 15 on.
    v.z = 0.0f;
    const float n = MATH_f_FloatLimit(MATH_f_NormVector(&v), 7.5f, 15.0f);
    s_fFadeSpeedFactor = 1.0f + MATH_f_FloatLimit((n - 7.5f) / 7.5f, 0.0f, 1.0f);
  }
  const uint32_t key = h.pfn_GetLoaderWorldListKey != nullptr ? h.pfn_GetLoaderWorldListKey() : 0xFFFFFFFFu;
  s_bUseSightBasedFade = key == kSightFadeWorldList && s_fFadeSpeedFactor > 1.0f ? 1 : 0;
  MATH_tdst_Vector_ jump;
  MATH_SubVector(&jump, &m_stLastCameraPosition, &p);
  // A camera move of 10 units or more counts as a cut: objects should appear at once, not fade in
  // at the new place.
  if (MATH_f_SqrNormVector(&jump) >= 100.0f) s_ulDisableFade = 4;
  m_stLastCameraPosition = p;
  // 0.866 is the cosine of 30 degrees, so a sharper turn between two updates also counts as a cut.
  // The stored sight starts at zero, which makes the first update skip the fade too.
  if (MATH_f_DotProduct(&sight, &m_stLastCameraSight) < 0.866f) s_ulDisableFade = 4;
  m_stLastCameraSight = sight;
}

void VisibilityManager::UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) {
  if (m_pRoot == nullptr) return;
  Section s;
  // Seeded with the last sight because the camera call leaves it untouched when there is no frame
  // camera.
  MATH_tdst_Vector_ sight = m_stLastCameraSight;
  VIS_CameraCullingProjection(VIS_FrameCamera(device), &m_stViewMatrix, &m_stProjectionMatrix, &sight);
  UpdateFadeState(VIS_ViewPosition(world), sight);
  m_pRoot->UpdateVisibility(device, world);
  // Counted down after the tree walk, so a cut suppresses fading in its own update and the three
  // after it.
  if (s_ulDisableFade != 0) --s_ulDisableFade;
}

void VisibilityManager::Render(GDInterface* device, WOR_tdst_World_* world) {
  if (m_pRoot == nullptr) return;
  Section s;
  m_pRoot->Render(device, world);
}

void VisibilityManager::RenderAfter(GDInterface* device, WOR_tdst_World_* world) {
  if (m_pRoot == nullptr) return;
  Section s;
  m_pRoot->RenderAllAfterObjects(device, world);
}

void VisibilityManager::RefreshTree(NodeUniverse* root) {
  if (root == nullptr) return;
  ObjectArray array;
  Section outer;
  // The order matters: the objects are gathered before RemoveAll empties the tree, and the
  // sectorisation elements are refreshed before the objects go back in, so that each is placed
  // against the rebuilt sectors.
  root->EnumerateObjects(CB_GatherObjects, &array);
  root->RemoveAll(1);
  root->RefreshSectoElements();
  for (uint32_t i = 0; i < array.ul_Count; ++i) {
    Section inner;
    MATH_tdst_Vector_ min, max;
    ExtractBV(array.ppst_Items[i], &min, &max);
    root->AddObject(array.ppst_Items[i], min, max);
  }
}

void VisibilityManager::TransformToClipSpace(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) const {
  MATH_tdst_Vector_ v;
  MATH_TransformVertexNoScale(&v, &m_stViewMatrix, in);
  const MATH_tdst_Matrix_& p = m_stProjectionMatrix;
  // Reads just the terms that VIS_CameraCullingProjection fills: the diagonal, the depth offset
  // and Sz. A matrix with other terms, such as an off-centre projection, would lose them here.
  const float x = p.I.x * v.x, y = p.J.y * v.y, z = p.K.z * v.z + p.T.z, w = p.Sz * v.z;
  if (w == 0.0f && p.w != 0.0f) {
    // An orthographic culling projection has no w row: the scaled point is already on the screen.
    *out = {x, y, z};
    return;
  }
  // A point in the camera's plane (w 0) or behind it has no screen position.
  if (w <= 0.0f) {
    *out = {0.0f, 0.0f, 0.0f};
    return;
  }
  out->z = z / w;
  if (out->z == 0.0f) {
    out->x = out->y = 0.0f;
    return;
  }
  out->x = (x / w) / out->z;
  out->y = (y / w) / out->z;
}

float VisibilityManager::ComputeScreenRatio(MATH_tdst_Vector_* corners, int* offscreen) const {
  float minX = 3.402822e38f, maxX = -3.402822e38f, minY = 3.402822e38f, maxY = -3.402822e38f;
  for (int i = 0; i < 8; ++i) {
    MATH_tdst_Vector_ c;
    TransformToClipSpace(&c, &corners[i]);
    // The caller's corners are overwritten with their projected positions, so they can't be used
    // as world points afterwards.
    corners[i] = c;
    minX = std::fmin(minX, c.x);
    maxX = std::fmax(maxX, c.x);
    minY = std::fmin(minY, c.y);
    maxY = std::fmax(maxY, c.y);
  }
  *offscreen = (maxX <= -1.0f || minX >= 1.0f || maxY <= -1.0f || minY >= 1.0f) ? 1 : 0;
  // The screen spans 2 x 2, so each side is capped at 2 and a quarter of the area gives 0 to 1.
  // Sides of 1 and 0.5 give 0.125.
  return std::fmin(maxX - minX, 2.0f) * std::fmin(maxY - minY, 2.0f) * 0.25f;
}

void ComputeObjectBounds(OBJ_tdst_GameObject_* o, MATH_tdst_Vector_* corners) {
  // A member of a hierarchy is measured by its topmost father, so that the whole group gets the
  // same bounds and appears together.
  if (VIS_HasId(o, OBJ_IdFlag_Hierarchy) && !VIS_HasId(o, OBJ_IdFlag_Bone)) {
    OBJ_tdst_GameObject_* top = o;
    // A father chain is finite in a sound world; the bound keeps a damaged one from looping.
    for (int guard = 0; guard < 256 && top->pst_Base != nullptr && top->pst_Base->pst_Hierarchy != nullptr &&
                        top->pst_Base->pst_Hierarchy->pst_Father != nullptr;
         ++guard)
      top = top->pst_Base->pst_Hierarchy->pst_Father;
    // A top that isn't itself a plain hierarchy member is measured by a fresh call, which skips
    // this branch, so the recursion goes one level deep at most.
    if (top != o && !(VIS_HasId(top, OBJ_IdFlag_Hierarchy) && !VIS_HasId(top, OBJ_IdFlag_Bone))) {
      ComputeObjectBounds(top, corners);
      return;
    }
    if (top != o) o = top;
  }
  const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
  if (bv == nullptr) {
    // Without a volume the object counts as the unit box around its position, as ExtractBV gives it.
    MATH_tdst_Vector_ min, max;
    ExtractBV(o, &min, &max);
    if (o->pst_GlobalMatrix != nullptr) {
      MATH_AddEqualVector(&min, &VIS_Position(o));
      MATH_AddEqualVector(&max, &VIS_Position(o));
    }
    CubeCorners(corners, max, min);
    return;
  }
  if (VIS_BVGetKind(bv) != VIS_BV_Box) {
    MATH_tdst_Vector_ c;
    // For spheres and cylinders GMin holds the local centre and GMax.x the radius.
    MATH_TransformVertexNoScale(&c, o->pst_GlobalMatrix, &bv->st_GMin);
    const float r = bv->st_GMax.x;
    CubeCorners(corners, {c.x + r, c.y + r, c.z + r}, {c.x - r, c.y - r, c.z - r});
    return;
  }
  MATH_tdst_Vector_ min = bv->st_GMin, max = bv->st_GMax;
  const float height = max.z - min.z;
  // A low animated box is grown to at least 1.5 on each side, away from its minimum corner, which
  // raises its screen coverage. One of 0.4 x 0.4 x 1 becomes 1.5 x 1.5 x 1.5.
  if (VIS_HasId(o, OBJ_IdFlag_Anim) && height > 0.005f && height < 1.5f)
    max = {min.x + std::fmax(max.x - min.x, 1.5f), min.y + std::fmax(max.y - min.y, 1.5f), min.z + 1.5f};
  const MATH_tdst_Vector_& t = VIS_Position(o);
  MATH_AddEqualVector(&min, &t);
  MATH_AddEqualVector(&max, &t);
  CubeCorners(corners, max, min);
}

float ComputeOpacity(float factor, float opacity, float distance, float threshold) {
  const float goal = factor < threshold ? 0.0f : 1.0f;
  // A negative opacity marks an object without a fade in progress, so it takes its goal at once.
  // Near objects likewise appear without a fade, but still fade out.
  if (opacity < 0.0f) return goal;
  if (goal == 1.0f && distance < 15.00005f) return 1.0f;
  if (opacity == goal) return opacity;
  if (s_ulDisableFade != 0) return goal;
  const CTimeManager* clock = CTimeManager::GetInstance();
  // The step is the frame time scaled by the speed factor. From 0.5 towards 1 with a time of 0.02
  // and factor 1 the result is 0.52; without a clock the opacity stands still.
  const float k = s_fFadeSpeedFactor * (clock != nullptr ? clock->GetDT() : 0.0f);
  return opacity + MATH_f_FloatLimit(goal - opacity, -k, k);
}

// The caller must set offscreen beforehand: it is read at the end, but written only on the paths
// that measure the screen ratio.
void ComputeVisibilityFactor(OBJ_tdst_GameObject_* o, float d2, int* offscreen, int animated) {
  const uint32_t p = VIS_Priority(o);
  if (p >= 1 && p <= 12) {
    float near2 = VIZ_SQUARE_DISTANCES[p - 1].f_Near, far2 = VIZ_SQUARE_DISTANCES[p - 1].f_Far;
    if (p <= 2) {
      // The distances are squared, so a factor of 2 stretches the range by about 1.41: priority 1
      // then shows up to about 42 units instead of 30.
      near2 *= s_fFadeSpeedFactor;
      far2 *= s_fFadeSpeedFactor;
    }
    if (d2 <= near2)
      VIS_Factor(o) = 1.0f;
    else if (d2 >= far2)
      VIS_Factor(o) = 0.0f;
    // The huge distance keeps ComputeOpacity's near shortcut from firing, so these objects fade in
    // at any range.
    VIS_Opacity(o) = ComputeOpacity(VIS_Factor(o), VIS_Opacity(o), std::bit_cast<float>(0x7F7FFFF8u), 0.5f);
    return;
  }
  // Priority 15 is always fully visible, with neither distance test nor fade.
  if (p == 15) {
    VIS_Factor(o) = VIS_Opacity(o) = 1.0f;
    return;
  }
  const float root = fNormalSqrt(d2);
  // The range tests use the distance to the volume's surface, so a large object isn't dropped by
  // its far centre. The fade below takes the distance to the centre.
  const float dist = root - (o->pst_BV != nullptr ? ObjectRadius(o) : 0.0f);
  if (dist < VIZ_SAFE_DISTANCE) {
    VIS_Factor(o) = 1.0f;
  } else if (dist > VIZ_MAX_DISTANCE) {
    // Beyond the maximum distance only priority 14 is still measured, and a ratio under the
    // threshold counts as 0.
    if (p == 14) {
      MATH_tdst_Vector_ corners[8];
      ComputeObjectBounds(o, corners);
      float f = VisibilityManager::GetInstance()->ComputeScreenRatio(corners, offscreen);
      VIS_Factor(o) = f < VIZ_DISTANCE_FACTOR_THRESHOLD ? 0.0f : f;
    } else {
      VIS_Factor(o) = 0.0f;
    }
  } else {
    MATH_tdst_Vector_ corners[8];
    ComputeObjectBounds(o, corners);
    VIS_Factor(o) = VisibilityManager::GetInstance()->ComputeScreenRatio(corners, offscreen);
  }
  // Off screen the opacity is left as it was, so a fade resumes from there when the object comes
  // back into view.
  if (*offscreen == 0)
    VIS_Opacity(o) = ComputeOpacity(VIS_Factor(o), VIS_Opacity(o), root,
                                    animated ? VIZ_FACTOR_INVISIBLE_ANI : VIZ_FACTOR_INVISIBLE_GRO);
}

float GetSightBasedDistance(GDInterface*, const MATH_tdst_Vector_* toObject, float d2) {
  // The test for zero also guards the division by the distance below.
  if (s_bUseSightBasedFade == 0 || d2 <= 0.0f) return d2;
  MATH_tdst_Vector_ dir;
  MATH_ScaleVector(&dir, toObject, 1.0f / fNormalSqrt(d2));
  const MATH_tdst_Vector_& sight = VisibilityManager::GetInstance()->GetLastCameraSight();
  const float c = MATH_f_FloatLimit(MATH_f_DotProduct(&sight, &dir), 0.5f, 0.97f);
  // The factor is 1 near the centre of view and grows to 3.35 from 60 degrees outwards. At a
  // cosine of 0.77 it is 2, so the object counts as twice as far away and fades out earlier.
  const float k = 5.0f * (0.97f - c) + 1.0f;
  return d2 * k * k;
}

void AssignVisibilityPriority(OBJ_tdst_GameObject_* o) {
  // Animated objects, hierarchy members and objects without a volume keep 13, which is judged by
  // screen coverage instead of the distance table.
  uint8_t p = 13;
  if (!VIS_HasId(o, OBJ_IdFlag_Anim | OBJ_IdFlag_Hierarchy) && o->pst_BV != nullptr) {
    const OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
    float v;
    const VIS_BVKind kind = VIS_BVGetKind(bv);
    if (kind == VIS_BV_Sphere) {
      const float r = bv->st_GMax.x;
      v = 4.18879f * r * r * r;
    } else if (kind == VIS_BV_Cylinder) {
      const float r = bv->st_GMax.x;
      v = 3.14159265f * r * r * bv->st_GMax.y;
    } else {
      MATH_tdst_Vector_ d;
      if (VIS_HasId(o, OBJ_IdFlag_OrientedBox))
        MATH_SubVector(&d, &bv->st_OMax, &bv->st_OMin);
      else
        MATH_SubVector(&d, &bv->st_GMax, &bv->st_GMin);
      // Each side counts as at least 1, so a flat wall of 10 x 10 x 0 has a volume of 100 and gets
      // priority 4, not the 1 that a zero volume would give.
      v = std::fmax(std::fabs(d.x), 1.0f) * std::fmax(std::fabs(d.y), 1.0f) * std::fmax(std::fabs(d.z), 1.0f);
    }
    static const float kLadder[] = {4.0f,     16.0f,    64.0f,     256.0f,     1024.0f,    4096.0f,
                                    16384.0f, 65536.0f, 262144.0f, 1048576.0f, 4194304.0f, 16777216.0f};
    // Parallel to the ladder, so both must keep the same length. A volume of 50 first falls below
    // 64 and gets 3. Priority 12 is not assigned here.
    static const uint8_t kPriority[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    // Stays in force for volumes of 16777216 and more, which pass every rung.
    p = 14;
    for (size_t i = 0; i < sizeof(kLadder) / sizeof(kLadder[0]); ++i)
      if (v < kLadder[i]) {
        p = kPriority[i];
        break;
      }
  }
  // Replaces just the low nibble; the bits above it hold the not-occludable and reflection marks.
  o->uc_Visibility = static_cast<uint8_t>((o->uc_Visibility & 0xF0) | p);
}

}  // namespace VisibilityManagement

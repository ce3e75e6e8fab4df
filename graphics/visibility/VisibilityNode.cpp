#include "graphics/visibility/VisibilityNode.h"

#include <cmath>
#include <cstring>

#include "engine/base/MATHvector.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GRO.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

namespace {

constexpr float kFloatMax = 3.402822e38f;

bool InRange(float v, float lo, float hi) { return lo - VIZ_BOX_EPSILON <= v && v <= hi + VIZ_BOX_EPSILON; }

bool IsAnimated(const OBJ_tdst_GameObject_* o) {
  return VIS_HasId(o, OBJ_IdFlag_Hierarchy | OBJ_IdFlag_Anim);
}

uint8_t LODByte(OBJ_tdst_GameObject_* o, WOR_tdst_World_* world, float d2) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (h.pfn_CalcLODVis == nullptr) return 255;
  return h.pfn_CalcLODVis(o, VIS_FirstView(world), d2);
}

// Squared distance from the view camera, as the fade rules count it.
float ViewDistance(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* o) {
  MATH_tdst_Vector_ to;
  MATH_SubVector(&to, &VIS_Position(o), &VIS_ViewPosition(world));
  return GetSightBasedDistance(device, &to, MATH_f_SqrNormVector(&to));
}

}  // namespace

int IsPointInAABB(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  return InRange(p.x, min.x, max.x) && InRange(p.y, min.y, max.y) && InRange(p.z, min.z, max.z);
}
int IsPointInAABBNoZ(const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
  return InRange(p.x, min.x, max.x) && InRange(p.y, min.y, max.y);
}
int IsAABBInAABB(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax, const MATH_tdst_Vector_& bMin,
                 const MATH_tdst_Vector_& bMax) {
  return IsPointInAABB(aMin, bMin, bMax) && IsPointInAABB(aMax, bMin, bMax);
}
int IsAABBInAABBNoZ(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax,
                    const MATH_tdst_Vector_& bMin, const MATH_tdst_Vector_& bMax) {
  return IsPointInAABBNoZ(aMin, bMin, bMax) && IsPointInAABBNoZ(aMax, bMin, bMax);
}

float AABBIntersectionVolume(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax,
                             const MATH_tdst_Vector_& bMin, const MATH_tdst_Vector_& bMax) {
  if (aMax.x < bMin.x || aMin.x > bMax.x || aMax.y < bMin.y || aMin.y > bMax.y || aMax.z < bMin.z ||
      aMin.z > bMax.z)
    return 0.0f;
  const float dx = std::fmin(aMax.x, bMax.x) - std::fmax(aMin.x, bMin.x);
  const float dy = std::fmin(aMax.y, bMax.y) - std::fmax(aMin.y, bMin.y);
  const float dz = std::fmin(aMax.z, bMax.z) - std::fmax(aMin.z, bMin.z);
  return std::fabs(dx * dy * dz);
}

Node::Node() : m_stMin{-kFloatMax, -kFloatMax, -kFloatMax}, m_stMax{kFloatMax, kFloatMax, kFloatMax} {}
Node::Node(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) : m_stMin(min), m_stMax(max) {}
Node::~Node() { delete[] m_ppObjects; }

int Node::AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_&, const MATH_tdst_Vector_&) {
  if (m_ulObjectCount + 1 > m_ulCapacity) {
    const uint32_t capacity = m_ulCapacity + GetObjectTableGranularity();
    auto** table = new OBJ_tdst_GameObject_*[capacity]();
    if (m_ulObjectCount != 0) std::memcpy(table, m_ppObjects, m_ulObjectCount * sizeof(*table));
    delete[] m_ppObjects;
    m_ppObjects = table;
    m_ulCapacity = capacity;
  }
  const uintptr_t key = reinterpret_cast<uintptr_t>(object);
  uint32_t at = 0;
  while (at < m_ulObjectCount && reinterpret_cast<uintptr_t>(m_ppObjects[at]) <= key) ++at;
  for (uint32_t i = m_ulObjectCount; i > at; --i) m_ppObjects[i] = m_ppObjects[i - 1];
  m_ppObjects[at] = object;
  ++m_ulObjectCount;
  return 1;
}

void Node::RemoveAt(uint32_t index) {
  for (uint32_t i = index + 1; i < m_ulObjectCount; ++i) m_ppObjects[i - 1] = m_ppObjects[i];
  --m_ulObjectCount;
  m_ppObjects[m_ulObjectCount] = nullptr;
}

int Node::RemoveObject(OBJ_tdst_GameObject_* object) {
  const uint32_t i = FindObject(object);
  if (i == INVALID_INDEX) return 0;
  RemoveAt(i);
  return 1;
}

int Node::EnumerateObjects(ObjectCallback callback, void* user) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i)
    if (callback(m_ppObjects[i], user) == 0) return 0;
  return 1;
}

void Node::RemoveAllObjects(int clearMarks) {
  if (clearMarks)
    for (uint32_t i = 0; i < m_ulObjectCount; ++i)
      m_ppObjects[i]->uw_Status2 &= static_cast<uint16_t>(~(OBJ_Status2_InSector | VIS_Status2_InQuadtree));
  if (m_ppObjects != nullptr) std::memset(m_ppObjects, 0, m_ulCapacity * sizeof(*m_ppObjects));
  m_ulObjectCount = 0;
}

uint32_t Node::FindObject(OBJ_tdst_GameObject_* object) const {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i)
    if (m_ppObjects[i] == object) return i;
  return INVALID_INDEX;
}

void Node::CullAllObjects(GDInterface* device, WOR_tdst_World_* world) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) CullObject(device, world, m_ppObjects[i]);
}

void Node::OcclusionCullAllObjects(float threshold) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) OcclusionCullObject(m_ppObjects[i], threshold);
}

void Node::CullObject(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* o) {
  VIS_Hide(o);
  if (!VIS_HasCtl(o, OBJ_CtlFlag_Process)) return;
  if ((o->uc_MiscFlags & VIS_MiscFlag_NeverShown) != 0 || VIS_HasCtl(o, OBJ_CtlFlag_Invisible)) {
    VIS_Factor(o) = 0.0f;
    return;
  }
  const float d2 = ViewDistance(device, world, o);
  const bool animated = IsAnimated(o);
  if (VIS_HasCtl(o, VIS_CtlFlag_AlwaysVisible)) {
    VIS_Factor(o) = VIS_Opacity(o) = 1.0f;
    o->uc_InView = animated ? LODByte(o, world, d2) : 255;
    VIS_Show(o);
    return;
  }
  if (d2 == 0.0f) {
    o->uc_InView = 0;
    VIS_Factor(o) = 0.0f;
    return;
  }
  o->uc_InView = animated ? LODByte(o, world, d2) : 255;
  if (OBJ_CullingObject(o, nullptr)) {
    o->uc_InView = 0;
    VIS_Factor(o) = 0.0f;
    VIS_Opacity(o) = -1.0f;
    return;
  }
  int offscreen = 0;
  ComputeVisibilityFactor(o, d2, &offscreen, animated);
  if (offscreen) {
    o->uc_InView = 0;
    VIS_Factor(o) = 0.0f;
    VIS_Opacity(o) = -1.0f;
    return;
  }
  if (VIS_Opacity(o) <= VIZ_INVISIBLE_THRESHOLD) {
    o->uc_InView = 0;
    VIS_Factor(o) = 0.0f;
    return;
  }
  VIS_Show(o);
}

void Node::HideAllObjects() {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    if (!VIS_HasCtl(o, OBJ_CtlFlag_Process)) continue;
    VIS_Hide(o);
    VIS_Factor(o) = 0.0f;
    VIS_Opacity(o) = -1.0f;
    o->uc_InView = 0;
  }
}

void Node::ShowAllObjects(GDInterface* device, WOR_tdst_World_* world) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    if (!VIS_HasCtl(o, OBJ_CtlFlag_Process)) continue;
    VIS_Show(o);
    const float d2 = ViewDistance(device, world, o);
    const bool animated = IsAnimated(o);
    if (animated) o->uc_InView = LODByte(o, world, d2);
    int offscreen = 0;
    ComputeVisibilityFactor(o, d2, &offscreen, animated);
    if (VIS_Opacity(o) <= VIZ_INVISIBLE_THRESHOLD) {
      VIS_Hide(o);
      VIS_Factor(o) = 0.0f;
      o->uc_InView = 0;
    }
  }
}

void Node::CullNode(int* allVisible, int* culled, const MATH_tdst_Vector_* cameraPosition, int fade) {
  *allVisible = 0;
  *culled = 0;
  m_fFactor = 0.0f;
  if (!m_bEnabled) {
    *culled = 1;
    m_fOpacity = -1.0f;
    return;
  }
  char flags = 0;
  *culled = OBJ_CullingAABBox(&m_stMin, &m_stMax, &flags);
  if (*culled == 0) {
    *allVisible = flags == 0 ? 1 : 0;
    m_fOpacity = 1.0f;
  }
  if (*culled) {
    m_fOpacity = -1.0f;
    return;
  }
  if (!fade) {
    m_fFactor = m_fOpacity = 1.0f;
    return;
  }
  MATH_tdst_Vector_ diagonal, centre, to;
  MATH_SubVector(&diagonal, &m_stMax, &m_stMin);
  MATH_AddVector(&centre, &m_stMin, &m_stMax);
  MATH_ScaleEqualVector(&centre, 0.5f);
  MATH_SubVector(&to, &centre, cameraPosition);
  const float dist = MATH_f_NormVector(&to) - MATH_f_NormVector(&diagonal) * 0.5f;
  if (dist < VIZ_SAFE_DISTANCE) {
    m_fFactor = m_fOpacity = 1.0f;
    return;
  }
  MATH_tdst_Vector_ corners[8];
  for (int c = 0; c < 8; ++c)
    corners[c] = {(c & 4) == 0 ? m_stMax.x : m_stMin.x, (c & 2) == 0 ? m_stMax.y : m_stMin.y,
                  (c & 1) == 0 ? m_stMax.z : m_stMin.z};
  int offscreen = 0;
  m_fFactor = VisibilityManager::GetInstance()->ComputeScreenRatio(corners, &offscreen);
  if (offscreen || (dist > VIZ_MAX_DISTANCE && m_fFactor < VIZ_DISTANCE_FACTOR_THRESHOLD)) {
    *culled = 1;
    *allVisible = 0;
    m_fOpacity = 0.0f;
    return;
  }
  m_fOpacity = ComputeOpacity(m_fFactor, m_fOpacity, dist, VIZ_FACTOR_INVISIBLE_GRO);
  if (m_fOpacity <= VIZ_INVISIBLE_THRESHOLD) {
    *culled = 1;
    *allVisible = 0;
    m_fOpacity = 0.0f;
  }
}

void Node::OcclusionCullObject(OBJ_tdst_GameObject_* o, float threshold) {
  if (VIS_HasCtl(o, VIS_CtlFlag_AlwaysVisible | OBJ_CtlFlag_Invisible | OBJ_StFlag_Hidden)) return;
  if (VIS_HasId(o, OBJ_IdFlag_Light) || !VIS_HasId(o, OBJ_IdFlag_Visual | OBJ_IdFlag_Anim)) return;
  if ((o->uc_Visibility & VIS_Prio_NotOccludable) != 0) return;
  if (VIS_HasNoBV(o) || VIS_BVGetKind(o->pst_BV) != VIS_BV_Box) return;
  if (VIS_Factor(o) > threshold) return;
  MATH_tdst_Vector_ min, max;
  MATH_AddVector(&min, &o->pst_BV->st_GMin, &VIS_Position(o));
  MATH_AddVector(&max, &o->pst_BV->st_GMax, &VIS_Position(o));
  if (OBJ_OcclusionCullingAABBox(&min, &max) == 0) {
    VIS_Factor(o) = 0.0f;
    VIS_Hide(o);
    VIS_Opacity(o) = -1.0f;
    o->uc_InView = 0;
  }
}

int Node::OcclusionCullAABox(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, int* inside,
                             int* outside) {
  char flags = 0;
  const int culled = OBJ_CullingAABBox(&min, &max, &flags);
  if (culled) {
    *inside = 0;
    *outside = 1;
  } else {
    *outside = 0;
    *inside = (flags & (OBJ_Cc_ClipNear | OBJ_Cc_ClipSide)) == 0 ? 1 : 0;
  }
  return culled;
}

void Node::RenderAllObjects(GDInterface* device, WOR_tdst_World_* world) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  auto drawable = [](const OBJ_tdst_GameObject_* o) {
    return VIS_HasCtl(o, OBJ_CtlFlag_Process) && !VIS_HasCtl(o, OBJ_CtlFlag_Invisible) &&
           (!VIS_HasCtl(o, OBJ_StFlag_Hidden) || (o->uc_TestByte & VIS_Display_OutsideSectors) != 0);
  };
  if (h.pfn_ApplyModifiers != nullptr) {
    for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
      OBJ_tdst_GameObject_* o = m_ppObjects[i];
      if (!drawable(o)) continue;
      h.pfn_ApplyModifiers(o, 0x1000000);
      if (VIS_HasId(o, OBJ_IdFlag_Anim) && h.pfn_GetBone != nullptr)
        for (uint32_t b = 0; OBJ_tdst_GameObject_* bone = h.pfn_GetBone(o, b); ++b)
          h.pfn_ApplyModifiers(bone, 0x1000000);
    }
  }
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    if (!drawable(o)) continue;
    if (VIS_HasId(o, VIS_IdFlag_AfterPass))
      m_AfterList.push_back(o);
    else
      RenderObject(device, world, o, 0);
  }
}

void Node::RenderAllAfterObjects(GDInterface* device, WOR_tdst_World_* world) {
  for (size_t i = 0; i < m_AfterList.size(); ++i) RenderObject(device, world, m_AfterList[i], 0);
}

void Node::RenderObject(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* o,
                        int noProjector) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  OBJ_tdst_BasicParts_* base = o->pst_Base;
  if (VIS_HasId(o, OBJ_IdFlag_Visual) && base != nullptr && base->pst_Visu != nullptr) {
    VIS_SetObjectDrawFlag(device, true);
    if (h.pfn_RenderVisual != nullptr)
      h.pfn_RenderVisual(o);
    else
      GRO_Render(o);
    PRO_AddGAOToDynamicObjectsList(o, nullptr);
    const auto* visual = static_cast<GRO_tdst_Visu_*>(base->pst_Visu);
    if (!noProjector && visual->pst_Object != nullptr && visual->pst_Object->i_Type == GRO_TextureProjector)
      PRO_AddTextureProjector(o);
    VIS_SetObjectDrawFlag(device, false);
  } else if (VIS_HasId(o, OBJ_IdFlag_Anim) && base != nullptr && base->pst_Visu != nullptr) {
    VIS_SetObjectDrawFlag(device, true);
    if (h.pfn_ExecCallback != nullptr) h.pfn_ExecCallback(o, 0);
    if (h.pfn_RenderAnim != nullptr) h.pfn_RenderAnim(o);
    VIS_SetObjectDrawFlag(device, false);
    if (h.pfn_ExecCallback != nullptr) h.pfn_ExecCallback(o, 1);
  }
  if (h.pfn_UnApplyModifiers != nullptr) h.pfn_UnApplyModifiers(o);
  VIS_ClearObjectDisplayFlags(device);
  (void)world;
}

}  // namespace VisibilityManagement

// The node's part of the frame's visibility pass: culling its objects and itself by the fade rules, and
// drawing the visible objects, collecting those that project or receive a texture projection. The object
// table and the tests that need no fade rule are VisibilityNode.cpp's.
#include <cmath>

#include "engine/base/MATHvector.h"
#include "graphics/display/GRO.h"
#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityNode.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

namespace {

bool IsAnimated(const OBJ_tdst_GameObject_* o) {
  return VIS_HasId(o, OBJ_IdFlag_Hierarchy | OBJ_IdFlag_Anim);
}

// Falls back to 255 without a hook, the value that objects without animation get.
uint8_t LODByte(OBJ_tdst_GameObject_* o, WOR_tdst_World_* world, float d2) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (h.pfn_CalcLODVis == nullptr) return 255;
  return h.pfn_CalcLODVis(o, VIS_FirstView(world), d2);
}

// Squared distance from the view camera, as the fade rules count it.
float ViewDistance(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* o) {
  // The vector runs from the camera to the object. Its squared length may be enlarged by the sight
  // rule, so the result is not always the true distance.
  MATH_tdst_Vector_ to;
  MATH_SubVector(&to, &VIS_Position(o), &VIS_ViewPosition(world));
  return GetSightBasedDistance(device, &to, MATH_f_SqrNormVector(&to));
}

}  // namespace

void Node::CullAllObjects(GDInterface* device, WOR_tdst_World_* world) {
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) CullObject(device, world, m_ppObjects[i]);
}

// The object is hidden first, so every early return leaves it hidden. It is shown again only on
// the always-visible path and at the very end.
void Node::CullObject(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* o) {
  VIS_Hide(o);
  if (!VIS_HasCtl(o, OBJ_CtlFlag_Process)) return;
  if ((o->uc_MiscFlags & VIS_MiscFlag_NeverShown) != 0 || VIS_HasCtl(o, OBJ_CtlFlag_Invisible)) {
    VIS_Factor(o) = 0.0f;
    return;
  }
  const float d2 = ViewDistance(device, world, o);
  const bool animated = IsAnimated(o);
  // Comes before the zero-distance and frustum tests, so neither can hide such an object.
  if (VIS_HasCtl(o, VIS_CtlFlag_AlwaysVisible)) {
    VIS_Factor(o) = VIS_Opacity(o) = 1.0f;
    o->uc_InView = animated ? LODByte(o, world, d2) : 255;
    VIS_Show(o);
    return;
  }
  // A squared distance of exactly 0, as for an object at the view position, counts as not visible.
  if (d2 == 0.0f) {
    o->uc_InView = 0;
    VIS_Factor(o) = 0.0f;
    return;
  }
  o->uc_InView = animated ? LODByte(o, world, d2) : 255;
  // A nonzero answer means rejected. The level-of-detail byte written just above is then reset to
  // 0.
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
  // The limit is 4/255, about 0.0157: an opacity of 0.01 hides the object and 0.02 shows it. The
  // opacity itself is kept here, whereas the two rejections above write -1.
  if (VIS_Opacity(o) <= VIZ_INVISIBLE_THRESHOLD) {
    o->uc_InView = 0;
    VIS_Factor(o) = 0.0f;
    return;
  }
  VIS_Show(o);
}

// Makes no frustum test and ignores the offscreen answer, so it suits objects already known to be
// in view. An object can still be hidden again when its opacity is too low.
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
  // The factor starts at 0 so that the early returns for a disabled or culled node leave no ratio
  // from an earlier pass.
  m_fFactor = 0.0f;
  if (!m_bEnabled) {
    *culled = 1;
    m_fOpacity = -1.0f;
    return;
  }
  // The node counts as wholly visible only if the box is not culled and no clip flag is set. A box
  // that crosses a plane leaves both outputs at 0, and its objects need their own tests.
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
  // Half the diagonal is taken off, which gives the distance to the sphere around the box,
  // negative with the camera inside it. A 20 x 20 x 10 box has a diagonal of 30, so with its
  // centre 25 away the result is 10, under the safe distance of 15, and the node stays opaque.
  const float dist = MATH_f_NormVector(&to) - MATH_f_NormVector(&diagonal) * 0.5f;
  if (dist < VIZ_SAFE_DISTANCE) {
    m_fFactor = m_fOpacity = 1.0f;
    return;
  }
  // The bits of c choose max (clear) or min (set) per axis: c = 5 gives min x, max y, min z.
  // ComputeScreenRatio transforms the corners in place, so it gets this local copy and the node's
  // box is left alone.
  MATH_tdst_Vector_ corners[8];
  for (int c = 0; c < 8; ++c)
    corners[c] = {(c & 4) == 0 ? m_stMax.x : m_stMin.x, (c & 2) == 0 ? m_stMax.y : m_stMin.y,
                  (c & 1) == 0 ? m_stMax.z : m_stMin.z};
  int offscreen = 0;
  m_fFactor = VisibilityManager::GetInstance()->ComputeScreenRatio(corners, &offscreen);
  // Distance alone does not cull: at 250 a ratio of 0.02 is dropped, while 0.05 goes on to the
  // opacity rule.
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

void Node::RenderAllObjects(GDInterface* device, WOR_tdst_World_* world) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  // A hidden object still passes if its OutsideSectors display bit is set, but an invisible or
  // unprocessed one does not.
  auto drawable = [](const OBJ_tdst_GameObject_* o) {
    return VIS_HasCtl(o, OBJ_CtlFlag_Process) && !VIS_HasCtl(o, OBJ_CtlFlag_Invisible) &&
           (!VIS_HasCtl(o, OBJ_StFlag_Hidden) || (o->uc_TestByte & VIS_Display_OutsideSectors) != 0);
  };
  // Modifiers are applied to all drawable objects in a loop of their own, so they are in place
  // before the first object is drawn. The bone loop ends at the first null bone.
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
    // Deferred objects are only appended, so the list must be emptied between frames, by
    // ClearAfterList or MoveAfterObjects, or they would be drawn again.
    if (VIS_HasId(o, VIS_IdFlag_AfterPass))
      m_AfterList.push_back(o);
    else
      RenderObject(device, world, o, 0);
  }
}

// Draws the deferred objects without emptying the list.
void Node::RenderAllAfterObjects(GDInterface* device, WOR_tdst_World_* world) {
  for (size_t i = 0; i < m_AfterList.size(); ++i) RenderObject(device, world, m_AfterList[i], 0);
}

void Node::RenderObject(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* o,
                        int noProjector) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  OBJ_tdst_BasicParts_* base = o->pst_Base;
  if (VIS_HasId(o, OBJ_IdFlag_Visual) && base != nullptr && base->pst_Visu != nullptr) {
    // The draw flag is set just for the drawing of this object and must be reset on each branch
    // that sets it.
    VIS_SetObjectDrawFlag(device, true);
    if (h.pfn_RenderVisual != nullptr)
      h.pfn_RenderVisual(o);
    else
      GRO_Render(o);
    PRO_AddGAOToDynamicObjectsList(o, nullptr);
    const auto* visual = static_cast<GRO_tdst_Visu_*>(base->pst_Visu);
    // A visual may have no geometric object, hence the null test before its type is read.
    if (!noProjector && visual->pst_Object != nullptr && visual->pst_Object->i_Type == GRO_TextureProjector)
      PRO_AddTextureProjector(o);
    VIS_SetObjectDrawFlag(device, false);
  } else if (VIS_HasId(o, OBJ_IdFlag_Anim) && base != nullptr && base->pst_Visu != nullptr) {
    VIS_SetObjectDrawFlag(device, true);
    if (h.pfn_ExecCallback != nullptr) h.pfn_ExecCallback(o, 0);
    if (h.pfn_RenderAnim != nullptr) h.pfn_RenderAnim(o);
    VIS_SetObjectDrawFlag(device, false);
    // The callback runs with 0 before the animation is drawn and with 1 after it, the second time
    // with the draw flag already off.
    if (h.pfn_ExecCallback != nullptr) h.pfn_ExecCallback(o, 1);
  }
  // Runs even if neither branch drew anything, because RenderAllObjects applied the modifiers
  // without looking at the visual.
  if (h.pfn_UnApplyModifiers != nullptr) h.pfn_UnApplyModifiers(o);
  VIS_ClearObjectDisplayFlags(device);
  (void)world;
}

}  // namespace VisibilityManagement

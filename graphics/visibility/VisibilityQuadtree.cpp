/*
 * Sorts objects that do not move into a tree of cells and makes one visibility decision for a
 * whole cell where it can. Insertion descends from the root, creating cells on demand, and an
 * object that straddles a split stays in the parent's own list. Each frame the frustum pass must
 * run before the occluder pass, since it moves m_bOccludedNow into m_bOccludedBefore and the
 * occluder pass then sets the new value. Both leave m_bHidden behind, which Render and later
 * insertions read.
 */
#include "graphics/visibility/VisibilityQuadtree.h"

#include <cmath>

#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

NodeQuadtree::NodeQuadtree(OBJ_tdst_GameObject_* quadtreeObject) : m_pQuadtreeObject(quadtreeObject) {
  MATH_tdst_Vector_ min, max;
  ExtractBV(quadtreeObject, &min, &max);
  SetBox(min, max);
}

NodeQuadtree::NodeQuadtree(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, uint32_t level)
    : Node(min, max), m_ulLevel(level) {}

NodeQuadtree::~NodeQuadtree() { FreeContent(); }

void NodeQuadtree::FreeContent() {
  for (NodeQuadtree*& child : m_apChildren) {
    delete child;
    child = nullptr;
  }
  RemoveAllObjects(1);
}

int NodeQuadtree::IsObjectValid(OBJ_tdst_GameObject_* o) {
  // Order matters: a moving object is refused even when forced, while a forced one skips the
  // exclusions below.
  if (VIS_HasCtl(o, VIS_CtlFlag_Moving)) return 0;
  if (VIS_HasCtl(o, VIS_CtlFlag_Forced)) return 1;
  if (VIS_HasId(o, 0x420617u) || VIS_HasCtl(o, 0x10200000u)) return 0;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (VIS_HasId(o, OBJ_IdFlag_ColMap) && h.pfn_ColMapExcluded != nullptr && h.pfn_ColMapExcluded(o)) return 0;
  if (VIS_HasId(o, OBJ_IdFlag_Visual)) return 1;
  return o->pst_Extended != nullptr && o->pst_Extended->pst_Modifiers != nullptr ? 1 : 0;
}

int NodeQuadtree::AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                            const MATH_tdst_Vector_& max) {
  if (!IsObjectValid(object)) return 0;
  // A child starts with only the height of its first object, so a z test below the root would
  // refuse taller objects that belong there.
  const int inside =
      m_ulLevel == 0 ? IsAABBInAABB(min, max, m_stMin, m_stMax) : IsAABBInAABBNoZ(min, max, m_stMin, m_stMax);
  if (!inside) return 0;
  return AddGameObject(object, min, max);
}

int NodeQuadtree::AddGameObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                                const MATH_tdst_Vector_& max) {
  bool taken = false;
  if (m_ulLevel < kMaxLevel) {
    const float cx = (m_stMin.x + m_stMax.x) * 0.5f, cy = (m_stMin.y + m_stMax.y) * 0.5f;
    // Bit 2 is the upper x half and bit 1 the upper y half. In a cell running 0 to 8 on both axes,
    // a box with x 5 to 7 and y 1 to 3 gives 2 at both ends and goes to child 2; with x 3 to 5 the
    // ends give 0 and 2, so it stays here.
    const int qmin = (min.x > cx ? 2 : 0) | (min.y > cy ? 1 : 0);
    const int qmax = (max.x > cx ? 2 : 0) | (max.y > cy ? 1 : 0);
    // An axis counts in the comparison only when neither end lies within VIZ_BOX_EPSILON of the
    // split, so a box that merely touches the centre line is still offered to a child, which may
    // refuse it.
    int mask = 0;
    if (std::fabs(min.x - cx) > VIZ_BOX_EPSILON && std::fabs(max.x - cx) > VIZ_BOX_EPSILON) mask |= 2;
    if (std::fabs(min.y - cy) > VIZ_BOX_EPSILON && std::fabs(max.y - cy) > VIZ_BOX_EPSILON) mask |= 1;
    if ((qmin & mask) == (qmax & mask)) {
      NodeQuadtree*& child = m_apChildren[qmin];
      if (child == nullptr) {
        const MATH_tdst_Vector_ cmin = {(qmin & 2) != 0 ? cx : m_stMin.x, (qmin & 1) != 0 ? cy : m_stMin.y,
                                        min.z};
        const MATH_tdst_Vector_ cmax = {(qmin & 2) != 0 ? m_stMax.x : cx, (qmin & 1) != 0 ? m_stMax.y : cy,
                                        max.z};
        child = new NodeQuadtree(cmin, cmax, m_ulLevel + 1);
      }
      taken = child->AddObject(object, min, max) != 0;
    }
  }
  if (!taken) {
    Node::AddObject(object, min, max);
    object->uw_Status2 |= VIS_Status2_InQuadtree;
    // A cell that stays hidden returns early from UpdateVisibility without touching its list, so a
    // new object must take on the cell's state here.
    if (m_bHidden)
      VIS_Hide(object);
    else if (m_bVisible)
      VIS_Show(object);
  }
  // Runs at each level on the way back up, also when a child took the object, so that a cell's
  // height covers what is placed below it.
  m_stMin.z = std::fmin(m_stMin.z, min.z);
  m_stMax.z = std::fmax(m_stMax.z, max.z);
  return 1;
}

int NodeQuadtree::RemoveObject(OBJ_tdst_GameObject_* object) {
  if (Node::RemoveObject(object)) {
    object->uw_Status2 &= static_cast<uint16_t>(~VIS_Status2_InQuadtree);
    return 1;
  }
  for (NodeQuadtree*& child : m_apChildren) {
    if (child == nullptr || !child->RemoveObject(object)) continue;
    if (child->IsEmpty()) {
      delete child;
      child = nullptr;
    }
    return 1;
  }
  return 0;
}

int NodeQuadtree::IsEmpty() {
  if (m_ulObjectCount != 0) return 0;
  for (NodeQuadtree* child : m_apChildren)
    if (child != nullptr && !child->IsEmpty()) return 0;
  return 1;
}

int NodeQuadtree::EnumerateObjects(ObjectCallback callback, void* user) {
  if (!Node::EnumerateObjects(callback, user)) return 0;
  for (NodeQuadtree* child : m_apChildren)
    if (child != nullptr && !child->EnumerateObjects(callback, user)) return 0;
  return 1;
}

void NodeQuadtree::UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) {
  if (IsEmpty()) return;
  int allVisible = 0, culled = 0;
  CullNode(&allVisible, &culled, &VIS_ViewPosition(world), 0);
  UpdateVisibility(device, world, allVisible, culled, 0);
}

void NodeQuadtree::UpdateVisibility(GDInterface* device, WOR_tdst_World_* world, int allVisible, int culled,
                                    int occluded) {
  if (!occluded) {
    m_bOccludedBefore = m_bOccludedNow;
    m_bOccludedNow = 0;
  }
  if (allVisible && !m_bOccludedBefore) {
    for (NodeQuadtree* child : m_apChildren)
      if (child != nullptr) child->UpdateVisibility(device, world, 1, 0, occluded);
    ShowAllObjects(device, world);
    m_bVisible = 1;
    m_bHidden = 0;
  } else if (culled) {
    // The mark is set before the early return, since an occluded cell that is already hidden still
    // has to renew it each frame.
    if (occluded) m_bOccludedNow = 1;
    if (m_bHidden) return;
    HideAllObjects();
    for (NodeQuadtree* child : m_apChildren)
      if (child != nullptr) child->UpdateVisibility(device, world, 0, 1, occluded);
    m_bVisible = 0;
    m_bHidden = 1;
  } else {
    // An occluder hid this cell last frame, so it stays as it is until the occluder pass has
    // looked at it again; even a fully visible cell lands here.
    if (m_bOccludedBefore) return;
    m_bVisible = m_bHidden = 0;
    CullAllObjects(device, world);
    for (NodeQuadtree* child : m_apChildren) {
      if (child == nullptr) continue;
      int a = 0, c = 0;
      child->CullNode(&a, &c, &VIS_ViewPosition(world), 0);
      child->UpdateVisibility(device, world, a, c, occluded);
    }
  }
}

void NodeQuadtree::OccludeObjects(GDInterface* device, WOR_tdst_World_* world, float threshold) {
  // A cell hidden by the frustum needs no test, but one hidden by an occluder last frame does, or
  // its mark would lapse.
  if (!m_bEnabled || (m_bHidden && !m_bOccludedBefore)) return;
  int inside = 0, outside = 0;
  OcclusionCullAABox(m_stMin, m_stMax, &inside, &outside);
  if (outside) return;
  if (inside) {
    UpdateVisibility(device, world, 0, 1, 1);
    return;
  }
  for (NodeQuadtree* child : m_apChildren)
    if (child != nullptr) child->OccludeObjects(device, world, threshold);
  OcclusionCullAllObjects(threshold);
}

void NodeQuadtree::MoveAfterObjects(std::vector<OBJ_tdst_GameObject_*>& to) {
  Node::MoveAfterObjects(to);
  for (NodeQuadtree* child : m_apChildren)
    if (child != nullptr) child->MoveAfterObjects(to);
}

void NodeQuadtree::Render(GDInterface* device, WOR_tdst_World_* world) {
  if (m_bHidden || IsEmpty()) return;
  RenderAllObjects(device, world);
  for (NodeQuadtree* child : m_apChildren)
    if (child != nullptr) child->Render(device, world);
}

}  // namespace VisibilityManagement

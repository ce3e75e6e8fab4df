/*
 * Walks from the camera's sector through doors and culls each sector with the volume seen through
 * the door that led to it. For each link CullSectors lets the door build a narrowed camera, swaps
 * the global culling variables to it, updates the neighbour, recurses and restores the variables.
 * A sector found visible stores those variables and reports itself to the universe, which later
 * culls its own loose objects with them. The geometry helpers at the top turn a door's box into a
 * quad, a normal and four side planes.
 */
#include "graphics/visibility/VisibilitySector.h"

#include <cmath>

#include "engine/base/BIGopen.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/visibility/PROtextureProjector.h"
#include "graphics/visibility/VIShooks.h"
#include "graphics/visibility/VISobject.h"
#include "graphics/visibility/VisibilityCamera.h"
#include "graphics/visibility/VisibilityManager.h"
#include "graphics/visibility/VisibilityUniverse.h"
#include "graphics/visibility/VisibilityView.h"

namespace VisibilityManagement {

namespace {

MATH_tdst_Vector_ Cross(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  MATH_tdst_Vector_ r;
  MATH_CrossProduct(&r, &a, &b);
  return r;
}
MATH_tdst_Vector_ Sub(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) {
  MATH_tdst_Vector_ r;
  MATH_SubVector(&r, &a, &b);
  return r;
}
float Dot(const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b) { return MATH_f_DotProduct(&a, &b); }

OBJ_tdst_GameObject_* ObjectWithKey(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  if (m == nullptr || key == 0xFFFFFFFFu) return nullptr;
  const uintptr_t a = m->SearchAddressWithKey(key);
  return a == 0xFFFFFFFFu || a == 0 ? nullptr : reinterpret_cast<OBJ_tdst_GameObject_*>(a);
}

// Turns the normal to point away from the viewing position.
void FaceAway(MATH_tdst_Vector_* normal, const MATH_tdst_Vector_& position, const MATH_tdst_Vector_& view) {
  MATH_tdst_Vector_ d = Sub(position, view);
  MATH_NormalizeEqualAnyVector(&d);
  if (Dot(d, *normal) < 0.0f) MATH_NegEqualVector(normal);
}

}  // namespace

// The corners run round the outline so that neighbouring indices share an edge, which QuadNormal
// and ComputeQuadFrustum depend on. The midpoint is measured from min, so min must not exceed max.
// A box from (0, 0, 0) to (4, 0.5, 3) is thinnest on y and gives a quad at y = 0.25 spanning x and
// z.
void BuildQuad(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, MATH_tdst_Vector_* c) {
  const float dx = std::fabs(max.x - min.x), dy = std::fabs(max.y - min.y), dz = std::fabs(max.z - min.z);
  if (dx < dy && dx < dz) {
    const float xm = min.x + dx * 0.5f;
    c[0] = {xm, min.y, min.z};
    c[1] = {xm, max.y, min.z};
    c[2] = {xm, max.y, max.z};
    c[3] = {xm, min.y, max.z};
  } else if (dy < dx && dy < dz) {
    const float ym = min.y + dy * 0.5f;
    c[0] = {min.x, ym, min.z};
    c[1] = {max.x, ym, min.z};
    c[2] = {max.x, ym, max.z};
    c[3] = {min.x, ym, max.z};
  } else {
    const float zm = min.z + dz * 0.5f;
    c[0] = {min.x, min.y, zm};
    c[1] = {max.x, min.y, zm};
    c[2] = {max.x, max.y, zm};
    c[3] = {min.x, max.y, zm};
  }
}

// The sign follows the axis BuildQuad picked: quads across x or z get +x or +z, while one across y
// gets -y. A caller that needs a given side has to turn it, as FaceAway does.
void QuadNormal(const MATH_tdst_Vector_* c, MATH_tdst_Vector_* normal) {
  *normal = Cross(Sub(c[0], c[1]), Sub(c[1], c[2]));
  MATH_NormalizeEqualAnyVector(normal);
}

void ComputeQuadFrustum(CAM_tdst_Camera_* out, const CAM_tdst_Camera_* camera,
                        const MATH_tdst_Vector_* corners, bool narrow) {
  VIS_CameraCopy(out, camera);
  const MATH_tdst_Matrix_* view = VIS_CameraViewMatrix(camera);
  MATH_tdst_Vector_ q[4];
  // In camera space the eye is the origin, so each side plane passes through it and needs only a
  // normal: an edge crossed with one of its corners.
  for (int i = 0; i < 4; ++i) MATH_TransformVertex(&q[i], view, &corners[i]);
  MATH_tdst_Vector_* p = VIS_CameraPlanes(out);
  p[0] = Cross(Sub(q[1], q[0]), q[0]);
  p[1] = Cross(Sub(q[3], q[2]), q[2]);
  p[2] = Cross(Sub(q[0], q[3]), q[3]);
  p[3] = Cross(Sub(q[2], q[1]), q[1]);
  // The crosses point in or out depending on the winding seen from the eye. For corners (-1, -1,
  // 5), (1, -1, 5), (1, 1, 5), (-1, 1, 5) the test gives -20, and p[0] turns from (0, -10, -2) to
  // (0, 10, 2), which is positive towards the quad's centre.
  const bool flip = Dot(Cross(Sub(q[2], q[1]), Sub(q[1], q[0])), q[1]) < 0.0f;
  for (int i = 0; i < 4; ++i) {
    if (flip) MATH_NegEqualVector(&p[i]);
    MATH_NormalizeEqualAnyVector(&p[i]);
  }
  if (!narrow) return;
  const MATH_tdst_Vector_* c = VIS_CameraPlanes(const_cast<CAM_tdst_Camera_*>(camera));
  // For inward unit normals of opposite sides a smaller dot product means a narrower opening: 0 at
  // 90 degrees, -0.5 at 60. The camera's plane replaces the quad's where it narrows the pair, and
  // later lines compare with sides already replaced. The output must not be the source camera, or
  // planes would be compared with themselves.
  if (Dot(c[3], p[2]) < Dot(p[3], p[2])) p[3] = c[3];
  if (Dot(c[2], p[3]) < Dot(p[2], p[3])) p[2] = c[2];
  if (Dot(c[0], p[1]) < Dot(p[0], p[1])) p[0] = c[0];
  if (Dot(c[1], p[0]) < Dot(p[1], p[0])) p[1] = c[1];
}

// ---- Sector -----------------------------------------------------------------------------------------

NodeSector::NodeSector(OBJ_tdst_GameObject_* sectorObject, NodeUniverse* universe)
    : m_pSectorObject(sectorObject), m_pUniverse(universe) {
  m_Links.reserve(2);
  Refresh();
}

NodeSector::~NodeSector() { NodeSector::RemoveAll(0); }

int NodeSector::AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                          const MATH_tdst_Vector_& max) {
  Node::AddObject(object, min, max);
  object->uw_Status2 |= OBJ_Status2_InSector;
  // UpdateVisibility does nothing to a sector that stays hidden, so an arriving object must take
  // the current state here. In a partly visible sector it waits for the next CullAllObjects.
  if (m_bAllVisible)
    VIS_Show(object);
  else if (m_bHidden)
    VIS_Hide(object);
  return 1;
}

int NodeSector::RemoveObject(OBJ_tdst_GameObject_* object) {
  if (!Node::RemoveObject(object)) return 0;
  object->uw_Status2 &= static_cast<uint16_t>(~OBJ_Status2_InSector);
  return 1;
}

void NodeSector::UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) {
  int allVisible = 0, culled = 0;
  CullNode(&allVisible, &culled, &VIS_ViewPosition(world), 0);
  if (culled) {
    if (m_bHidden) return;
    HideAllObjects();
    m_bAllVisible = 0;
    m_bHidden = 1;
    return;
  }
  if (allVisible) {
    m_bAllVisible = 1;
    ShowAllObjects(device, world);
  } else {
    m_bAllVisible = 0;
    CullAllObjects(device, world);
  }
  m_bHidden = 0;
  // The variables hold the door's narrowed volume when CullSectors made the call, so this keeps
  // what was seen of the sector for the universe's constrained culling.
  OBJ_BackupCullingVars(m_stSeenVolume);
  if (m_pUniverse != nullptr) m_pUniverse->AddConstraint(this);
}

void NodeSector::Render(GDInterface* device, WOR_tdst_World_* world) {
  if (!m_bHidden) RenderAllObjects(device, world);
}

// Runs again from the destructor after an explicit call, so the pointer is cleared to keep the
// partition from being destroyed twice. The argument is ignored: the partition goes even when the
// structure is kept.
void NodeSector::RemoveAll(int) {
  RemoveAllObjects(1);
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  VIS_tdst_SectoElement_* e = h.pfn_GetSectoElement != nullptr && m_pSectorObject != nullptr
                                  ? h.pfn_GetSectoElement(m_pSectorObject)
                                  : nullptr;
  if (e != nullptr && e->p_LightPartition != nullptr) {
    if (h.pfn_DestroyLightPartition != nullptr) h.pfn_DestroyLightPartition(e->p_LightPartition);
    e->p_LightPartition = nullptr;
  }
}

void NodeSector::Refresh() {
  MATH_tdst_Vector_ min, max;
  ExtractBV(m_pSectorObject, &min, &max);
  SetBox(min, max);
}

void NodeSector::CullSectors(GDInterface* device, WOR_tdst_World_* world, const CAM_tdst_Camera_* camera,
                             uint32_t depth) {
  if (m_bVisited) return;
  m_bVisited = 1;
  // Zero marks the camera's own sector and wraps to a huge count, so that walk is not cut off
  // here, and the door taken picks the depth. A door depth of 4 updates up to four sectors in a
  // row: they receive 4, 3, 2 and 1, and the one given 1 stops.
  const uint32_t left = depth - 1u;
  if (left == 0) return;
  for (size_t i = 0; i < m_Links.size(); ++i) {
    NodeSector* neighbour = m_Links[i].first;
    NodeDoor* door = m_Links[i].second;
    if (neighbour->m_bVisited) continue;
    OBJ_EnableFrontPlaneTest(&door->GetNormal(), &VIS_Position(door->GetDoorObject()));
    door->SetEnabled(1);
    door->UpdateVisibility(device, world, camera);
    OBJ_DisableFrontPlaneTest();
    // The neighbour stays unvisited, so another door may still reach it.
    if (!door->IsEnabled()) continue;
    neighbour->SetEnabled(1);
    CullingVars saved;
    OBJ_BackupCullingVars(saved);
    OBJ_UpdateCullingVars(door->GetCullingCamera());
    neighbour->UpdateVisibility(device, world);
    const uint32_t next = depth != 0 ? left : door->GetDepthThrough(neighbour->m_pSectorObject);
    neighbour->CullSectors(device, world, door->GetCullingCamera(), next);
    // The next door in the list must be tested against this sector's volume again, not the one
    // left by the branch just walked.
    OBJ_RestoreCullingVars(saved);
  }
}

void NodeSector::Link(NodeSector* neighbour, NodeDoor* door) {
  for (const auto& l : m_Links)
    if (l.first == neighbour && l.second == door) return;
  m_Links.emplace_back(neighbour, door);
}

int NodeSector::IsInSector(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) const {
  return AABBIntersectionVolume(min, max, m_stMin, m_stMax) > VIZ_BOX_EPSILON ? 1 : 0;
}

int NodeSector::IsObjectValid(OBJ_tdst_GameObject_* o) {
  // Unlike quadtrees, sectors accept moving objects, and the last check also admits lights, so
  // that BestSector can find a sector for them.
  if (VIS_HasCtl(o, VIS_CtlFlag_Moving | VIS_CtlFlag_Forced)) return 1;
  if (VIS_HasId(o, 0x420607u) || VIS_HasCtl(o, 0x10200000u)) return 0;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  if (VIS_HasId(o, OBJ_IdFlag_ColMap) && h.pfn_ColMapExcluded != nullptr && h.pfn_ColMapExcluded(o)) return 0;
  if (VIS_HasId(o, OBJ_IdFlag_Visual)) return 1;
  const OBJ_tdst_ExtraParts_* e = o->pst_Extended;
  return e != nullptr && (e->pst_Modifiers != nullptr || e->pst_Light != nullptr) ? 1 : 0;
}

float NodeSector::GetIntersectionVolume(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                                        const MATH_tdst_Vector_& max) const {
  return IsObjectValid(object) ? AABBIntersectionVolume(min, max, m_stMin, m_stMax) : 0.0f;
}

void NodeSector::RenderProjectorOnStaticReceivers(const PRO_tdst_Matrix44_* projection,
                                                  OBJ_tdst_GameObject_* projector, CAM_tdst_Camera_& camera,
                                                  int throughDoors) {
  if (m_bHidden) return;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  GDInterface* device = GDInterface::pst_Instance;
  for (uint32_t i = 0; i < m_ulObjectCount; ++i) {
    OBJ_tdst_GameObject_* o = m_ppObjects[i];
    if (!VIS_HasCtl(o, OBJ_CtlFlag_Process) || VIS_HasCtl(o, OBJ_CtlFlag_Invisible | OBJ_StFlag_Hidden))
      continue;
    if ((o->uc_MiscFlags & VIS_MiscFlag_NeverShown) != 0) continue;
    if (h.pfn_CanReceiveTextureProjection == nullptr || !h.pfn_CanReceiveTextureProjection(o)) continue;
    if (PRO_TextureProjector_IsGOCulled(projector, o, &camera)) continue;
    if (device != nullptr) device->pst_IndexBuffer = nullptr;
    PRO_tdst_Matrix44_ uv;
    PRO_ComputeUVProjectionMatrix(o->pst_GlobalMatrix, projection, uv);
    PRO_RenderTextureProjectionOnGAO(nullptr, projector, o, uv);
  }
  if (!throughDoors) return;
  for (const auto& [neighbour, door] : m_Links) {
    // The enabled state belongs to the last visibility pass, so the door is switched on just for
    // this test and put back afterwards.
    const int32_t kept = door->IsEnabled();
    door->SetEnabled(1);
    door->UpdateVisibility(device, door->GetDoorObject()->pst_World, &camera);
    if (door->IsEnabled()) {
      CullingVars saved;
      OBJ_BackupCullingVars(saved);
      OBJ_UpdateCullingVars(door->GetCullingCamera());
      neighbour->RenderProjectorOnStaticReceivers(projection, projector, *door->GetCullingCamera(), 0);
      OBJ_RestoreCullingVars(saved);
    }
    door->SetEnabled(kept);
  }
}

// ---- Door -------------------------------------------------------------------------------------------

NodeDoor::NodeDoor(OBJ_tdst_GameObject_* doorObject)
    : m_pDoorObject(doorObject), m_pCullingCamera(VIS_CameraCreate()) {
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  // Without a modifier both sector pointers stay null, and BuildVisibilityCache then leaves the
  // door out of the links.
  m_pModifier = h.pfn_GetSectoElement != nullptr ? h.pfn_GetSectoElement(doorObject) : nullptr;
  if (m_pModifier != nullptr) {
    m_pFirstSector = ObjectWithKey(m_pModifier->ul_FirstSectorKey);
    m_pSecondSector = ObjectWithKey(m_pModifier->ul_SecondSectorKey);
  }
  Refresh();
}

NodeDoor::~NodeDoor() { VIS_CameraDestroy(m_pCullingCamera); }

uint32_t NodeDoor::GetDepthThrough(const OBJ_tdst_GameObject_* sectorObject) const {
  if (m_pModifier == nullptr) return 4;
  return sectorObject == m_pFirstSector ? m_pModifier->ul_DepthFirst : m_pModifier->ul_DepthSecond;
}

void NodeDoor::Refresh() {
  MATH_tdst_Vector_ min, max;
  ExtractBV(m_pDoorObject, &min, &max);
  SetBox(min, max);
  BuildPlane();
  ComputeNormal();
  // The box shrinks to the flat quad, so later culling tests the opening and not the whole volume
  // of the door object. This must follow BuildPlane, which needs the full box to find the thinnest
  // axis.
  min = max = m_astCorners[0];
  for (int i = 1; i < 4; ++i) {
    min = {std::fmin(min.x, m_astCorners[i].x), std::fmin(min.y, m_astCorners[i].y),
           std::fmin(min.z, m_astCorners[i].z)};
    max = {std::fmax(max.x, m_astCorners[i].x), std::fmax(max.y, m_astCorners[i].y),
           std::fmax(max.z, m_astCorners[i].z)};
  }
  SetBox(min, max);
  VIS_Hide(m_pDoorObject);
  VIS_Opacity(m_pDoorObject) = -1.0f;
  VIS_Factor(m_pDoorObject) = 0.0f;
}

void NodeDoor::UpdateVisibility(GDInterface*, WOR_tdst_World_*) { m_bEnabled = 0; }

void NodeDoor::UpdateVisibility(GDInterface*, WOR_tdst_World_* world, const CAM_tdst_Camera_* camera) {
  int allVisible = 0, culled = 0;
  CullNode(&allVisible, &culled, &VIS_ViewPosition(world), 1);
  if (culled || camera == nullptr || m_pCullingCamera == nullptr) {
    VIS_Factor(m_pDoorObject) = 0.0f;
    VIS_Opacity(m_pDoorObject) = -1.0f;
    m_bEnabled = 0;
    return;
  }
  FaceAway(&m_stNormal, VIS_Position(m_pDoorObject), VIS_ViewPosition(world));
  ComputeCullingParameters(camera);
  VIS_Factor(m_pDoorObject) = m_fFactor;
  VIS_Opacity(m_pDoorObject) = m_fOpacity;
}

void NodeDoor::ComputeCullingParameters(const CAM_tdst_Camera_* camera) {
  // In a chain of doors the camera passed in is the previous door's, so the narrowing carries on
  // from door to door.
  ComputeQuadFrustum(m_pCullingCamera, camera, m_astCorners, true);
}

}  // namespace VisibilityManagement

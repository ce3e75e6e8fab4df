// Sectors and doors: the portal system of the visibility tree. A sector is a box taken from a level
// object's volume and holds the static objects that overlap it most; a door is a flat quad joining two
// sectors. Each pass the universe finds the camera's sector and walks from it through the visible doors,
// each door narrowing the view volume to the portal seen through it, down to the depth each door sets per
// side; every sector the walk reaches is marked visited, so two routes to one sector or a cycle of doors
// never update a sector twice or loop.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/visibility/OBJculling.h"
#include "graphics/visibility/VisibilityNode.h"

struct CAM_tdst_Camera_;
struct PRO_tdst_Matrix44_;
struct VIS_tdst_SectoElement_;

namespace VisibilityManagement {

class NodeUniverse;
class NodeDoor;

// The quad in the mid-plane of the box's thinnest axis (z on ties), corners P0..P3.
void BuildQuad(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, MATH_tdst_Vector_* corners);
// Unit normal (P0 - P1) x (P1 - P2).
void QuadNormal(const MATH_tdst_Vector_* corners, MATH_tdst_Vector_* normal);
// The four planes through the camera's origin and the quad's edges, pointing into the frustum through the
// quad, written into the private camera (a copy of `camera`); with `narrow`, no side is wider than the
// camera's own.
void ComputeQuadFrustum(CAM_tdst_Camera_* out, const CAM_tdst_Camera_* camera,
                        const MATH_tdst_Vector_* corners, bool narrow);

class NodeSector : public Node {
 public:
  NodeSector(OBJ_tdst_GameObject_* sectorObject, NodeUniverse* universe);
  ~NodeSector() override;

  int AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                const MATH_tdst_Vector_& max) override;
  int RemoveObject(OBJ_tdst_GameObject_* object) override;
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) override;
  void OccludeObjects(GDInterface*, WOR_tdst_World_*, float) override {}
  void Render(GDInterface* device, WOR_tdst_World_* world) override;
  void RemoveAll(int keepStructure) override;
  uint32_t GetObjectTableGranularity() override { return 16; }

  void Refresh();
  // The door walk from this sector.
  void CullSectors(GDInterface* device, WOR_tdst_World_* world, const CAM_tdst_Camera_* camera,
                   uint32_t depth);
  void Link(NodeSector* neighbour, NodeDoor* door);
  void UnlinkAll() { m_Links.clear(); }
  int IsInSector(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) const;
  static int IsObjectValid(OBJ_tdst_GameObject_* object);
  float GetIntersectionVolume(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                              const MATH_tdst_Vector_& max) const;
  // Projects a texture projector onto the static receivers of this sector and, through its visible
  // doors, of the sectors directly behind them.
  void RenderProjectorOnStaticReceivers(const PRO_tdst_Matrix44_* projection, OBJ_tdst_GameObject_* projector,
                                        CAM_tdst_Camera_& camera, int throughDoors);

  OBJ_tdst_GameObject_* GetSectorObject() const { return m_pSectorObject; }
  OBJ_tdst_GameObject_* GetLightObject() const { return m_pLightObject; }
  void SetLightObject(OBJ_tdst_GameObject_* light) { m_pLightObject = light; }
  int32_t IsAllVisible() const { return m_bAllVisible; }
  int32_t IsHidden() const { return m_bHidden; }
  int32_t IsVisited() const { return m_bVisited; }
  void SetVisited(int32_t visited) { m_bVisited = visited; }
  const CullingVars& GetSeenVolume() const { return m_stSeenVolume; }
  const std::vector<std::pair<NodeSector*, NodeDoor*>>& GetLinks() const { return m_Links; }

 private:
  OBJ_tdst_GameObject_* m_pLightObject = nullptr;
  OBJ_tdst_GameObject_* m_pSectorObject;
  NodeUniverse* m_pUniverse;
  int32_t m_bAllVisible = 0;
  int32_t m_bHidden = 0;
  int32_t m_bVisited = 0;
  std::vector<std::pair<NodeSector*, NodeDoor*>> m_Links;
  CullingVars m_stSeenVolume = {};
};

class NodeDoor : public Node {
 public:
  explicit NodeDoor(OBJ_tdst_GameObject_* doorObject);
  ~NodeDoor() override;

  int AddObject(OBJ_tdst_GameObject_*, const MATH_tdst_Vector_&, const MATH_tdst_Vector_&) override {
    return 0;
  }
  int RemoveObject(OBJ_tdst_GameObject_*) override { return 0; }
  // Without a camera there is no portal to build: the door counts as not visible.
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) override;
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world, const CAM_tdst_Camera_* camera);
  void OccludeObjects(GDInterface*, WOR_tdst_World_*, float) override {}
  void Render(GDInterface*, WOR_tdst_World_*) override {}
  void RemoveAll(int) override {}
  uint32_t GetObjectTableGranularity() override { return 1; }
  virtual CAM_tdst_Camera_* GetCullingCamera() { return m_pCullingCamera; }

  void Refresh();
  void BuildPlane() { BuildQuad(m_stMin, m_stMax, m_astCorners); }
  void ComputeNormal() { QuadNormal(m_astCorners, &m_stNormal); }
  void ComputeCullingParameters(const CAM_tdst_Camera_* camera);

  OBJ_tdst_GameObject_* GetDoorObject() const { return m_pDoorObject; }
  OBJ_tdst_GameObject_* GetFirstSector() const { return m_pFirstSector; }
  OBJ_tdst_GameObject_* GetSecondSector() const { return m_pSecondSector; }
  const MATH_tdst_Vector_& GetNormal() const { return m_stNormal; }
  const MATH_tdst_Vector_* GetCorners() const { return m_astCorners; }
  // The walk depth through the side whose sector object is given.
  uint32_t GetDepthThrough(const OBJ_tdst_GameObject_* sectorObject) const;

 private:
  OBJ_tdst_GameObject_* m_pDoorObject;
  VIS_tdst_SectoElement_* m_pModifier = nullptr;
  OBJ_tdst_GameObject_* m_pFirstSector = nullptr;
  OBJ_tdst_GameObject_* m_pSecondSector = nullptr;
  MATH_tdst_Vector_ m_astCorners[4] = {};
  MATH_tdst_Vector_ m_stNormal = {};
  CAM_tdst_Camera_* m_pCullingCamera;
};

}  // namespace VisibilityManagement

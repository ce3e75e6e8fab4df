// Occluders and the reflection node. An occluder is a flat quad taken from an object's volume: while it
// is applied its shadow volume (the frustum from the camera through the quad, closed by the quad's plane)
// replaces the culling variables, and objects and quadtree cells wholly inside it are hidden. The
// reflection node keeps the objects that can appear in reflections; it takes no part in the pass.
#pragma once

#include <cstdint>

#include "graphics/visibility/VisibilityNode.h"

struct CAM_tdst_Camera_;

namespace VisibilityManagement {

class NodeOccluder : public Node {
 public:
  explicit NodeOccluder(OBJ_tdst_GameObject_* occluderObject);
  ~NodeOccluder() override;

  int AddObject(OBJ_tdst_GameObject_*, const MATH_tdst_Vector_&, const MATH_tdst_Vector_&) override {
    return 0;
  }
  int RemoveObject(OBJ_tdst_GameObject_*) override { return 0; }
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) override;
  void OccludeObjects(GDInterface*, WOR_tdst_World_*, float) override {}
  void Render(GDInterface*, WOR_tdst_World_*) override {}
  void RemoveAll(int) override {}
  uint32_t GetObjectTableGranularity() override { return 1; }

  void Refresh();
  void ComputeCullingParameters(const CAM_tdst_Camera_* camera);
  // Front plane = the occluder's plane; culling variables = its shadow volume.
  void BeginOcclusion();
  void EndOcclusion();
  // Sort order of occluder pointers: enabled first, larger screen ratio first.
  static int Compare(const void* a, const void* b);

  OBJ_tdst_GameObject_* GetOccluderObject() const { return m_pOccluderObject; }
  const MATH_tdst_Vector_& GetNormal() const { return m_stNormal; }
  CAM_tdst_Camera_* GetCullingCamera() const { return m_pCullingCamera; }

 private:
  OBJ_tdst_GameObject_* m_pOccluderObject;
  MATH_tdst_Vector_ m_astCorners[4] = {};
  MATH_tdst_Vector_ m_stNormal = {};
  CAM_tdst_Camera_* m_pCullingCamera;
};

class NodeReflection : public Node {
 public:
  int AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                const MATH_tdst_Vector_& max) override;
  void UpdateVisibility(GDInterface*, WOR_tdst_World_*) override {}
  void OccludeObjects(GDInterface*, WOR_tdst_World_*, float) override {}
  void Render(GDInterface*, WOR_tdst_World_*) override {}
  void RemoveAll(int) override { RemoveAllObjects(0); }
  uint32_t GetObjectTableGranularity() override { return 16; }
};

// Whether the object can appear in reflections (a bone only as part of its skeleton).
int CanBeReflected(OBJ_tdst_GameObject_* object, int asBone);

}  // namespace VisibilityManagement

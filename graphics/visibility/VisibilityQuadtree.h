// Quadtrees: a box taken from an object's volume that holds static objects in a tree of cells split in
// four on x and y, down to level 5, and culls, shows, hides and occludes whole cells at once. A cell
// hidden by an occluder is left alone by the next frame's frustum pass and tested again by its occluder
// pass, so it comes back one frame after no occluder covers it.
#pragma once

#include <cstdint>

#include "graphics/visibility/VisibilityNode.h"

namespace VisibilityManagement {

class NodeQuadtree : public Node {
 public:
  static constexpr uint32_t kMaxLevel = 5;

  explicit NodeQuadtree(OBJ_tdst_GameObject_* quadtreeObject);
  NodeQuadtree(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, uint32_t level);
  ~NodeQuadtree() override;

  // Refuses objects that may not sit in a quadtree or that lie outside the cell (x, y and z for the root,
  // x and y below it); else places them as deep as they fit.
  int AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                const MATH_tdst_Vector_& max) override;
  int AddGameObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max);
  int RemoveObject(OBJ_tdst_GameObject_* object) override;
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) override;
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world, int allVisible, int culled,
                        int occluded);
  void OccludeObjects(GDInterface* device, WOR_tdst_World_* world, float threshold) override;
  void Render(GDInterface* device, WOR_tdst_World_* world) override;
  int EnumerateObjects(ObjectCallback callback, void* user) override;
  void RemoveAll(int) override { FreeContent(); }
  int IsEmpty() override;
  uint32_t GetObjectTableGranularity() override { return 4; }

  void MoveAfterObjects(std::vector<OBJ_tdst_GameObject_*>& to) override;
  void FreeContent();
  static int IsObjectValid(OBJ_tdst_GameObject_* object);

  OBJ_tdst_GameObject_* GetQuadtreeObject() const { return m_pQuadtreeObject; }
  NodeQuadtree* GetChild(int index) const { return m_apChildren[index]; }
  uint32_t GetLevel() const { return m_ulLevel; }
  int32_t IsVisible() const { return m_bVisible; }
  int32_t IsHidden() const { return m_bHidden; }
  int32_t IsOccludedNow() const { return m_bOccludedNow; }

 private:
  OBJ_tdst_GameObject_* m_pQuadtreeObject = nullptr;
  NodeQuadtree* m_apChildren[4] = {};
  uint32_t m_ulLevel = 0;
  int32_t m_bVisible = 0;
  int32_t m_bHidden = 0;
  int32_t m_bOccludedNow = 0;
  int32_t m_bOccludedBefore = 0;
};

}  // namespace VisibilityManagement

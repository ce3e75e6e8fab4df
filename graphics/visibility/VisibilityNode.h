// The abstract node of the visibility tree: a table of game objects kept in address order, a box, the
// node's own visibility state (enabled mark, factor, opacity) and the objects deferred to the after pass;
// with the per-object operations every kind of node builds on (cull, hide, show, occlusion-cull, render)
// and the node-level cull. All operations run on the main thread inside the manager's critical section.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/MATHstruct.h"

class GDInterface;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

namespace VisibilityManagement {

constexpr float VIZ_SAFE_DISTANCE = 15.0f;
constexpr float VIZ_MAX_DISTANCE = 200.0f;
constexpr float VIZ_DISTANCE_FACTOR_THRESHOLD = 0.03f;
constexpr float VIZ_FACTOR_INVISIBLE_GRO = 0.0002f;
constexpr float VIZ_FACTOR_INVISIBLE_ANI = 0.0005f;
constexpr float VIZ_INVISIBLE_THRESHOLD = 4.0f / 255.0f;
constexpr float VIZ_BOX_EPSILON = 0.005f;
constexpr uint32_t VIZ_MAX_ACTIVE_OCCLUDERS = 16;
constexpr float VIZ_OCCLUDER_VISIBILITY_THRESHOLD = 0.05f;
constexpr uint32_t INVALID_INDEX = 0xFFFFFFFFu;

using ObjectCallback = int (*)(OBJ_tdst_GameObject_* object, void* user);

// Box tests with a tolerance of VIZ_BOX_EPSILON; the NoZ forms ignore z.
int IsPointInAABB(const MATH_tdst_Vector_& point, const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max);
int IsPointInAABBNoZ(const MATH_tdst_Vector_& point, const MATH_tdst_Vector_& min,
                     const MATH_tdst_Vector_& max);
int IsAABBInAABB(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax, const MATH_tdst_Vector_& bMin,
                 const MATH_tdst_Vector_& bMax);
int IsAABBInAABBNoZ(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax,
                    const MATH_tdst_Vector_& bMin, const MATH_tdst_Vector_& bMax);
// The volume the two boxes share; 0 when they are apart on some axis.
float AABBIntersectionVolume(const MATH_tdst_Vector_& aMin, const MATH_tdst_Vector_& aMax,
                             const MATH_tdst_Vector_& bMin, const MATH_tdst_Vector_& bMax);

// World box of the object; 0 and the box (-1,-1,-1)..(1,1,1) without a bounding volume.
int ExtractBV(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* min, MATH_tdst_Vector_* max);

class Node {
 public:
  Node();
  Node(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Inserts in address order (no duplicate check); 1.
  virtual int AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                        const MATH_tdst_Vector_& max);
  // 1 when the object was found and removed.
  virtual int RemoveObject(OBJ_tdst_GameObject_* object);
  virtual void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) = 0;
  virtual void OccludeObjects(GDInterface* device, WOR_tdst_World_* world, float threshold) = 0;
  virtual void Render(GDInterface* device, WOR_tdst_World_* world) = 0;
  // Calls back for each object in table order; 0 as soon as a callback answers 0.
  virtual int EnumerateObjects(ObjectCallback callback, void* user);
  virtual void RemoveAll(int keepStructure) = 0;
  virtual int IsEmpty() { return m_ulObjectCount == 0; }
  virtual uint32_t GetObjectTableGranularity() = 0;

  void RemoveAllObjects(int clearMarks);
  uint32_t FindObject(OBJ_tdst_GameObject_* object) const;
  void CullAllObjects(GDInterface* device, WOR_tdst_World_* world);
  void OcclusionCullAllObjects(float threshold);
  void RenderAllObjects(GDInterface* device, WOR_tdst_World_* world);
  void RenderAllAfterObjects(GDInterface* device, WOR_tdst_World_* world);
  void RenderObject(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* object,
                    int noProjector);
  void CullNode(int* allVisible, int* culled, const MATH_tdst_Vector_* cameraPosition, int fade);
  void HideAllObjects();
  void ShowAllObjects(GDInterface* device, WOR_tdst_World_* world);
  void CullObject(GDInterface* device, WOR_tdst_World_* world, OBJ_tdst_GameObject_* object);
  void OcclusionCullObject(OBJ_tdst_GameObject_* object, float threshold);
  int OcclusionCullAABox(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max, int* inside,
                         int* outside);

  uint32_t GetObjectCount() const { return m_ulObjectCount; }
  OBJ_tdst_GameObject_* GetObject(uint32_t index) const { return m_ppObjects[index]; }
  const MATH_tdst_Vector_& GetMin() const { return m_stMin; }
  const MATH_tdst_Vector_& GetMax() const { return m_stMax; }
  void SetBox(const MATH_tdst_Vector_& min, const MATH_tdst_Vector_& max) {
    m_stMin = min;
    m_stMax = max;
  }
  int32_t IsEnabled() const { return m_bEnabled; }
  void SetEnabled(int32_t enabled) { m_bEnabled = enabled; }
  float GetFactor() const { return m_fFactor; }
  float GetOpacity() const { return m_fOpacity; }
  const std::vector<OBJ_tdst_GameObject_*>& GetAfterList() const { return m_AfterList; }
  void ClearAfterList() { m_AfterList.clear(); }
  // Appends this node's after-pass objects to `to` and empties its own list.
  virtual void MoveAfterObjects(std::vector<OBJ_tdst_GameObject_*>& to) {
    to.insert(to.end(), m_AfterList.begin(), m_AfterList.end());
    m_AfterList.clear();
  }

 protected:
  // Removes the entry at an index, the entries behind moving down.
  void RemoveAt(uint32_t index);

  OBJ_tdst_GameObject_** m_ppObjects = nullptr;
  uint32_t m_ulObjectCount = 0;
  uint32_t m_ulCapacity = 0;
  MATH_tdst_Vector_ m_stMin;
  MATH_tdst_Vector_ m_stMax;
  int32_t m_bEnabled = 1;
  float m_fFactor = 1.0f;
  float m_fOpacity = 1.0f;
  std::vector<OBJ_tdst_GameObject_*> m_AfterList;
};

}  // namespace VisibilityManagement

// The visibility manager: the single entry point of the visibility system. It owns the root of the node
// tree (the universe), forwards object and sectorisation-element registration to it, runs the per-frame
// visibility pass and the render of the visible objects, and holds what the fade rules need: the culling
// camera of the frame (to measure screen coverage) and the previous camera pose (to detect cuts). The
// fade rules are the namespace functions below.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "graphics/visibility/VisibilityNode.h"

class GDInterface;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

namespace VisibilityManagement {

class NodeUniverse;
class NodeSector;

// Squared fade-in and fade-out distances of the visibility priorities 1 to 12.
struct VIZ_SquareDistance {
  float f_Near;
  float f_Far;
};
extern const VIZ_SquareDistance VIZ_SQUARE_DISTANCES[12];

extern float s_fFadeSpeedFactor;
extern uint32_t s_bUseSightBasedFade;
extern uint32_t s_ulDisableFade;

// A growable array of objects, 32 entries at a time.
struct ObjectArray {
  ObjectArray();
  ~ObjectArray();
  ObjectArray(const ObjectArray&) = delete;
  ObjectArray& operator=(const ObjectArray&) = delete;
  uint32_t ul_Capacity;
  uint32_t ul_Count;
  OBJ_tdst_GameObject_** ppst_Items;
};

class VisibilityManager {
 public:
  VisibilityManager();
  ~VisibilityManager();
  VisibilityManager(const VisibilityManager&) = delete;
  VisibilityManager& operator=(const VisibilityManager&) = delete;

  static VisibilityManager sm_Instance;
  static VisibilityManager* GetInstance() { return &sm_Instance; }

  void Initialize();
  void Shutdown();
  bool IsInitialized() const { return m_pRoot != nullptr; }
  NodeUniverse* GetRoot() const { return m_pRoot; }

  void AddObject(OBJ_tdst_GameObject_* object);
  void RemoveObject(OBJ_tdst_GameObject_* object);
  void AddSector(OBJ_tdst_GameObject_* object);
  void AddDoor(OBJ_tdst_GameObject_* object);
  void AddOccluder(OBJ_tdst_GameObject_* object);
  void AddQuadtree(OBJ_tdst_GameObject_* object);
  void RemoveSector(OBJ_tdst_GameObject_* object);
  void RemoveDoor(OBJ_tdst_GameObject_* object);
  void RemoveOccluder(OBJ_tdst_GameObject_* object);
  void RemoveQuadtree(OBJ_tdst_GameObject_* object);
  // Removes the object as the element kind its sectorisation modifier holds; nothing without one.
  void RemoveSectorizationElement(OBJ_tdst_GameObject_* object);
  NodeSector* GetSectorOfObject(OBJ_tdst_GameObject_* object);

  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world);
  void Render(GDInterface* device, WOR_tdst_World_* world);
  void RenderAfter(GDInterface* device, WOR_tdst_World_* world);
  // Rebuilds the placement of every object of the tree.
  void RefreshAll() { RefreshTree(m_pRoot); }
  // The same for a given universe.
  void RefreshTree(NodeUniverse* root);

  // View then culling projection; (0, 0, 0) for a point behind the camera.
  void TransformToClipSpace(MATH_tdst_Vector_* out, const MATH_tdst_Vector_* in) const;
  // The covered fraction of the screen of eight corners (transformed in place), at most 1.
  float ComputeScreenRatio(MATH_tdst_Vector_* corners, int* offscreen) const;

  // The frame camera's view matrix and culling projection (loaded by UpdateVisibility; tests set them).
  void SetCullingCamera(const MATH_tdst_Matrix_& view, const MATH_tdst_Matrix_& projection);
  const MATH_tdst_Matrix_& GetViewMatrix() const { return m_stViewMatrix; }
  const MATH_tdst_Matrix_& GetProjectionMatrix() const { return m_stProjectionMatrix; }
  // The sight axis of the frame camera at the last pass.
  const MATH_tdst_Vector_& GetLastCameraSight() const { return m_stLastCameraSight; }

  // The camera-cut and speed part of the per-frame pass, from the view position and the sight axis.
  void UpdateFadeState(const MATH_tdst_Vector_& viewPosition, const MATH_tdst_Vector_& sight);

 private:
  NodeUniverse* m_pRoot = nullptr;
  MATH_tdst_Matrix_ m_stViewMatrix;
  MATH_tdst_Matrix_ m_stProjectionMatrix;
  MATH_tdst_Vector_ m_stLastCameraPosition;
  MATH_tdst_Vector_ m_stLastCameraSight;
};

// Eight corners of the object's volume in world space.
void ComputeObjectBounds(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* corners);
void ComputeVisibilityFactor(OBJ_tdst_GameObject_* object, float squaredDistance, int* offscreen,
                             int animated);
float ComputeOpacity(float factor, float opacity, float distance, float threshold);
void AssignVisibilityPriority(OBJ_tdst_GameObject_* object);
// The squared distance, made larger off the frame camera's line of sight while the sight fade is on.
float GetSightBasedDistance(GDInterface* device, const MATH_tdst_Vector_* toObject, float squaredDistance);
int CB_GatherObjects(OBJ_tdst_GameObject_* object, void* array);

}  // namespace VisibilityManagement

// The universe: the root of the visibility tree. It owns the registries of sectors, doors, occluders and
// quadtrees, the reflection node, the moving objects with the sector each is in, and the sectors seen in
// the current pass (the constraints); its own table holds every object that no quadtree and no sector took.
// It places each added object, runs the per-frame pass (moving objects, camera sector, door walk, element
// updates, its own objects, occluders) and the render (sectors, quadtrees, its own objects, projections).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "graphics/visibility/VisibilityNode.h"

namespace VisibilityManagement {

class NodeSector;
class NodeDoor;
class NodeOccluder;
class NodeQuadtree;
class NodeReflection;

class NodeUniverse : public Node {
 public:
  NodeUniverse();
  ~NodeUniverse() override;

  int AddObject(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                const MATH_tdst_Vector_& max) override;
  int RemoveObject(OBJ_tdst_GameObject_* object) override;
  void UpdateVisibility(GDInterface* device, WOR_tdst_World_* world) override;
  void OccludeObjects(GDInterface* device, WOR_tdst_World_* world, float threshold) override;
  void Render(GDInterface* device, WOR_tdst_World_* world) override;
  int EnumerateObjects(ObjectCallback callback, void* user) override;
  void RemoveAll(int keepStructure) override;
  uint32_t GetObjectTableGranularity() override { return 32; }

  void AddSector(OBJ_tdst_GameObject_* object);
  void AddDoor(OBJ_tdst_GameObject_* object);
  void AddOccluder(OBJ_tdst_GameObject_* object);
  void AddQuadtree(OBJ_tdst_GameObject_* object);
  void RemoveSector(OBJ_tdst_GameObject_* object);
  void RemoveDoor(OBJ_tdst_GameObject_* object);
  void RemoveOccluder(OBJ_tdst_GameObject_* object);
  void RemoveQuadtree(OBJ_tdst_GameObject_* object);
  NodeSector* FindSector(OBJ_tdst_GameObject_* object) const;
  NodeDoor* FindDoor(OBJ_tdst_GameObject_* object) const;
  NodeOccluder* FindOccluder(OBJ_tdst_GameObject_* object) const;
  NodeQuadtree* FindQuadtree(OBJ_tdst_GameObject_* object) const;
  // The sector recorded for a moving object; null for others.
  NodeSector* GetSectorOfObject(OBJ_tdst_GameObject_* object) const;
  void AddConstraint(NodeSector* sector) { m_Constraints.push_back(sector); }

  int AddObjectToSector(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                        const MATH_tdst_Vector_& max);
  void UpdateDynamicObjects();
  void CheckSectors(const MATH_tdst_Vector_& point, NodeSector** sector, int* found);
  void BuildVisibilityCache();
  void CullAllObjectsConstrained(GDInterface* device, WOR_tdst_World_* world);
  void ApplyOccluders(GDInterface* device, WOR_tdst_World_* world);
  void RefreshQuadtree(NodeQuadtree* quadtree);
  void RefreshSectoElements();
  static int CB_AddToTable(OBJ_tdst_GameObject_* object, void* universe);
  void ForceAddObject(OBJ_tdst_GameObject_* object);

  const std::vector<NodeSector*>& GetSectors() const { return m_Sectors; }
  const std::vector<NodeDoor*>& GetDoors() const { return m_Doors; }
  const std::vector<NodeOccluder*>& GetOccluders() const { return m_Occluders; }
  const std::vector<NodeQuadtree*>& GetQuadtrees() const { return m_Quadtrees; }
  const std::vector<NodeSector*>& GetConstraints() const { return m_Constraints; }
  const std::vector<std::pair<OBJ_tdst_GameObject_*, NodeSector*>>& GetMovingObjects() const {
    return m_MovingObjects;
  }
  NodeReflection* GetReflectionNode() const { return m_pReflection; }
  int32_t IsCacheValid() const { return m_bCacheValid; }

 private:
  // The sector of largest shared volume with the box (a later sector wins ties); null when none overlaps.
  NodeSector* BestSector(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_& min,
                         const MATH_tdst_Vector_& max, uint32_t* index) const;
  void RecordMoving(OBJ_tdst_GameObject_* object, NodeSector* sector);

  // Host: the registries are vectors (the console grew arrays of pointers by 4, 64 and 128 entries).
  std::vector<NodeQuadtree*> m_Quadtrees;
  std::vector<NodeSector*> m_Sectors;
  std::vector<NodeOccluder*> m_Occluders;
  std::vector<NodeDoor*> m_Doors;
  std::vector<std::pair<OBJ_tdst_GameObject_*, NodeSector*>> m_MovingObjects;
  NodeReflection* m_pReflection;
  std::vector<NodeSector*> m_Constraints;
  int32_t m_bCacheValid = 0;
};

}  // namespace VisibilityManagement

// The sweep-and-prune broad phase. One process-wide manager keeps the boxes of the registered game objects
// as sorted edges on X, Y and Z, and from the crossings of those edges keeps, for every object that has a
// detection list (control flag 0x20), the list of the objects whose boxes overlap its own. IDs 0 to 1,023
// are for dynamic objects, 1,024 to 4,499 for static ones; two static objects never make a pair. Every
// public operation runs under critical section 14.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
struct TAB_tdst_PFtable_;

namespace SnP {

constexpr uint32_t Cul_MaxDynamicObjects = 1024;
constexpr uint32_t Cul_MaxObjects = 4500;
constexpr uint32_t Cul_MaxEdges = 2 * Cul_MaxObjects;
constexpr uint16_t Cuw_NoID = 0xFFFF;
constexpr uint16_t Cuw_NoEdge = 0xFFFF;
constexpr uint32_t Cul_EndOfList = 0xFFFFFFFFu;

// Entries a detection list has room for before each insertion grows it by one.
constexpr uint32_t Cul_DetectionListRoom = 100;

// Edge flags.
constexpr uint16_t Cuw_EdgeMin = 0x1;      // minimum side (clear: maximum side)
constexpr uint16_t Cuw_EdgeHasList = 0x2;  // X minimum edges: the owner has a detection list

// State flags.
constexpr uint16_t Cuw_StateFullSort = 0x1;
constexpr uint16_t Cuw_StateIndicesStale = 0x2;
constexpr uint16_t Cuw_StateRebuildLists = 0x4;
constexpr uint16_t Cuw_StateListsStale = 0x8;

// Slots of the six box values and of an info's six edge indices: the maximum of an axis, then its minimum.
enum Side : int32_t { eXMax = 0, eXMin, eYMax, eYMin, eZMax, eZMin };
inline constexpr int32_t MaxSlot(int32_t axis) { return 2 * axis; }
inline constexpr int32_t MinSlot(int32_t axis) { return 2 * axis + 1; }

struct Edge {
  uint32_t ul_Coord;  // sortable key of the box side
  uint16_t uw_ObjectID;
  uint16_t uw_Flags;
};

struct ObjectInfo {
  // The game object, or while the ID is free a free-list link: next free ID x 2 + 1 (odd), or
  // Cul_EndOfList. Host: pointer-sized, since the object pointer is native.
  uintptr_t p_Object;
  uint16_t auw_Edges[6];  // edge indices, by Side; auw_Edges[0] == Cuw_NoEdge: no edges in the tables

  bool b_IsFree() const { return (p_Object & 1u) != 0; }
  OBJ_tdst_GameObject_* Object() const { return reinterpret_cast<OBJ_tdst_GameObject_*>(p_Object); }
  // Overlap on one axis by the edges' places in the sorted table.
  bool EdgesOverlap(const ObjectInfo& other, int32_t axis) const {
    return other.auw_Edges[MinSlot(axis)] <= auw_Edges[MaxSlot(axis)] &&
           other.auw_Edges[MaxSlot(axis)] >= auw_Edges[MinSlot(axis)];
  }
};

// A float's bits made into an unsigned key whose order is the float order.
inline uint32_t ConvertCoord(uint32_t bits) {
  return (bits & 0x80000000u) != 0 ? bits ^ 0xFFFFFFFFu : bits ^ 0x80000000u;
}
// The six box values (by Side) as sortable keys.
void ConvertBVCoords(const float values[6], uint32_t keys[6]);
// The object's box in world space, by Side: a box volume is its corners plus the object's position; a
// sphere or cylinder is a cube of half-side its radius about its centre moved by the global matrix
// without scale. An object without a volume is the point at its position.
void GetBVCoords(const OBJ_tdst_GameObject_* object, float values[6]);

class Manager {
 public:
  static Manager* sm_pInstance;

  Manager();
  ~Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Forgets every object: counts and state 0, dynamic IDs unused, static IDs all free in increasing order.
  void Init();
  // Gives every registered object the ID 0xFFFF again, then Init.
  void Reinit();
  // Registers an object whose control flags carry 0x80 and 0x40000 and that has no ID. Deferred, the next
  // update sorts everything and rebuilds the lists; otherwise the tables are compacted first and the new
  // edges are sorted in by the next update. No ID left: the object stays out, without a message.
  void AddObject(OBJ_tdst_GameObject_* object, int32_t deferred);
  // AddObject(object, 1) for every object of the table with control flags 0x80 and 0x40000.
  void UpdateFromActiveObjects(TAB_tdst_PFtable_* table);
  // Sets control flag 0x80, adds the object at once and updates. The tag names the caller.
  void AddMissingObjectToSnP(OBJ_tdst_GameObject_* object, const char* tag);
  // Frees the object's ID; the lists are rebuilt by the next update or query. The flag is not read.
  void RemoveObject(OBJ_tdst_GameObject_* object, int32_t flag);
  // The per-frame update: refreshes the dynamic boxes and sorts them in, adding and removing pairs as
  // edges cross. With force the detection lists are rebuilt from the tables first.
  void Update(int32_t force);
  // Brings the lists up to date when a removal left them stale. The object is not read.
  void EnsureDetectionListIsValid(OBJ_tdst_GameObject_* object);

  static bool IsObjectDynamic(const OBJ_tdst_GameObject_* object);

  // Read access for the collision step, the tools and the tests.
  uint16_t uw_GetEdgeCount() const { return uw_EdgeCount; }
  uint16_t uw_GetState() const { return uw_State; }
  uint16_t uw_GetDynamicIDCount() const { return uw_DynamicIDCount; }
  uint16_t uw_GetFreedIDCount() const { return uw_FreedIDCount; }
  const Edge* GetEdges(int32_t axis) const { return ast_Edges[axis]; }
  const ObjectInfo& GetInfo(uint16_t id) const { return ast_Infos[id]; }

 private:
  uint16_t AllocateID(bool dynamic);
  void FreeID(uint16_t id);
  void CompactEdgeTables();
  void RebuildEdgeIndices();
  void CompactDynamicObjectIDs();
  void GetDynamicObjectBVs();
  void UpdateCoordFromDynBV(Edge* edge, int32_t axis) const;
  void InsertionSort();
  void FullSortEdges();
  void RebuildAllDetectionLists();
  void DetectionListAddOverlap(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b);
  void DetectionListRemoveOverlap(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b);
  void UpdateLocked(int32_t force);
  void AddObjectLocked(OBJ_tdst_GameObject_* object, int32_t deferred);

  Edge ast_Edges[3][Cul_MaxEdges];
  ObjectInfo ast_Infos[Cul_MaxObjects];
  uint32_t ul_StaticFreeHead;
  uint32_t ul_DynamicFreeHead;
  uint16_t uw_DynamicIDCount;
  uint16_t uw_FreedIDCount;
  uint16_t uw_State;
  uint16_t uw_EdgeCount;
  uint16_t uw_AppendedEdgeCount;
  uint32_t aul_DynamicBoxes[Cul_MaxDynamicObjects][6];
};

// Empties an object's detection list (count 0), keeping its storage.
void ClearDetectionList(OBJ_tdst_GameObject_* object);

}  // namespace SnP

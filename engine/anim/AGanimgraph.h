// Animation graph banks: the authored description of how a character's clips relate (clips, poses, the
// records they refer to, name registers and the recognised-property table), loaded once per file key,
// shared by the objects that name it, counted by users and destroyed with the last; and the manager that
// lists every bank in memory. Graphs are loaded and kept; nothing evaluates them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/anim/AGrecords.h"

struct OBJ_tdst_GameObject_;
struct ANI_st_GameObjectAnim_;

// A pool of fixed records taken and given back under its own lock: one segment of exactly its size,
// allocated at once, that never grows.
class AG_RecordPool {
 public:
  explicit AG_RecordPool(uint32_t recordSize) : m_ulRecordSize(recordSize) {}
  ~AG_RecordPool() { Destroy(); }
  AG_RecordPool(const AG_RecordPool&) = delete;
  AG_RecordPool& operator=(const AG_RecordPool&) = delete;
  bool Create(uint32_t records);
  // A free record's memory, null when none is free.
  void* Take();
  // Null and records of another pool are ignored.
  void GiveBack(void* record);
  void Destroy();
  uint32_t Capacity() const { return m_ulCapacity; }
  uint32_t Used() const { return m_ulUsed; }
  bool Owns(const void* record) const;
  // Record i when it is taken, else null.
  void* UsedRecord(uint32_t i) const;

 private:
  uint32_t m_ulRecordSize;
  uint32_t m_ulCapacity = 0;
  uint32_t m_ulUsed = 0;
  char* m_pRecords = nullptr;
  uint8_t* m_pInUse = nullptr;
  void* m_pLock = nullptr;
};

// A list of name CRCs (an open enumeration, or the property names of one group): an id is an index.
struct AG_DynamicEnum {
  static constexpr uint32_t kMax = 64;
  uint32_t ul_Count;
  uint32_t aul_Crc[kMax];
};
using stPropertyRegister = AG_DynamicEnum;

struct AG_ReconProperty {
  uint32_t ul_Group;
  uint32_t ul_Property;
};

enum eRecognizedProperties : int32_t {
  eRP_Unblockable = 0,
  eRP_BlendFreeze,
  eRP_BlendRealFreeze,
  eRP_BlendStopMagicBox,
  eRP_BlendDifferential,
  eRP_BlendPropressive,
  eRP_BlendEaseIn,
  eRP_BlendEaseOut,
  eRP_BlendTime,
  eRP_MirrorAnim,
  eRP_InterruptableAfter,
  eRP_EntryPoint,
  eRP_NoGravity,
  eRP_DynamicSpeed,
  eRP_TimeBeforeNext,
  eRP_HeadTracking,
  eRP_Count
};
extern const DfStringMapper AG_gast_RecognizedPropertyNames[eRP_Count];

struct AG_AnimGraph {
 public:
  static constexpr uint32_t kNameSize = 12;
  static constexpr uint32_t kIndexTable = 2000;
  static constexpr uint32_t kEnums = 3;
  static constexpr uint32_t kClipTypes = 26;
  static constexpr uint32_t kClipRelations = 9;
  static constexpr uint32_t kRegisters = 32;
  static constexpr int32_t kMaxVersion = 8;

  AG_AnimGraph();
  virtual ~AG_AnimGraph();

  // Reads a bank file; false when refused or damaged (the bank is then left unloaded, with what it read
  // released). Fixed: counts above the bank's fixed room (enumerations, maps, registers, recognised
  // properties) refuse the file instead of writing past the room.
  bool LoadBinary(const void* buffer, uint32_t size);
  void UnLoadBank();
  void SetName(const char* name);
  const char* GetName() const { return ac_Name; }

  DfTagClip* CreateClip(const char* name, uint16_t* index);
  DfTagPose* CreatePose(uint16_t tagId);
  DfTriggerBind* CreateTriggerBind();
  AG_RelatedClips* CreateRelatedClip();
  AG_GroupProperties* CreateGroupProperties();
  AG_Property* CreateProperty();
  void DestroyEvent(tTagEvent* event);
  void DestroyTriggerBind(DfTriggerBind* bind);
  void DestroyRelatedClip(AG_RelatedClips* clip);
  void DestroyGroupProperties(AG_GroupProperties* group);
  void DestroyProperty(AG_Property* property);

  int32_t GetDynamicEnumId(uint32_t which, const char* name, bool add);
  int32_t GetPropertyId(uint32_t group, const char* name, bool add);
  void MapRecognizedProperties();

  char ac_Name[kNameSize];
  uint32_t ul_FightMatrixKey = 0;
  uint32_t ul_Users = 0;
  DfTagClip* pst_Clips = nullptr;
  DfTagPose* pst_Poses = nullptr;
  uint16_t uw_NbClips = 0, uw_NbPoses = 0;
  uint16_t uw_ClipCapacity = 0, uw_PoseCapacity = 0;
  uint16_t* puw_SecondIndexList = nullptr;
  uint16_t uw_SecondIndexLength = 0;
  uint16_t auw_IndexTable[kIndexTable];
  void* p_ClipEventNames = nullptr;  // no loader fills it
  AG_RecordPool o_EventPool{sizeof(tTagEvent)};
  AG_RecordPool o_TriggerBindPool{sizeof(DfTriggerBind)};
  AG_RecordPool o_RelatedClipPool{sizeof(AG_RelatedClips)};
  AG_RecordPool o_GroupPropertiesPool{sizeof(AG_GroupProperties)};
  AG_RecordPool o_PropertyPool{sizeof(AG_Property)};
  float f_Param1 = 0.0f, f_Param2 = 0.0f;
  uint16_t* puw_FirstIndexList = nullptr;
  uint32_t ul_FirstIndexLength = 0;
  uint32_t ul_FirstIndexLengthCopy = 0;
  uint32_t ul_Loaded = 0;
  AG_DynamicEnum ast_Enums[kEnums];
  uint16_t auw_ClipTypes[kClipTypes];
  uint16_t auw_ClipRelations[kClipRelations];
  stPropertyRegister ast_Registers[kRegisters];
  AG_ReconProperty ast_Recognized[eRP_Count];

 private:
  void ResetTables();
  // Empties the pools, constructed records first.
  void ReleasePools();
};

class AG_AnimGraphMgr {
 public:
  // The singleton, created on first call; null without memory.
  static AG_AnimGraphMgr* Get();
  // The manager when it exists (null otherwise), without creating it.
  static AG_AnimGraphMgr* Peek();

  // With a name: the listed bank of that name, whatever the case; otherwise or when none, a new bank.
  AG_AnimGraph* CreateAnimGraph(const char* name);
  AG_AnimGraph* CreateNewAnimGraph(const char* name);
  AG_AnimGraph* GetAnimGraph(const char* name) const;
  // One user less; at none the bank leaves the list and the archive and is deleted; an empty list
  // deletes the manager.
  static void DestroyAnimGraph(AG_AnimGraph* bank);

  std::vector<AG_AnimGraph*> m_Banks;
};

// The load callback of a bank key: the loaded bank, 0 for an empty, missing or damaged file; a bank with
// a fight-matrix key defers the load of that file.
uintptr_t AG_ul_AnimGraphLoadingCallback(uint32_t key);
// After its world loaded it: an object with an action kit and a bank adds one user to the bank.
void AG_LinkPossibleAGtoGAO(OBJ_tdst_GameObject_* object);
AG_AnimGraph* ANI_p_GetAnimGraph(OBJ_tdst_GameObject_* object);
void AG_UseInitialAnimGraph(OBJ_tdst_GameObject_* object);
// The release of an animation part's graph and input driver with the part (ANI_Free): the graph back to
// its initial bank and destroyed through the manager; the logic driver deleted and detached, then the
// driver deleted.
void AG_ReleaseAnimGraphOfPart(ANI_st_GameObjectAnim_* part);
void AG_ReleaseDriverOfPart(ANI_st_GameObjectAnim_* part);

// What the script runtime reads and writes of game objects and worlds. The records belong to the engine
// shell, which drives the runtime; the runtime reaches their fields through the hook table the shell
// fills at its init (until then no object has parts and no world has tables).
#pragma once

#include <cstdint>

#include "engine/base/TAB.h"
#include "engine/script/AIstruct.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// Identity flags the runtime reads.
constexpr uint32_t AI_Cul_IdScript = 0x20;
constexpr uint32_t AI_Cul_IdMessageBox = 0x8000;
constexpr uint32_t AI_Cul_IdGenerated = 0x20000;
// Control flags.
constexpr uint32_t AI_Cul_CtrlActive = 0x1;
constexpr uint32_t AI_Cul_CtrlScriptsRun = 0x40000;
constexpr uint32_t AI_Cul_CtrlInactive = 0x400000;
constexpr uint32_t AI_Cul_CtrlKilled = 0x4000000;
// Misc flags.
constexpr uint8_t AI_Cuc_MiscInitDone = 0x1;
constexpr uint8_t AI_Cuc_MiscRefsResolved = 0x2;
// The status flag of an object with bindings in the reference manager.
constexpr uint16_t AI_Cuw_StatusBound = 0x20;
// The capability flag that turns an object's scripts off, and the design flag "only while in view".
constexpr uint16_t AI_Cuw_CapaScriptsOff = 0x4000;
constexpr uint8_t AI_Cuc_DesignOnlyInView = 0x4;
// The script process mark.
constexpr uint8_t AI_Cuc_ProcessMark = 0x20;

// The fields of one object the runtime uses; a pointer is null where the object lacks the part.
struct AI_tdst_ObjectParts_ {
  uint32_t* pul_Identity;
  uint32_t* pul_Control;
  uint8_t* puc_Misc;
  uint8_t* puc_ProcessMarks;
  uint8_t* puc_InView;
  uint16_t* puw_Status;
  AI_tdst_Instance_** ppst_Instance;  // the extended part's script instance
  void** ppv_MessageBox;
  uint16_t* puw_Capabilities;
  uint8_t* puc_AiPriority;
  uint8_t uc_Design;                 // the design flags, 0 without extended part
  OBJ_tdst_GameObject_* pst_Father;  // null when not attached
};

// The script tables of a world: 0 the first (the world pass and most callbacks), 1 callback 13, 2 callback 2.
constexpr uint32_t AI_Cul_TableMain = 0;
constexpr uint32_t AI_Cul_TableAfterDyna = 1;
constexpr uint32_t AI_Cul_TableAfterCol = 2;

struct AI_tdst_ObjectHooks_ {
  // False (and the parts zeroed) for a null object.
  bool (*pfn_GetParts)(OBJ_tdst_GameObject_* object, AI_tdst_ObjectParts_* parts);
  // Gives or takes the optional parts whose identity bits change (the message box for 0x8000).
  void (*pfn_ChangeIdentityFlags)(OBJ_tdst_GameObject_* object, uint32_t newFlags, uint32_t oldFlags);
  TAB_tdst_PFtable_* (*pfn_GetScriptTable)(WOR_tdst_World_* world, uint32_t which);
  // The parity of the world's script passes, and its request to sort the script tables.
  uint32_t* (*pfn_GetScriptParity)(WOR_tdst_World_* world);
  uint32_t* (*pfn_GetSortRequest)(WOR_tdst_World_* world);
  WOR_tdst_World_* (*pfn_GetCurrentWorld)();
  WOR_tdst_World_* (*pfn_GetSuperWorld)();
  AI_tdst_Instance_* (*pfn_GetUniverseInstance)();
  // Nonzero while the engine call runs.
  int32_t (*pfn_IsEngineRunning)();
  // Lets the background loader hand control back to the main thread.
  void (*pfn_LoaderCheckUsedTime)();
  // The time factor of the object's extended part, 1.0 without one.
  float (*pfn_GetTimeFactor)(const OBJ_tdst_GameObject_* object);
  // Waypoint networks. The link count of the waypoint's first link entry for the network, or -1 when
  // it has no such entry or the entry has no link array.
  int32_t (*pfn_WaypointLinkCount)(OBJ_tdst_GameObject_* waypoint, void* network);
  // Link `index` of that entry: its flag word, length and target; false when there is none.
  bool (*pfn_WaypointLink)(OBJ_tdst_GameObject_* waypoint, void* network, uint32_t index, uint16_t* flags,
                           float* length, OBJ_tdst_GameObject_** target);
  OBJ_tdst_GameObject_* (*pfn_WaypointNetworkRoot)(void* network);
  // The network of the object's first link entry, null without one.
  void* (*pfn_WaypointNetworkOf)(OBJ_tdst_GameObject_* object);
  // The object's position and sight (the -Y axis of its global matrix); false without a matrix.
  bool (*pfn_GetPositionAndSight)(OBJ_tdst_GameObject_* object, float position[3], float sight[3]);
  // The object's velocity; false when it has no dynamics.
  bool (*pfn_GetSpeed)(OBJ_tdst_GameObject_* object, float speed[3]);
};

// Null clears the table; it is read at each call, so it must outlive its use.
void AI_SetObjectHooks(const AI_tdst_ObjectHooks_* hooks);
const AI_tdst_ObjectHooks_& AI_gst_ObjectHooks();

inline AI_tdst_ObjectParts_ AI_st_PartsOf(OBJ_tdst_GameObject_* o) {
  AI_tdst_ObjectParts_ p{};
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  if (o != nullptr && h.pfn_GetParts != nullptr) h.pfn_GetParts(o, &p);
  return p;
}
inline bool AI_b_TestIdentity(OBJ_tdst_GameObject_* o, uint32_t mask) {
  const AI_tdst_ObjectParts_ p = AI_st_PartsOf(o);
  return p.pul_Identity != nullptr && (*p.pul_Identity & mask) != 0;
}
inline bool AI_b_TestControl(OBJ_tdst_GameObject_* o, uint32_t mask) {
  const AI_tdst_ObjectParts_ p = AI_st_PartsOf(o);
  return p.pul_Control != nullptr && (*p.pul_Control & mask) != 0;
}
inline AI_tdst_Instance_* AI_pst_InstanceOf(OBJ_tdst_GameObject_* o) {
  const AI_tdst_ObjectParts_ p = AI_st_PartsOf(o);
  return p.ppst_Instance != nullptr ? *p.ppst_Instance : nullptr;
}
inline AI_tdst_MessageBox_* AI_pst_MessageBoxOf(OBJ_tdst_GameObject_* o) {
  const AI_tdst_ObjectParts_ p = AI_st_PartsOf(o);
  return p.ppv_MessageBox != nullptr ? static_cast<AI_tdst_MessageBox_*>(*p.ppv_MessageBox) : nullptr;
}

// Process marks that need no clearing between passes: with an even parity "processed" means the mask
// bits are set, with an odd one that they are clear.
inline bool AI_b_HasBeenProcessed(const AI_tdst_ObjectParts_& p, uint32_t parity, uint8_t mask) {
  const bool set = p.puc_ProcessMarks != nullptr && (*p.puc_ProcessMarks & mask) != 0;
  return (parity & 1) == 0 ? set : !set;
}
inline void AI_SetProcessed(const AI_tdst_ObjectParts_& p, uint32_t parity, uint8_t mask) {
  if (p.puc_ProcessMarks == nullptr) return;
  if ((parity & 1) == 0)
    *p.puc_ProcessMarks = static_cast<uint8_t>(*p.puc_ProcessMarks | mask);
  else
    *p.puc_ProcessMarks = static_cast<uint8_t>(*p.puc_ProcessMarks & ~mask);
}

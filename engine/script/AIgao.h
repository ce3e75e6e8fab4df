// What the script runtime reads and writes of a game object: its flags, its script instance and message
// box in the extended part, its script priority, and the two things the object record does not hold
// itself yet, the father of an attached object and the design byte, which the object code supplies
// through hooks (null and 0 until it does).
#pragma once

#include <cstdint>

#include "engine/script/AIstruct.h"
#include "engine/shell/OBJstruct.h"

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
// The capability flag that turns an object's scripts off, and the design flag "only while in view".
constexpr uint16_t AI_Cuw_CapaScriptsOff = 0x4000;
constexpr uint8_t AI_Cuc_DesignOnlyInView = 0x4;
// The script process mark.
constexpr uint8_t AI_Cuc_ProcessMark = 0x20;

// The object services that the object record cannot answer by itself yet; the object code fills them.
struct AI_tdst_ObjectHooks_ {
  OBJ_tdst_GameObject_* (*pfn_GetFather)(const OBJ_tdst_GameObject_* object);  // null: not attached
  uint8_t (*pfn_GetDesignFlags)(const OBJ_tdst_GameObject_* object);
  // Gives or takes the optional parts whose identity bits change (the message box for 0x8000).
  void (*pfn_ChangeIdentityFlags)(OBJ_tdst_GameObject_* object, uint32_t newFlags, uint32_t oldFlags);
  struct WOR_tdst_World_* (*pfn_GetSuperWorld)();
};
extern AI_tdst_ObjectHooks_ AI_gst_ObjectHooks;

inline uint32_t AI_ul_Identity(const OBJ_tdst_GameObject_* o) { return o->ul_IdentityFlags; }
inline uint32_t AI_ul_Control(const OBJ_tdst_GameObject_* o) { return o->ul_StatusAndControlFlags; }
inline bool AI_b_TestIdentity(const OBJ_tdst_GameObject_* o, uint32_t mask) {
  return o != nullptr && (o->ul_IdentityFlags & mask) != 0;
}
inline bool AI_b_TestControl(const OBJ_tdst_GameObject_* o, uint32_t mask) {
  return o != nullptr && (o->ul_StatusAndControlFlags & mask) != 0;
}
inline AI_tdst_Instance_* AI_pst_InstanceOf(const OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_Extended != nullptr ? o->pst_Extended->pst_Ai : nullptr;
}
inline AI_tdst_MessageBox_* AI_pst_MessageBoxOf(const OBJ_tdst_GameObject_* o) {
  return o != nullptr && o->pst_Extended != nullptr
             ? static_cast<AI_tdst_MessageBox_*>(o->pst_Extended->pst_MessageBox)
             : nullptr;
}
inline uint16_t AI_uw_Capabilities(const OBJ_tdst_GameObject_* o) {
  return o->pst_Extended != nullptr ? o->pst_Extended->uw_FlagsA : 0;
}
inline OBJ_tdst_GameObject_* AI_pst_FatherOf(const OBJ_tdst_GameObject_* o) {
  return AI_gst_ObjectHooks.pfn_GetFather != nullptr ? AI_gst_ObjectHooks.pfn_GetFather(o) : nullptr;
}
inline uint8_t AI_uc_DesignOf(const OBJ_tdst_GameObject_* o) {
  return AI_gst_ObjectHooks.pfn_GetDesignFlags != nullptr ? AI_gst_ObjectHooks.pfn_GetDesignFlags(o) : 0;
}

// Process marks that need no clearing between passes: with an even parity "processed" means the mask
// bits are set, with an odd one that they are clear.
inline bool AI_b_HasBeenProcessed(const OBJ_tdst_GameObject_* o, uint32_t parity, uint8_t mask) {
  const bool set = (o->uc_ProcessMarks & mask) != 0;
  return (parity & 1) == 0 ? set : !set;
}
inline void AI_SetProcessed(OBJ_tdst_GameObject_* o, uint32_t parity, uint8_t mask) {
  if ((parity & 1) == 0)
    o->uc_ProcessMarks = static_cast<uint8_t>(o->uc_ProcessMarks | mask);
  else
    o->uc_ProcessMarks = static_cast<uint8_t>(o->uc_ProcessMarks & ~mask);
}

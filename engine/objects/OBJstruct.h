// The game object record: a small fixed record plus optional parts that its identity flags select. The
// flag words, the matrix block, the base and extended parts and the records they hold.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct AI_tdst_Instance_;
struct MDF_Modifier;
struct WAY_tdst_Struct_;
struct WOR_tdst_World_;
struct GRO_tdst_Visu_;
struct GRO_tdst_Struct_;
struct ANI_st_GameObjectAnim_;
struct DYN_tdst_Dyna_;
struct COL_tdst_Base_;
struct TAB_tdst_PFtable_;

// Identity flag bits.
constexpr uint32_t OBJ_IdFlag_Bone = 0x1;
constexpr uint32_t OBJ_IdFlag_Anim = 0x2;
constexpr uint32_t OBJ_IdFlag_Dyna = 0x4;
constexpr uint32_t OBJ_IdFlag_MatrixNotOwned = 0x8;
constexpr uint32_t OBJ_IdFlag_Light = 0x10;
constexpr uint32_t OBJ_IdFlag_Script = 0x20;
constexpr uint32_t OBJ_IdFlag_ValueRecord = 0x40;
constexpr uint32_t OBJ_IdFlag_Waypoint = 0x80;
constexpr uint32_t OBJ_IdFlag_ColMap = 0x100;
constexpr uint32_t OBJ_IdFlag_ColInstance1 = 0x200;
constexpr uint32_t OBJ_IdFlag_ColInstance2 = 0x400;
constexpr uint32_t OBJ_IdFlag_AnimMask = 0x800;
constexpr uint32_t OBJ_IdFlag_Base = 0x1000;
constexpr uint32_t OBJ_IdFlag_Extended = 0x2000;
constexpr uint32_t OBJ_IdFlag_Visual = 0x4000;
constexpr uint32_t OBJ_IdFlag_MessageBox = 0x8000;
constexpr uint32_t OBJ_IdFlag_InitialMatrix = 0x10000;
constexpr uint32_t OBJ_IdFlag_Generated = 0x20000;
constexpr uint32_t OBJ_IdFlag_WaypointLinks = 0x40000;
constexpr uint32_t OBJ_IdFlag_OrientedBox = 0x80000;
constexpr uint32_t OBJ_IdFlag_Gizmos = 0x200000;
constexpr uint32_t OBJ_IdFlag_Hierarchy = 0x400000;
constexpr uint32_t OBJ_IdFlag_Group = 0x800000;
constexpr uint32_t OBJ_IdFlag_GizmoLinks = 0x1000000;
constexpr uint32_t OBJ_IdFlag_Events = 0x2000000;
constexpr uint32_t OBJ_IdFlag_FlashMatrix = 0x4000000;
constexpr uint32_t OBJ_IdFlag_AnimMixer = 0x10000000;
constexpr uint32_t OBJ_IdFlag_SoundRolloff = 0x20000000;
constexpr uint32_t OBJ_IdFlag_RenderTableB = 0x40000000;
// The flags that imply the base part, and those that imply the extended part.
constexpr uint32_t OBJ_Cul_BaseFlags = OBJ_IdFlag_Anim | OBJ_IdFlag_Dyna | OBJ_IdFlag_Visual |
                                       OBJ_IdFlag_Gizmos | OBJ_IdFlag_Hierarchy | OBJ_IdFlag_GizmoLinks;
constexpr uint32_t OBJ_Cul_ExtendedFlags =
    OBJ_IdFlag_Light | OBJ_IdFlag_Script | OBJ_IdFlag_ValueRecord | OBJ_IdFlag_ColMap |
    OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2 | OBJ_IdFlag_MessageBox | OBJ_IdFlag_WaypointLinks |
    OBJ_IdFlag_Events | OBJ_IdFlag_SoundRolloff;
constexpr uint32_t OBJ_Cul_ColFlags = OBJ_IdFlag_ColMap | OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2;

// Status (low half) and control (high half) bits of the control word.
constexpr uint32_t OBJ_StFlag_Active = 0x1;
constexpr uint32_t OBJ_StFlag_Visible = 0x2;
constexpr uint32_t OBJ_StFlag_Hidden = 0x4;
constexpr uint32_t OBJ_StFlag_DetectionList = 0x20;
constexpr uint32_t OBJ_StFlag_HasChildren = 0x40;
constexpr uint32_t OBJ_StFlag_BroadPhase = 0x80;
constexpr uint32_t OBJ_CtlFlag_VisibilityMode = 0x30000;
constexpr uint32_t OBJ_CtlFlag_VisibleWithoutVisual = 0x20000;
constexpr uint32_t OBJ_CtlFlag_Process = 0x40000;
constexpr uint32_t OBJ_CtlFlag_KeepDetectionList = 0x100000;
constexpr uint32_t OBJ_CtlFlag_Invisible = 0x200000;
constexpr uint32_t OBJ_CtlFlag_Inactive = 0x400000;
constexpr uint32_t OBJ_CtlFlag_LockBV = 0x2000000;
constexpr uint32_t OBJ_CtlFlag_ActivationBlocked = 0x4000000;
constexpr uint32_t OBJ_CtlFlag_InitInvisible = 0x20000000;
constexpr uint32_t OBJ_CtlFlag_InitInactive = 0x40000000;

// Misc flags.
constexpr uint8_t OBJ_MiscFlag_InitDone = 0x1;
constexpr uint8_t OBJ_MiscFlag_AIRefResolved = 0x2;
constexpr uint8_t OBJ_MiscFlag_Attached = 0x4;
constexpr uint8_t OBJ_MiscFlag_StaticWind = 0x10;
constexpr uint8_t OBJ_MiscFlag_DynamicWind = 0x20;

// Process marks.
constexpr uint8_t OBJ_Process_LoadMark = 0x10;
constexpr uint8_t OBJ_Process_Scripts = 0x20;
constexpr uint8_t OBJ_Process_Dyna = 0x40;
constexpr uint8_t OBJ_Process_Hierarchy = 0x80;

// Second status half-word bits.
constexpr uint16_t OBJ_Status2_Modifier6 = 0x1;
constexpr uint16_t OBJ_Status2_Modifier39 = 0x2;
constexpr uint16_t OBJ_Status2_Modifier41 = 0x4;
constexpr uint16_t OBJ_Status2_Particles = 0x8;
constexpr uint16_t OBJ_Status2_Modifier27 = 0x10;
constexpr uint16_t OBJ_Status2_Referenced = 0x20;
constexpr uint16_t OBJ_Status2_DestroyQueued = 0x40;
constexpr uint16_t OBJ_Status2_Audio = 0x80;
constexpr uint16_t OBJ_Status2_Handle = 0x400;  // a load handle refers to the object
constexpr uint16_t OBJ_Status2_InSector = 0x800;
// Set only while a world's load walks its objects (a pass over them marks each it has met or made final)
// and cleared again before the pass ends.
constexpr uint16_t OBJ_Status2_PassMark = 0x1000;
constexpr uint16_t OBJ_Status2_Timers = 0x4000;
constexpr uint16_t OBJ_Status2_Layers = 0x8000;

struct OBJ_tdst_GameObject_ {
  uint32_t ul_IdentityFlags;
  uint32_t ul_StatusAndControlFlags;
  uint8_t uc_MiscFlags;
  uint8_t uc_Visibility;  // low nibble: visibility priority
  uint16_t uw_BroadPhaseIndex;
  int16_t w_WorldCount;
  uint16_t uw_Status2;
  uint8_t uc_InView;
  uint8_t uc_LoadedB;
  uint8_t uc_TestByte;
  uint8_t uc_ProcessMarks;
  // Host: the bytes of the record's own block, which also holds the parts made with it (matrix block,
  // bounding volume, base and extended parts, visual, hierarchy link); 0 when each part is a block of its
  // own. The top bit tells a block carved from a world's pool (OBJ_Cul_BlockInPool). Sits in what was
  // padding, so the record keeps its size.
  uint32_t ul_OwnBlockSize;
  MATH_tdst_Matrix_* pst_GlobalMatrix;  // the matrix block: global, [initial], [flash]
  struct OBJ_tdst_BoundingVolume_* pst_BV;
  struct OBJ_tdst_BasicParts_* pst_Base;
  struct OBJ_tdst_ExtraParts_* pst_Extended;
  float f_FactorA;
  float f_FactorB;
  WOR_tdst_World_* pst_World;
  uint32_t ul_WordA;
  uint32_t ul_WordB;
};

constexpr uint32_t OBJ_Cul_BlockInPool = 0x80000000u;

// Records made while a world loads come from chunks of this pool; a chunk goes with the last record in it
// once the pool has moved on from it.
struct OBJ_tdst_BlockPool_ {
  struct OBJ_tdst_PoolChunk_* pst_Current;
};

// Link of an object to its father: the father named by the object file, the current one, and the
// object's placement relative to its father.
struct OBJ_tdst_HierarchyLink_ {
  OBJ_tdst_GameObject_* pst_FatherInit;
  OBJ_tdst_GameObject_* pst_Father;
  MATH_tdst_Matrix_ st_LocalMatrix;
};

// A gizmo link names another object's gizmo (index -1: its global matrix).
struct OBJ_tdst_GizmoPtr_ {
  MATH_tdst_Matrix_* pst_Matrix;
  OBJ_tdst_GameObject_* pst_GO;
  int32_t l_Gizmo;
};

struct OBJ_tdst_GizmoSet_ {
  int32_t l_NbGizmos;
  void* p_Gizmos;  // OBJ_tdst_GizmoPtr_[] with gizmo links, else MATH_tdst_Matrix_[]
  uint32_t ul_SkinFrame;
  uint16_t uw_DeformCapacity;
  MATH_tdst_Matrix_* dst_Deform;
};

struct OBJ_tdst_BasicParts_ {
  void* pst_Visu;  // GRO_tdst_Visu_ with the visual flag, ANI_st_GameObjectAnim_ with the animation flag
  DYN_tdst_Dyna_* pst_Dyna;
  OBJ_tdst_HierarchyLink_* pst_Hierarchy;
  OBJ_tdst_GizmoSet_* pst_AddMatrix;
  uint32_t ul_Spare;
};

struct OBJ_tdst_ValueRecord_ {
  uint32_t aul_Words[3];
  float af_Values[2];
  MATH_tdst_Vector_ ast_Vectors[2];
  uint32_t aul_Trailing[11];
};

struct OBJ_tdst_LinkedObjects_ {
  uint32_t ul_Flags;
  OBJ_tdst_GameObject_* apst_Objects[4];
};

struct OBJ_tdst_PersonalitySet_ {
  uint32_t ul_Count;
  void* apst_Personalities[3];
  uint32_t ul_SharedMask;
};

struct OBJ_tdst_Group_ {
  TAB_tdst_PFtable_* pst_AllObjects;
  uint32_t ul_Word;
  int32_t l_NbUsers;
};

// The extended part, in its order in the record.
struct OBJ_tdst_ExtraParts_ {
  COL_tdst_Base_* pst_Col;
  AI_tdst_Instance_* pst_Ai;
  OBJ_tdst_ValueRecord_* pst_ValueRecord;
  OBJ_tdst_Group_* pst_Group;
  GRO_tdst_Struct_* pst_Light;
  OBJ_tdst_LinkedObjects_* pst_LinkedObjects;
  void* pst_MessageBox;
  WAY_tdst_Struct_* pst_Links;
  MDF_Modifier* pst_Modifiers;
  void* pst_Events;
  void* pst_SoundRolloff;
  uint16_t uw_FlagsA;
  uint16_t uw_FlagsAInit;
  uint8_t uc_AiPrio;  // script priority: lower runs first
  uint8_t uc_LoadedC;
  uint16_t uw_ExtraFlags;
  uint32_t ul_SystemFlags;
  float f_ValueA;
  float f_ValueB;
  uint32_t ul_Spare1;
  float f_TimeFactor;
  void* pst_Wind;
  uint32_t ul_Order;
  uint32_t ul_Spare2;
  OBJ_tdst_PersonalitySet_* pst_Personalities;
  void* pst_SystemContext;
};

constexpr uint8_t OBJ_Cuc_DefaultAiPrio = 127;

// The bounding volume: a box, or a sphere or cylinder whose kind is written into the third word of the
// global max. The oriented box follows only with OBJ_IdFlag_OrientedBox.
struct OBJ_tdst_BoundingVolume_ {
  MATH_tdst_Vector_ st_GMin;
  MATH_tdst_Vector_ st_GMax;
  MATH_tdst_Vector_ st_GMinInit;
  MATH_tdst_Vector_ st_GMaxInit;
  MATH_tdst_Vector_ st_OMin;
  MATH_tdst_Vector_ st_OMax;
};
constexpr uint32_t OBJ_Cul_BVSizeNoOBox = 4 * sizeof(MATH_tdst_Vector_);
constexpr uint32_t OBJ_Cul_BVSizeWithOBox = sizeof(OBJ_tdst_BoundingVolume_);

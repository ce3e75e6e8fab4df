// The universe, its worlds and their views: the records that the frame loop, the loader, the display and
// the object code walk.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/base/TAB.h"
#include "engine/objects/EOTstruct.h"
#include "engine/objects/OBJstruct.h"

class GDInterface;
struct AI_tdst_Instance_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_View_;
struct WAY_tdst_AllNetworks_;
struct GFX_tdst_List_;

using WOR_tdpfn_ViewUpdate = void (*)(WOR_tdst_View_* view);

struct WOR_tdst_View_ {
  MATH_tdst_Matrix_ st_ViewPoint;
  MATH_tdst_Matrix_ st_OldViewPoint;
  OBJ_tdst_GameObject_* pst_Father;
  uint8_t uc_Flags;  // bit 0: the view is active (drawn)
  GDInterface* pst_Display;
  float f_Focale;
  float f_ViewportX;
  float f_ViewportY;
  float f_ViewportWidth;
  float f_ViewportHeight;
  WOR_tdpfn_ViewUpdate pfn_Update;  // null: a free slot
};

// The world's collision block: the collision module's data; the shell clears the count and the pointer
// and owns the report buffer. Host: room for 1,000 reports of 88 bytes with native pointers (the
// console's 68-byte reports filled 68,000).
constexpr uint32_t WOR_Cul_ReportBufferSize = 88000;
struct WOR_tdst_CollisionBlock_ {
  uint32_t ul_NbReports;
  uint32_t aul_Words[16];
  void* p_Current;
  void* p_ReportBuffer;
  uint32_t aul_More[107];
};

// What the last collision-map ray cast met: the crossable objects it only listed, and its hit.
constexpr uint32_t WOR_Cul_MaxCrossed = 16;
struct COL_tdst_GameMatRecord_;
struct WOR_tdst_RayCast_ {
  OBJ_tdst_GameObject_* apst_Crossed[WOR_Cul_MaxCrossed];
  uint32_t ul_NbCrossed;
  OBJ_tdst_GameObject_* pst_HitObject;
  MATH_tdst_Vector_ st_HitPoint;
  MATH_tdst_Vector_ st_HitNormal;
  int32_t l_Element, l_Triangle, l_Face;  // -1 for a hit on a shape
  COL_tdst_GameMatRecord_* pst_Material;
};

struct WOR_tdst_World_ {
  uint32_t ul_FileWord;
  uint32_t ul_NbObjectsHint;
  uint32_t ul_NbViews;
  uint32_t b_AISortNeeded;
  uint32_t b_BroadPhaseRefresh;
  uint32_t b_UsesAISystem;
  TAB_tdst_PFtable_ st_AllObjects;
  WOR_tdst_View_* dst_View;
  WOR_tdst_View_* pst_CurrentView;
  TAB_tdst_PFtable_ st_ActivObjects;
  TAB_tdst_PFtable_ st_LightObjects;
  TAB_tdst_PFtable_ st_RenderObjectsB;
  TAB_tdst_PFtable_ st_Modifier39Objects;
  OBJ_tdst_GameObject_* pst_MainLight;
  TAB_tdst_PFtable_ st_ParticleObjects;
  EOT_tdst_SetOfEOT_ st_EOT;
  uint32_t ul_BackgroundColor;
  uint32_t b_HasBackgroundColor;
  WAY_tdst_AllNetworks_* pst_AllNetworks;
  char asz_Name[60];
  void* pst_Grids;
  MATH_tdst_Matrix_ st_Matrix;
  WOR_tdst_CollisionBlock_ st_Collision;
  uint32_t ul_AIPass;
  uint32_t ul_DynPass;
  uint32_t ul_HierarchyPass;
  GFX_tdst_List_* apst_GFXList[3];
  uint32_t ul_FileByte;
  uint32_t ul_NbPortals;
  void** dpst_Portals;
  void* pst_InaudibleSectors;
  uint32_t ul_Key;
  uint32_t ul_TextKey;
  // Host: true while the engine tables were made (the console told them apart by their storage).
  uint32_t b_HasEngineTables;
  // Host: the records of the objects its files make while it loads, a few allocations in place of one
  // per object.
  OBJ_tdst_BlockPool_ st_ObjectPool;
  WOR_tdst_RayCast_ st_RayCast;
};

// Pending-change values of the universe.
constexpr uint8_t WOR_Cuc_NoChange = 0xFF;
constexpr uint8_t WOR_Cuc_OpenUniverse = 0xFE;

struct WOR_tdst_Universe_ {
  AI_tdst_Instance_* pst_UniverseInstance;
  TAB_tdst_PFtable_ st_Worlds;  // element flags bit 0: the world is active
  uint8_t uc_PendingChange;
};

extern WOR_tdst_Universe_ WOR_gst_Universe;

// The objects that the scripts destroyed during the current frame (at most 200 listed); the count is
// reset every frame.
constexpr int32_t WOR_Cl_MaxKilledGO = 200;
extern OBJ_tdst_GameObject_* WOR_AllKilledGO[WOR_Cl_MaxKilledGO];
extern int32_t WOR_gi_NumKilledGO;

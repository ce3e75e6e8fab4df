// Static level of detail (graphic-object type 8): up to six graphic objects, one per level, and the one
// that the game object's level-of-detail byte selects is drawn. Thresholds decrease from level 0, the
// most detailed.
#pragma once

#include <cstdint>

#include "graphics/display/GRO.h"

struct GEO_tdst_Object_;
struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

constexpr uint32_t GEO_C_MaxLOD = 6;

struct GEO_tdst_StaticLOD_ {
  GRO_tdst_Struct_ st_Id;
  uint8_t uc_NbLOD;
  uint8_t uc_CurrentLOD;  // the level-of-detail byte seen at the last HasSomethingToRender
  uint8_t auc_EndDistance[GEO_C_MaxLOD];
  GRO_tdst_Struct_* dpst_Id[GEO_C_MaxLOD];
};

void GEO_StaticLOD_Init();
// Reads the record body; the level keys become file references resolved later. Host: null for a short
// record (no reference is recorded).
void* GEO_p_StaticLOD_CreateFromBuffer(GRO_tdst_Struct_* header, char** cursor, const char* end,
                                       WOR_tdst_World_* world, uint32_t version);
void GEO_StaticLOD_AddRef(void* object);
void GEO_StaticLOD_Free(void* object);
void GEO_StaticLOD_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material);
int32_t GEO_l_StaticLOD_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry);
void GEO_StaticLOD_Render(OBJ_tdst_GameObject_* object);
// The level for a level-of-detail value: the first whose threshold is below the value, else the last.
uint32_t GEO_ul_StaticLOD_ChooseLevel(const GEO_tdst_StaticLOD_* lod, uint8_t value);

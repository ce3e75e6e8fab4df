// Procedural textures: textures whose pixels a per-type generator owns (water, fire). The table binds
// them to their texture records when a world's textures are loaded; their pixel buffers come at the end
// of the load, from the display for stored textures, else allocated.
#pragma once

#include <cstdint>

class GDInterface;
struct TEX_tdst_Procedural_;

constexpr uint32_t TEX_Cl_ProceduralTypes = 4;

struct TEX_tdst_ProceduralInterface_ {
  uint32_t ul_Type;
  void* (*pfnp_Load)(const char* data, uint32_t size, uint32_t width, uint32_t height);
  void (*pfn_Free)(TEX_tdst_Procedural_* procedural);
  void (*pfn_Disrupt)(TEX_tdst_Procedural_* procedural);
  void (*pfn_Update)(TEX_tdst_Procedural_* procedural);
};

struct TEX_tdst_Procedural_ {
  int16_t w_Texture;
  uint16_t uw_Flags;  // bit 0: the display stores the texture
  uint32_t* pul_Buffer;
  uint16_t uw_Width;
  uint16_t uw_Height;
  const TEX_tdst_ProceduralInterface_* pst_Interface;
  void* p_Data;
  uint8_t b_BufferFromDisplay;
};

extern TEX_tdst_ProceduralInterface_ TEX_gast_ProceduralInterface[TEX_Cl_ProceduralTypes];
extern TEX_tdst_Procedural_* TEX_gdst_Procedural;
extern int32_t TEX_gi_NbProcedural;
extern int32_t TEXPRO_Cos[256];

void TEX_Procedural_Init();
// The type's load operation (the texture reader's); null for a type without state.
void* TEX_p_Procedural_Load(uint32_t type, const char* data, uint32_t size, uint32_t width, uint32_t height);
void TEX_Procedural_Add(int16_t index, uint32_t type, uint16_t flags, void* data);
void TEX_Procedural_AfterLoad(GDInterface* display);
void TEX_Procedural_Reinit(GDInterface* display);

// The alpha fade (type 52): fades an object's material with the distance between the camera and the
// object, by putting a private copy of the visual's material that carries the alpha in its place for the
// frames in which the object is see-through (control flag 0x10 set meanwhile). Also the material helpers
// that write an alpha into such a copy and make a copy blend, shared with the alpha occluder.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"

struct GRO_tdst_Struct_;
struct MAT_tdst_MultiTexture_;
struct MAT_tdst_Multi_;

constexpr uint32_t MDF_Cul_Type_AlphaFade = 52;
// The object control flag set while an alpha modifier shows its see-through material.
constexpr uint32_t MDF_Cul_CtlFlag_SeeThrough = 0x10;

struct MDF_AlphaFade : MDF_Modifier {
  MDF_AlphaFade(OBJ_tdst_GameObject_* owner, MDF_AlphaFade* source);
  ~MDF_AlphaFade() override;
  MDF_AlphaFade(const MDF_AlphaFade&) = delete;
  MDF_AlphaFade& operator=(const MDF_AlphaFade&) = delete;

  void Apply(GEO_tdst_Object_* geometry) override;
  void Unapply(GEO_tdst_Object_* geometry) override;
  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  float f_Alpha = 0.0f;
  float f_Far = 0.0f;                           // fully opaque (mode 0) or fully faded (mode 1) from here
  float f_Near = 0.0f;                          // fully faded (mode 0) or starting to fade (mode 1) from here
  int32_t l_Mode = 0;                           // 0: fade when the camera comes close; else when it goes away
  int32_t l_NoMaterial = 0;                     // the alpha is computed but no material is touched
  GRO_tdst_Struct_* pst_OwnMaterial = nullptr;  // one reference held
  GRO_tdst_Struct_* pst_FadedMaterial = nullptr;  // the copy that carries the alpha
};

// Write an alpha into a faded copy from its own material: each texture level's 5-bit alpha (bits 11 to
// 15 of its second word) becomes the own level's (with flag 0x400, else 31) times alpha, truncated.
// A multi-material does so for the sub-material of each of the geometry's elements.
void MultiTextureMaterialSetAlpha(MAT_tdst_MultiTexture_* faded, MAT_tdst_MultiTexture_* own, float alpha);
void MultiMaterialSetAlpha(MAT_tdst_Multi_* faded, MAT_tdst_Multi_* own, GEO_tdst_Object_* geometry,
                           float alpha);
void MaterialSetAlpha(GRO_tdst_Struct_* faded, GRO_tdst_Struct_* own, GEO_tdst_Object_* geometry,
                      float alpha);
// Turn a material copy into one that blends: levels take flags 0x600 and blending 1 where they had none;
// the material loses its flags 0xC0.
void MultiTextureMaterialPrepareMaterialForAlpha(MAT_tdst_MultiTexture_* material);
void MultiMaterialPrepareMaterialForAlpha(MAT_tdst_Multi_* material, GEO_tdst_Object_* geometry);
void MaterialPrepareMaterialForAlpha(GRO_tdst_Struct_* material, GEO_tdst_Object_* geometry);

// The object's visual material and geometry (null without a visual), and the swap of its material,
// which releases the one it replaces and adds a reference to the new one.
GRO_tdst_Struct_* MDF_pst_VisualMaterial(OBJ_tdst_GameObject_* object);
GEO_tdst_Object_* MDF_pst_VisualGeometry(OBJ_tdst_GameObject_* object);
void MDF_SwapVisualMaterial(OBJ_tdst_GameObject_* object, GRO_tdst_Struct_* material);

// The Flash and video texture modifiers: a game object shows a Flash movie or a video on its surface. Each
// owns a render-target texture of its own size; a movie or a player renders into the top-left corner of
// the frame buffer, which is then copied into the texture. While the object is drawn the texture takes the
// place of the first level's texture in the object's multi-texture material.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"
#include "platform/gx/gx.h"

struct OBJ_tdst_GameObject_;
struct MAT_tdst_MultiTexture_;
class GXITexture;

constexpr uint32_t MDF_C_Modifier_FlashTex = 65;
constexpr uint32_t MDF_C_Modifier_BinkTex = 66;

struct MDF_TextureModifier : MDF_Modifier {
  explicit MDF_TextureModifier(OBJ_tdst_GameObject_* owner) : MDF_Modifier(owner), pst_Owner(owner) {}
  // A copy takes the source's identifier, size and background (a null source: the defaults).
  MDF_TextureModifier(OBJ_tdst_GameObject_* owner, const MDF_TextureModifier* source);
  // The chain's entries: the payload read from the chain, and the texture put in around each draw.
  uint32_t Load(char* cursor, const char* end) override;
  void Apply(GEO_tdst_Object_*) override { Apply(); }
  void Unapply(GEO_tdst_Object_*) override { Unapply(); }
  // Reads the payload (version, identifier, three reserved words in version 1 only, the size, and the
  // background flag from version 2); returns the bytes read, 0 when the payload is cut short.
  uint32_t Load(const uint8_t* data, uint32_t size);
  // Once: finds the material (the visual's multi-texture material, or for Flash the first sub-material of
  // a multi-material), creates the texture, gives the material a first level when it has none, and keeps
  // that level's texture word.
  void CreateMaterial(bool firstSubMaterial);
  // The render-target texture (the GX display's RGBA8 custom texture), once; sizes outside 1 .. 1024 get
  // none.
  void CreateTexture();
  void FreeTexture();
  // Around each draw of the owner: the texture goes into the material's first level as a custom texture,
  // and the saved word comes back. Nothing without a material or a texture.
  void Apply();
  void Unapply();
  // Copies the frame-buffer rectangle (0, 0, width, height) into the texture as RGBA8.
  void CopyTexture();

  uint32_t ul_Identifier = 0;
  MDF_TextureModifier* pst_NextOfKind = nullptr;
  OBJ_tdst_GameObject_* pst_Owner = nullptr;
  float f_Width = 512.0f, f_Height = 512.0f, f_Third = 0.0f;
  MAT_tdst_MultiTexture_* pst_Material = nullptr;
  GXITexture* pst_Texture = nullptr;
  int32_t ul_SavedTextureWord = 0;
  uint32_t ul_Background = 1;  // 0: a movie drawn into the texture has a transparent background
};

struct MDF_FlashTex : MDF_TextureModifier {
  static MDF_FlashTex* pst_FirstFlashTexMdf;
  MDF_FlashTex(OBJ_tdst_GameObject_* owner, const MDF_FlashTex* source);
  ~MDF_FlashTex() override;
  MDF_FlashTex(const MDF_FlashTex&) = delete;
  MDF_FlashTex& operator=(const MDF_FlashTex&) = delete;
  void Reinit() override { CreateMaterial(true); }
  // Prepares GX to draw into the top-left corner of the frame buffer.
  void BeforeDisplay();
  // Wipes the corner again.
  void AfterDisplay();
};

struct MDF_BinkTex : MDF_TextureModifier {
  static MDF_BinkTex* pst_FirstBinkTexMdf;
  MDF_BinkTex(OBJ_tdst_GameObject_* owner, const MDF_BinkTex* source);
  ~MDF_BinkTex() override;
  MDF_BinkTex(const MDF_BinkTex&) = delete;
  MDF_BinkTex& operator=(const MDF_BinkTex&) = delete;
  void Reinit() override { CreateMaterial(false); }
  void BeforeDisplay() {}
  void AfterDisplay() { CopyTexture(); }
};

// The first Flash texture modifier of an object's chain, or null.
MDF_FlashTex* MDF_FindFlashTex(OBJ_tdst_GameObject_* object);
// The first video texture modifier of the object's chain, or null.
MDF_BinkTex* MDF_FindBinkTex(OBJ_tdst_GameObject_* object);
// Apply and unapply the texture modifiers of an object's chain, around the draw of its geometry.
void MDF_TextureModifiers_ApplyAll(OBJ_tdst_GameObject_* object);
void MDF_TextureModifiers_UnApplyAll(OBJ_tdst_GameObject_* object);
// Puts the two kinds into the modifiers' factory; called once at the engine's start.
void MDF_TextureModifiers_InitModule();
// Unlinks a modifier from its kind's global list, walking it from its head.
void GAO_ModifierFlashTex_RemoveFromFLTList(MDF_FlashTex* modifier);
void GAO_ModifierBinkTex_RemoveFromFLTList(MDF_BinkTex* modifier);

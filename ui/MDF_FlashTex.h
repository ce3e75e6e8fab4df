// The Flash and video texture modifiers: a game object shows a Flash movie or a video on its surface. Each
// owns a render-target texture of its own size; a movie or a player renders into the top-left corner of
// the frame buffer, which is then copied into the texture.
#pragma once

#include <cstdint>

#include "engine/modifiers/MDF.h"
#include "platform/gx/gx.h"

struct OBJ_tdst_GameObject_;

constexpr uint32_t MDF_C_Modifier_FlashTex = 65;
constexpr uint32_t MDF_C_Modifier_BinkTex = 66;

// The render target of a texture modifier: an RGBA8 GX texture of the modifier's size.
struct MDF_tdst_RenderTexture_ {
  GXTexObj st_TexObj;
  void* p_Image;
  uint32_t ul_Width, ul_Height;
};

struct MDF_TextureModifier : MDF_Modifier {
  // Reads the payload (version, identifier, three reserved words in version 1 only, the size, and the
  // background flag from version 2); returns the bytes read, 0 when the payload is cut short.
  uint32_t Load(const uint8_t* data, uint32_t size);
  // Creates the render-target texture once.
  void CreateTexture();
  void FreeTexture();
  // Copies the frame-buffer rectangle (0, 0, width, height) into the texture as RGBA8.
  void CopyTexture();

  uint32_t ul_Identifier = 0;
  MDF_TextureModifier* pst_NextOfKind = nullptr;
  OBJ_tdst_GameObject_* pst_Owner = nullptr;
  float f_Width = 512.0f, f_Height = 512.0f, f_Third = 0.0f;
  void* pst_Material = nullptr;
  MDF_tdst_RenderTexture_* pst_Texture = nullptr;
  uint32_t ul_SavedTextureWord = 0;
  uint32_t ul_Background = 1;  // 0: a movie drawn into the texture has a transparent background
};

struct MDF_FlashTex : MDF_TextureModifier {
  static MDF_FlashTex* pst_FirstFlashTexMdf;
  MDF_FlashTex(OBJ_tdst_GameObject_* owner, const MDF_FlashTex* source);
  ~MDF_FlashTex();
  MDF_FlashTex(const MDF_FlashTex&) = delete;
  MDF_FlashTex& operator=(const MDF_FlashTex&) = delete;
  void Reinit() { CreateTexture(); }
  // Prepares GX to draw into the top-left corner of the frame buffer.
  void BeforeDisplay();
  // Wipes the corner again.
  void AfterDisplay();
};

struct MDF_BinkTex : MDF_TextureModifier {
  static MDF_BinkTex* pst_FirstBinkTexMdf;
  MDF_BinkTex(OBJ_tdst_GameObject_* owner, const MDF_BinkTex* source);
  ~MDF_BinkTex();
  MDF_BinkTex(const MDF_BinkTex&) = delete;
  MDF_BinkTex& operator=(const MDF_BinkTex&) = delete;
  void Reinit() { CreateTexture(); }
  void BeforeDisplay() {}
  void AfterDisplay() { CopyTexture(); }
};

// The first Flash texture modifier of an object's chain, or null.
MDF_FlashTex* MDF_FindFlashTex(OBJ_tdst_GameObject_* object);

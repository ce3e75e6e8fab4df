// The projected shadow (type 6): a blob or silhouette of its object cast on the ground through a texture
// projector that a second game object carries, a little above the object and looking down. The projected
// texture is a fixed texture of the texture list, or a 256 x 256 texture into which the object is drawn
// in one flat colour every frame (or every other frame). Every shadow is on one global list, which the
// display updates at the start of each frame before the world is drawn.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/modifiers/MDF.h"

struct MAT_tdst_MultiTexture_;
struct OBJ_tdst_BoundingVolume_;

constexpr uint32_t MDF_Cul_Type_Shadow = 6;
// Shadow flags.
constexpr uint32_t MDF_Cul_Shadow_EveryOtherFrame = 0x1;  // a drawn shadow is redrawn every other frame
constexpr uint32_t MDF_Cul_Shadow_FollowFirstBone = 0x2;
constexpr uint32_t MDF_Cul_Shadow_KeepWhenHidden = 0x4;
// The side of a drawn shadow's texture.
constexpr uint32_t MDF_Cul_Shadow_TextureSize = 256;

struct MDF_Shadow : MDF_Modifier {
  MDF_Shadow(OBJ_tdst_GameObject_* owner, MDF_Shadow* source);
  ~MDF_Shadow() override;
  MDF_Shadow(const MDF_Shadow&) = delete;
  MDF_Shadow& operator=(const MDF_Shadow&) = delete;

  uint32_t Load(char* cursor, const char* end) override;
  void Reinit() override;

  // Places, aims and opens the projector for this frame, and redraws a drawn shadow's texture.
  void Update();
  void RefreshShadow();
  void CreateProjector();
  void CreateMaterial();

  uint32_t ul_ShadowFlags = 1;
  uint32_t ul_TextureKey = 0xFFFFFFFFu;
  int32_t l_TextureIndex = -1;
  MDF_Shadow* pst_NextShadow = nullptr;
  int32_t l_RefreshToggle = 1;
  OBJ_tdst_GameObject_* pst_Owner = nullptr;
  uint32_t ul_Color = 0x80808080u;
  MATH_tdst_Vector_ st_Offset{};
  float f_FarDistance = 25.0f;
  float f_NearDistance = 15.0f;
  float f_Fade = 0.0f;
  OBJ_tdst_GameObject_* pst_Projector = nullptr;
  MAT_tdst_MultiTexture_* pst_Material = nullptr;
  void* p_RenderTexture = nullptr;
  MATH_tdst_Vector_ st_ProjectorPosition{};
  int32_t l_FrameCount = 0;
  float f_HeightOffset = 0.0f;

  static MDF_Shadow* pst_FirstShadowMdf;
  // 1 while a shadow texture is being drawn (the geometry draw then lights nothing).
  static int32_t b_IsRendering;
};

// The material every object is drawn with into a shadow texture; its colour is set per shadow.
extern MAT_tdst_MultiTexture_ SDW_gst_ShadowMaterial;

// Update on every shadow of the list (the display's frame start).
void GAO_ModifierShadow_Apply_All();
// Marks the texture index of every shadow of the list that has one.
void GAO_ModifierShadow_DetectUsedTextures(char* used);
void GAO_ModifierShadow_RemoveFromSDWList(MDF_Modifier* modifier);
// The same for the used-texture collection's table.
void GAO_ModifierShadow_MarkUsedTextures(uint8_t* used);
// Fills the display's, the geometry draw's and the used-texture collection's shadow entries (the
// modifier module's init).
void GAO_ModifierShadow_InitModule();

// What the shadow needs of the engine shell, which fills the table at its init: the projector object's
// making, its flags, its place in a world and its removal, and the bounding-volume queries. Until then a
// null entry does nothing: no projector is made.
struct MDF_tdst_ShadowHooks_ {
  OBJ_tdst_GameObject_* (*pfnp_CreateObject)(uint32_t identity);
  void (*pfn_ChangeIdentityFlags)(OBJ_tdst_GameObject_* object, uint32_t flags);
  void (*pfn_AttachToWorld)(WOR_tdst_World_* world, OBJ_tdst_GameObject_* object);
  // Detaches from its world (visibility, broad phase, object tables) and frees the object.
  void (*pfn_RemoveObject)(OBJ_tdst_GameObject_* object);
  WOR_tdst_World_* (*pfnp_WorldOfObject)(const OBJ_tdst_GameObject_* object);
  void (*pfn_ComputeBVCenter)(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* out);
  float (*pfnf_BVExtentLength)(const OBJ_tdst_BoundingVolume_* bv);
};
void MDF_SetShadowHooks(const MDF_tdst_ShadowHooks_* hooks);
const MDF_tdst_ShadowHooks_* MDF_pst_GetShadowHooks();

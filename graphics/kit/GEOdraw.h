// Geometry drawing: the Render entry of graphic-object type 1. It decides whether the object is drawn now
// or deferred to the transparent list, runs the object's modifiers around the draw, prepares skinning,
// lighting and fog, and hands every element to the material draw, which binds the element's index
// buffer (or, for a skinned element, its stitch buckets) and draws it from the bound vertex buffers.
//
// Stitch buckets: the display's override index buffer points at the element's first
// GEO_tdst_StitchBucket_ and its count says how many there are; walk them as buckets, not as bare index
// buffers.
#pragma once

#include <cstdint>

struct GEO_tdst_Object_;
struct GEO_tdst_ElementIndexedTriangles_;
struct GRO_tdst_Struct_;
struct OBJ_tdst_GameObject_;
class GEO_VertexBuffer;

// What the draw needs of the materials and the modifiers, which fill this table at their init. Until
// then, and for a null entry: a material needs nothing (mask 0, never transparent, no textures), an
// element is drawn by the display's DrawTriangles with its buffers bound, and an object has no modifiers.
struct GEO_tdst_DrawHooks_ {
  // The material's validity mask for an element (-1: all), as the material module computes it.
  uint32_t (*pfnul_GetValidityMask)(GRO_tdst_Struct_* material, int32_t element, GEO_tdst_Object_* mesh);
  int32_t (*pfnl_IsMaterialTransparent)(GRO_tdst_Struct_* material, int32_t element, uint32_t renderFlags);
  // Draws one element with the material (the element's buffers are bound on the display).
  void (*pfn_DrawIndexedTriangle)(GEO_tdst_Object_* mesh, GRO_tdst_Struct_* material,
                                  GEO_tdst_ElementIndexedTriangles_* element);
  // Marks the textures a material uses; a multi-material's sub-materials (count, and one by number).
  void (*pfn_TestUsedForMat)(GRO_tdst_Struct_* material, char* used);
  int32_t (*pfnl_SubMaterialCount)(GRO_tdst_Struct_* multi);
  GRO_tdst_Struct_* (*pfnp_SubMaterial)(GRO_tdst_Struct_* multi, int32_t index);
  // The object's modifiers applied to, and undone from, its geometry around the draw.
  void (*pfn_ApplyAll)(OBJ_tdst_GameObject_* object);
  void (*pfn_UnApplyAll)(OBJ_tdst_GameObject_* object);
  // Non-zero while the shadow modifier renders (lighting mode 0).
  int32_t (*pfnl_ShadowRendering)();
  // The morphing modifier's vertex buffer while a morph is applied, else null.
  GEO_VertexBuffer* (*pfnp_MorphingVertices)();
};
// Copies the table (null clears it).
void GEO_SetDrawHooks(const GEO_tdst_DrawHooks_* hooks);
const GEO_tdst_DrawHooks_& GEO_GetDrawHooks();
// Sets the material entries alone, keeping the modifiers'.
void GEO_SetMaterialHooks(const GEO_tdst_DrawHooks_& hooks);
// Sets the modifiers' apply and unapply entries alone, keeping the rest.
void GEO_SetModifierHooks(void (*apply)(OBJ_tdst_GameObject_* object), void (*unapply)(OBJ_tdst_GameObject_* object));
// Draws elements through the materials module (MAT_DrawIndexedTriangle and its queries). Until it is
// called an element is drawn by the display's DrawTriangles: the materials draw through their own table
// of device operations, which the renderer fills.
void GEO_UseMaterialDraw();

// Clears the renderer's reflection-plane owner (the floor plane found for an animated object), which a
// draw without a light owner does; the renderer sets it when it starts. Null: nothing to clear.
void GEO_SetReflectionOwnerClear(void (*clear)());
// Clears bits of the renderer's vertex-colour flags; a lit or precomputed-colour draw clears
// GEO_C_RendererVertexColor through it. The renderer fills it when it starts. Null: nothing to clear.
void GEO_SetRendererVertexColorClear(void (*clear)(uint32_t bits));
constexpr uint32_t GEO_C_RendererVertexColor = 0x4;

// Object control flags the draw reads and sets.
constexpr uint32_t GEO_C_CtlFlag_Transparent = 0x10;        // transparency, opaque elements first
constexpr uint32_t GEO_C_CtlFlag_DrawnTransparent = 0x100;  // set when drawn from the transparent list
// Per-object draw flags of the display: drawn from the transparent list, drawn at once (no deferral).
constexpr uint32_t GEO_C_ODF_FromTransparentList = 0x4;
constexpr uint32_t GEO_C_ODF_DrawAtOnce = 0x8;
// Validity-mask bits the draw reads.
constexpr uint32_t GEO_C_Mask_Lit = 0x1;
constexpr uint32_t GEO_C_Mask_Transparent = 0x40;
constexpr uint32_t GEO_C_Mask_TransparentB = 0x80;
constexpr uint32_t GEO_C_Mask_DepthBias = 0x400;

void GEO_Render(OBJ_tdst_GameObject_* object);
// Pushes the mesh's vertex buffers and draws its elements (all for -1 or a number not below the count).
void GEO_ProcessObjectElements(GEO_tdst_Object_* mesh, GRO_tdst_Struct_* material, int32_t element);
// The lighting mode of an object: 0 none, 1 and 2 precomputed colours (without or with a lightmap), 3 lit.
uint32_t GEO_ul_LightingMode(OBJ_tdst_GameObject_* object);

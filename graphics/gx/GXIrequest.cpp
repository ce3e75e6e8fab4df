/*
 * Dispatches numbered device requests to small handlers; the kind alone decides whether the data
 * word is read as a record address or as a palette index. Sprites take three steps: the before
 * request sets up the GX state, each add request copies four corners and one colour into global
 * arrays, and the after request draws the batch and empties it. g_iCurNbTempSprite links these
 * steps, so they must come in that order. The other requests are complete in a single call.
 */
#include "graphics/gx/GXIrequest.h"

#include <cstring>

#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXItransform.h"
#include "graphics/gx/GXIvertexspace.h"
#include "platform/os/os.h"

MATH_tdst_Vector_ g_stTempSprite[GXI_Cl_MaxTempSprites][4];
uint32_t g_stColSprite[GXI_Cl_MaxTempSprites];
int16_t g_iCurNbTempSprite = -1;
const GXI_tdst_Palette* (*GXI_gpfn_ListPalette)(uint32_t index) = nullptr;

namespace {

// Read with a stride of 4 bytes: index k gives (gtf_UV[k], gtf_UV[k + 1]).
alignas(32) float gtf_UV[5] = {0.0f, 1.0f, 1.0f, 0.0f, 0.0f};

// The cast checks nothing, so T must be the record that belongs to the request kind. A data word
// of 0 becomes a null pointer, which the users test for.
template <typename T>
const T* Record(uintptr_t data) {
  return reinterpret_cast<const T*>(data);
}

// Only stores the settings in gs_st_Globals. Mode 0 is linear, 1 exponential, and any other value
// squared exponential.
void SetFog(const GXI_tdst_FogRequest* f) {
  GXI_tdst_Globals& g = gs_st_Globals;
  g.ul_FogType = f->c_Mode == 0 ? GX_FOG_PERSP_LIN : (f->c_Mode == 1 ? GX_FOG_PERSP_EXP : GX_FOG_PERSP_EXP2);
  g.f_FogStart = f->f_Start, g.f_FogEnd = f->f_End, g.f_FogDivisor = f->f_Density;
  // The lowest byte is red: 0x80FF4020 gives red 0x20, green 0x40, blue 0xFF and alpha 0x80.
  g.st_FogColor = GXColor{static_cast<uint8_t>(f->ul_Color), static_cast<uint8_t>(f->ul_Color >> 8),
                          static_cast<uint8_t>(f->ul_Color >> 16), static_cast<uint8_t>(f->ul_Color >> 24)};
  g.uc_FogToBlack = 0;
  g.uc_FogEnable = (f->uc_Flags & 1) != 0 ? 1 : 0;
}

const GXI_tdst_Texture* TableEntry(uint32_t index) {
  if (gs_st_Textures.dst_Textures == nullptr || index >= gs_st_Textures.ul_TextureCount) return nullptr;
  return &gs_st_Textures.dst_Textures[index];
}

}  // namespace

void GXI_BeforeDrawSprite(GXInterface* device, const GXI_tdst_RequestState* state) {
  // The set-up runs only while the batch is empty; a batch that already holds sprites keeps the
  // state it was started with.
  if (g_iCurNbTempSprite != -1) return;
  const uint32_t mask = state != nullptr ? state->ul_DrawMask : 0, objectFlags = state != nullptr ? state->ul_GraphicObjectFlags : 0;
  // No-cull in either mask wins over mirroring. Mirroring reverses the winding of the corners, so
  // the opposite face is culled.
  if ((mask & GXI_Cul_DM_NoCull) != 0 || (objectFlags & GXI_Cul_DM_NoCull) != 0) GX_GXSetCullMode(GX_CULL_NONE);
  else if ((mask & GXI_Cul_DM_Mirrored) != 0) GX_GXSetCullMode(GX_CULL_BACK);
  else GX_GXSetCullMode(GX_CULL_FRONT);
  GX_GXSetZMode((mask & GXI_Cul_DM_ZTest) != 0 ? GX_TRUE : GX_FALSE, GXI_ZMode_KeepFunc, GXI_ZMode_KeepFlag);
  GXI_set_fog((mask & GXI_Cul_DM_Fog) != 0);
  // Each vertex is three 16-bit indices: position, colour, texture coordinate. GXI_AfterDrawSprite
  // writes exactly these, so the two must change together or the GPU misreads the vertex stream.
  GX_GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_INDEX16);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR1, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  GXI_prepare_to_draw_material(device, GX_SRC_VTX);
  GX_GXSetNumChans(1);
  GX_GXSetNumTexGens(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  if (gs_st_Globals.ul_SecondStage == 0) {
    GX_GXSetNumTevStages(1);
    GX_GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  } else {
    GX_GXSetNumTevStages(2);
    g_bTevDirty = 1;
    GX_GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    g_bTevDirty = 1;
    GX_GXSetTevOp(GX_TEVSTAGE1, GX_MODULATE);
    GX_GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
    GX_GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP2, GX_TEV_SWAP1);
    // Stage 0 alpha is the constant times the vertex alpha, or the vertex alpha alone when no
    // constant is in use.
    if (GXI_gul_ConstantAlphaFlag != 0) GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
    else GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    // Stage 1 passes the colour of stage 0 through and multiplies its alpha by the one read from
    // GX_TEXMAP1, so the second texture acts as a mask only.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
    g_bTevDirty = 1;
  }
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

void GXI_AfterDrawSprite() {
  if (g_iCurNbTempSprite < 0) return;
  const uint32_t n = static_cast<uint32_t>(g_iCurNbTempSprite) + 1;
  // The batch is emptied before anything can fail: if vertex space runs out, the sprites are
  // dropped and the next batch starts afresh.
  g_iCurNbTempSprite = -1;
  const uint32_t posBytes = n * 4 * sizeof(MATH_tdst_Vector_), colBytes = n * sizeof(uint32_t);
  void* positions = GXI_GetVertexSpace(posBytes, "3", true);
  if (positions == nullptr) return;
  std::memcpy(positions, g_stTempSprite, posBytes);
  // The GPU reads main memory, not the CPU cache, so the copy is written back before the draw
  // refers to it.
  DCFlushRange(positions, posBytes);
  void* colours = GXI_GetVertexSpace(colBytes, "3", true);
  if (colours == nullptr) return;
  std::memcpy(colours, g_stColSprite, colBytes);
  DCFlushRange(colours, colBytes);
  GX_GXSetArrayBounded(GX_VA_POS, positions, 12, posBytes);
  GX_GXSetArrayBounded(GX_VA_CLR0, colours, 4, colBytes);
  GX_GXSetArrayBounded(GX_VA_TEX0, gtf_UV, 4, sizeof gtf_UV);
  // A full batch gives 4 x 500 = 2000 vertices, well within the 16-bit count and indices.
  const uint32_t vertices = 4 * n;
  GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(vertices));
  for (uint32_t v = 0; v < vertices; ++v) {
    GXPosition1x16(static_cast<uint16_t>(v));
    // The four corners of a sprite share one colour: vertices 4 to 7 all use colour 1. Their
    // texture indices run 3, 2, 1, 0, which gives (0,0), (1,0), (1,1), (0,1).
    GXColor1x16(static_cast<uint16_t>(v / 4));
    GXTexCoord1x16(static_cast<uint16_t>(3 - v % 4));
  }
  GXEnd();
}

void GXI_ReadPixel(const MATH_tdst_Vector_* point) {
  if (point == nullptr) {
    uint32_t z;
    const uint32_t w = static_cast<uint32_t>(FRAME_BUFFER_WIDTH), h = static_cast<uint32_t>(FRAME_BUFFER_HEIGHT);
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) GXPeekZ(static_cast<uint16_t>(x), static_cast<uint16_t>(y), &z);
    return;
  }
  // The point counts y from the bottom of the screen, while the frame buffer counts it from the
  // top.
  const float yFlipped = static_cast<float>(gs_st_Globals.ul_ScreenHeight) - point->y;
  if (point->y < 0.0f || yFlipped < 0.0f || point->x < 0.0f || point->x > 65535.0f) {
    GFXF_f_depth = 0.0f;
    return;
  }
  const uint16_t x = static_cast<uint16_t>(point->x), y = static_cast<uint16_t>(yFlipped);
  uint32_t z = 0;
  GXPeekZ(x, y, &z);
  const float d = static_cast<float>(z) / 16777215.0f;
  GXPeekARGB(x, y, &GFXF_ul_Color);
  // The 24-bit depth is scaled to 0..1 and turned into a distance: 0.5 gives 1 / (0.5 * 20) = 0.1.
  // The far plane, exactly 1, would divide by zero and gets a huge value instead.
  GFXF_f_depth = d == 1.0f ? 3.402822e38f : 1.0f / ((1.0f - d) * 20.0f);
}

void GXI_ReadScreen(const GXI_tdst_ScreenReadRequest* r) {
  if (r == nullptr || r->c_Skip != 0 || r->p_Out == nullptr || r->l_Width <= 0 || r->l_Height <= 0) return;
  uint8_t* out = r->p_Out;
  // Rows are written from the bottom one up. Pixels outside the 16-bit coordinate range are
  // written as zeros, so the output has the full width x height x 3 bytes.
  for (int32_t y = r->l_Y + r->l_Height - 1; y >= r->l_Y; --y) {
    for (int32_t x = r->l_X; x < r->l_X + r->l_Width; ++x) {
      uint32_t argb = 0;
      if (x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF) GXPeekARGB(static_cast<uint16_t>(x), static_cast<uint16_t>(y), &argb);
      *out++ = static_cast<uint8_t>(argb >> 16);
      *out++ = static_cast<uint8_t>(argb);
      *out++ = static_cast<uint8_t>(argb >> 8);
    }
  }
}

int32_t GXI_l_Request(GXInterface* device, uint32_t kind, uintptr_t data, const GXI_tdst_RequestState* state) {
  switch (kind) {
    case GDI_Cul_Request_SetFog:
      if (data != 0) SetFog(Record<GXI_tdst_FogRequest>(data));
      break;
    case 12:
    case 37: {
      const auto* r = Record<GXI_tdst_ReloadRequest>(data);
      if (r == nullptr) break;
      const GXI_tdst_Texture* e = TableEntry(r->ul_Texture);
      if (e == nullptr) break;
      // The size comes from the table entry, not from the caller, whose data must be that long: a
      // 64x32 texture needs 8192 bytes for kind 12 and 2048 for kind 37.
      const uint32_t texels = static_cast<uint32_t>(e->w_Width) * e->w_Height;
      if (kind == 12) GXI_ReloadTexture(r->p_Data, texels * 4, r->ul_Texture);
      else GXI_ReloadTexture2(r->p_Data, texels, r->ul_Texture);
      break;
    }
    case 15: {
      const auto* r = Record<GXI_tdst_LineRequest>(data);
      if (r != nullptr) GXI_DrawLine(r->pst_A, r->pst_B, r->ul_Colour);
      break;
    }
    case GDI_Cul_Request_BeforeSprites:
      GXI_BeforeDrawSprite(device, state);
      break;
    case GDI_Cul_Request_AddSprite: {
      const auto* r = Record<GXI_tdst_SpriteRequest>(data);
      // Once index 499 is filled, further sprites are ignored until the batch is drawn.
      if (r == nullptr || g_iCurNbTempSprite >= GXI_Cl_MaxTempSprites - 1) break;
      ++g_iCurNbTempSprite;
      std::memcpy(g_stTempSprite[g_iCurNbTempSprite], r->ast_Corners, sizeof r->ast_Corners);
      g_stColSprite[g_iCurNbTempSprite] = r->ul_Colour;
      break;
    }
    case GDI_Cul_Request_AfterSprites:
      GXI_AfterDrawSprite();
      break;
    case 22: {
      const uint32_t index = static_cast<uint32_t>(data);
      const GXI_tdst_Palette* p = GXI_gpfn_ListPalette != nullptr ? GXI_gpfn_ListPalette(index) : nullptr;
      // An index equal to the count is let through and makes GXI_Palette_LoadData grow the table.
      // The conversion leaves the entry's ul_Name as it was.
      if (p != nullptr && p->p_Colours != nullptr && index <= gs_st_Textures.ul_PaletteCount)
        GXI_Palette_LoadData(p, index, (p->ul_Flags & 1) != 0 ? 16 : 256);
      break;
    }
    case 24: GXI_ReadScreen(Record<GXI_tdst_ScreenReadRequest>(data)); break;
    case 27: GXI_ReadPixel(Record<MATH_tdst_Vector_>(data)); break;
    case 67: {
      // The projection type, then the six matrix terms that GX keeps: x and y pass unchanged and
      // clip z is -z - 1, so z from 0 to -1 covers the range -1 to 0.
      const float v[7] = {static_cast<float>(GX_ORTHOGRAPHIC), 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, -1.0f};
      GXSetProjectionv(v);
      break;
    }
    default: break;
  }
  return 0;
}

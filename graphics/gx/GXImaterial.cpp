/*
 * Turns a material's flag words into GX state and draws the simple primitives that use that state.
 * GXI_SetTextureBlending binds the texture and sets tests, write masks and blend; it leaves
 * i_Texturing, ul_SecondStage, the constant-alpha flag and the fog colour choice behind for
 * GXI_set_color_generation_parameters and GXI_set_fog, so those two must run after it to see the
 * current material. Plain rectangles and lines draw at once, while extended rectangles gather in
 * one shared batcher until the material changes or somebody flushes it. Screen-space drawing
 * borrows the projection through a scope object that gives it back on leaving.
 */
#include "graphics/gx/GXImaterial.h"

#include <cmath>

#include "framework/MEMdyn.h"
#include "graphics/display/DrawList.h"
#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXItexture.h"

GXTexObj g_GradientTexture;

namespace {

// Gives null for a negative index, a missing table or an index at or past the count: with 10
// textures, 9 gives an entry and 10 gives null. An entry that is found may still have no p_Data,
// so callers test that separately.
GXI_tdst_Texture* TableEntry(int32_t index) {
  if (index < 0 || gs_st_Textures.dst_Textures == nullptr ||
      static_cast<uint32_t>(index) >= gs_st_Textures.ul_TextureCount)
    return nullptr;
  return &gs_st_Textures.dst_Textures[index];
}

// With the depth compare off the function no longer decides which pixels pass, so no particular
// one is asked for.
void ZOff() { GX_GXSetZMode(GX_FALSE, GXI_ZMode_KeepFunc, GX_FALSE); }

// The blend factors of a material's blend mode; false for the modes that leave the blend as it is.
bool BlendFactors(uint32_t flags, uint32_t* type, uint32_t* src, uint32_t* dst) {
  // The two bits are independent: one swaps a factor with its complement, the other takes the
  // alpha from the frame buffer instead of the source.
  const bool inv = (flags & GXI_Cul_InvertAlpha) != 0, dstA = (flags & GXI_Cul_DestAlpha) != 0;
  const uint32_t a = dstA ? GX_BL_DSTALPHA : GX_BL_SRCALPHA, ia = dstA ? GX_BL_INVDSTALPHA : GX_BL_INVSRCALPHA;
  *type = GX_BM_BLEND;
  // The mode is four bits wide, so 0 to 15 can arrive. Flags 0x00010080 give mode 1 with the
  // invert bit: source factor inverse source alpha, destination factor source alpha.
  switch (GXI_BlendMode(flags)) {
    case 0: *type = GX_BM_NONE, *src = GX_BL_ONE, *dst = GX_BL_ZERO; return true;
    case 1: *src = inv ? ia : a, *dst = inv ? a : ia; return true;
    case 2: *src = GX_BL_ONE, *dst = a; return true;
    // Mode 3 adds nothing of the source colour; it only scales what is already in the frame buffer
    // by the chosen alpha.
    case 3: *src = GX_BL_ZERO, *dst = inv ? ia : a; return true;
    case 4: *src = GX_BL_ONE, *dst = GX_BL_ONE; return true;
    // Both modes darken the frame buffer by the source colour: a white source gives black, a black
    // source changes nothing.
    case 5:
    case 15: *src = GX_BL_ZERO, *dst = GX_BL_INVSRCCLR; return true;
    case 6: *src = a, *dst = GX_BL_ONE; return true;
    case 7: *src = GX_BL_DSTCLR, *dst = GX_BL_ZERO; return true;
    // Source times destination is added twice, which doubles the product: a source of one half
    // leaves the picture as it was, and a brighter one lightens it.
    case 8: *src = GX_BL_DSTCLR, *dst = GX_BL_SRCCLR; return true;
    case 9:
      // With neither bit set this is the ordinary alpha blend of mode 1; as soon as one is set the
      // source is added in full and only the destination factor varies.
      if (!inv && !dstA) *src = GX_BL_SRCALPHA, *dst = GX_BL_INVSRCALPHA;
      else if (!dstA) *src = GX_BL_ONE, *dst = GX_BL_SRCALPHA;
      else *src = GX_BL_ONE, *dst = inv ? GX_BL_DSTALPHA : GX_BL_INVDSTALPHA;
      return true;
    // Modes 10 to 14 end here with src and dst unwritten, so the caller may read the outputs only
    // after a true result.
    default: return false;
  }
}

// The projection is saved around screen-space drawing and the view matrix reloaded afterwards.
struct Screen2D {
  // GX hands a projection out as seven floats, the type and six coefficients, and GXSetProjectionv
  // takes the same seven back.
  float saved[7];
  Screen2D() {
    GXGetProjectionv(saved);
    GXSetProjection(gs_st_Globals.st_Ortho2D, GX_ORTHOGRAPHIC);
    GX_GXSetCullMode(GX_CULL_NONE);
    GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
    GX_GXSetCurrentMtx(GX_PNMTX0);
  }
  // Only the projection and position matrix 0 are put back, the latter to the view matrix whatever
  // it held before. Culling stays off and GX_PNMTX0 stays current, so later 3D drawing has to
  // choose its own cull mode.
  ~Screen2D() {
    GXSetProjectionv(saved);
    GXLoadPosMtxImm(gs_st_Globals.st_ViewMatrix, GX_PNMTX0);
  }
};

// With lighting off the channel hands the vertex colour on unchanged, so the vertex descriptor
// must carry GX_VA_CLR0 in any draw that uses this.
void UnlitFromVertex() {
  GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

// A single stage that outputs the channel colour. The counts have to agree with the stage order:
// one channel, and no coordinate or map because no texture coordinate is generated.
void PassColourStage() {
  GX_GXSetNumChans(1);
  GX_GXSetNumTexGens(0);
  GX_GXSetNumTevStages(1);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GX_GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

}  // namespace

// The test for -1 comes first so that "no texture" does not fall back to texture 0. With a table
// of 10 entries, index 12 or -2 gives 0; with no table at all the index comes back as it was.
int32_t GXI_RS_UseTexture(int32_t index) {
  if (index == -1) return -1;
  if (gs_st_Textures.dst_Textures == nullptr) return index;
  const GXI_tdst_Texture* e = TableEntry(index);
  if (e == nullptr || e->p_Data == nullptr) return 0;
  // A palette number of -1 means the texture has none. The number is checked against the palette
  // table and the palette must have data before its TLUT is loaded under its own name.
  if (e->l_Palette != -1 && gs_st_Textures.dst_Palettes != nullptr && e->l_Palette >= 0 &&
      static_cast<uint32_t>(e->l_Palette) < gs_st_Textures.ul_PaletteCount) {
    const GXI_tdst_PaletteEntry& p = gs_st_Textures.dst_Palettes[e->l_Palette];
    if (p.p_Data != nullptr) GXLoadTlut(&p.st_Tlut, p.ul_Name);
  }
  return index;
}

void GXI_SetTextureBlending(GXInterface* device, uintptr_t texture, uint32_t flags, uint32_t extra, bool custom) {
  // On the custom path these two keep their values, which skips the table-only steps further down:
  // the remembered wrap modes, the mask and the final binding.
  int32_t index = -1;
  GXI_tdst_Texture* entry = nullptr;
  // A custom request without a real address falls through to the table path, where
  // GXI_Cul_NoTexture becomes -1 and leaves texturing off.
  if (custom && texture != GXI_Cul_NoTexture && texture != 0) {
    reinterpret_cast<GXITexture*>(texture)->Apply();
    device->i_Texturing = 1;
  } else {
    index = GXI_RS_UseTexture(texture == GXI_Cul_NoTexture ? -1 : static_cast<int32_t>(texture));
    device->i_Texturing = index != -1 ? 1 : 0;
    entry = TableEntry(index);
  }
  // Written at every call, so a material without a mask cannot inherit the two-stage set-up of the
  // one before it.
  gs_st_Globals.ul_SecondStage = entry != nullptr && entry->p_Mask != nullptr ? 1 : 0;
  GXI_gul_ConstantAlphaFlag = (flags & GXI_Cul_ConstantAlpha) != 0 ? 1 : 0;

  const uint32_t mode = GXI_BlendMode(flags);
  if (gs_st_Globals.uc_FogEnable != 0) {
    // A surface that adds to the picture, or darkens it by its colour, must fade to black in fog,
    // since black then contributes nothing. Modes 0 to 3 and 7 go back to the normal fog colour;
    // mode 8 and modes from 10 up keep the last choice.
    if (mode == 4 || mode == 5 || mode == 6 || mode == 9) gs_st_Globals.uc_FogToBlack = 1;
    else if (mode != 8 && mode < 10) gs_st_Globals.uc_FogToBlack = 0;
  }

  if (entry != nullptr && gs_st_Textures.dul_BlendFlags != nullptr) {
    uint32_t& remembered = gs_st_Textures.dul_BlendFlags[index];
    // Zero means the texture has not been set up yet; otherwise only a change in the wrap bits
    // matters. Remembered 0x10001 against flags 0x10003 differs in 0x2, so the modes are written
    // again with both directions repeating.
    if (remembered == 0 || ((remembered ^ flags) & (GXI_Cul_WrapS | GXI_Cul_WrapT)) != 0) {
      const GXTexWrapMode s = (flags & GXI_Cul_WrapS) != 0 ? GX_REPEAT : GX_CLAMP;
      const GXTexWrapMode t = (flags & GXI_Cul_WrapT) != 0 ? GX_REPEAT : GX_CLAMP;
      // This changes only the texture object in memory. It takes effect through the GXLoadTexObj
      // at the end of the function, which therefore has to stay after it.
      GXInitTexObjWrapMode(&entry->st_TexObj, s, t);
      // The mask is sampled with the same coordinates as the colour texture, so it must wrap in
      // the same way to stay aligned.
      if (entry->p_Mask != nullptr) GXInitTexObjWrapMode(&entry->st_MaskObj, s, t);
    }
    remembered = flags;
  }

  if ((flags & GXI_Cul_AlphaTest) != 0) {
    // An extra word of 0x80000200 gives a reference of 128 and, further down, the equal depth
    // function.
    const uint8_t ref = static_cast<uint8_t>(extra >> 24);
    // The second comparison is GX_NEVER joined by OR, so the first alone decides: alpha above the
    // reference passes, or below it with the invert bit.
    GX_GXSetAlphaCompare((flags & GXI_Cul_InvertAlpha) != 0 ? GX_LESS : GX_GREATER, ref, GX_AOP_OR, GX_NEVER, 0);
    // Depth has to be compared after texturing here; compared before, pixels that the alpha test
    // rejects would still write their depth.
    GX_GXSetZCompLoc(GX_FALSE);
  } else {
    GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GX_GXSetZCompLoc(GX_TRUE);
  }

  // While the glow is being flushed, colour and alpha are both written whatever the material's
  // flags say.
  const bool glow = gs_st_Globals.ul_GlowFlush != 0 ||
                    (DrawListManager::sm_pInstance != nullptr && DrawListManager::sm_pInstance->m_bFlushingGlow != 0);
  GX_GXSetColorUpdate(glow || (flags & GXI_Cul_NoColorWrite) == 0 ? GX_TRUE : GX_FALSE);
  GX_GXSetAlphaUpdate(glow || (flags & GXI_Cul_AlphaWrite) != 0 ? GX_TRUE : GX_FALSE);
  GX_GXSetZMode(GXI_ZMode_KeepFlag, (extra & GXI_Cul_ZEqual) != 0 ? GX_EQUAL : GX_LEQUAL,
                (flags & GXI_Cul_NoZWrite) != 0 ? GX_FALSE : GX_TRUE);

  uint32_t type, src, dst;
  // For modes without factors the blend of the previous draw stays in force.
  if (BlendFactors(flags, &type, &src, &dst)) GX_GXSetBlendMode(type, src, dst, GX_LO_NOOP);

  device->ul_CurrentBlendingFlags = flags;
  if (entry != nullptr && entry->p_Data != nullptr) {
    GXLoadTexObj(&entry->st_TexObj, GX_TEXMAP0);
    if (entry->p_Mask != nullptr) GXLoadTexObj(&entry->st_MaskObj, GX_TEXMAP1);
  }
}

// When lit, material and ambient colours both come from the channel registers, so vertex colours
// have no part and `source` is ignored. A null device counts as unlit.
void GXI_prepare_to_draw_material(GXInterface* device, uint32_t source) {
  if (device != nullptr && device->i_LightingEnabled != 0) {
    GX_GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, device->ul_LightMask, GX_DF_CLAMP, GX_AF_SPOT);
  } else {
    GX_GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, source, source, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
  }
}

void GXI_set_color_generation_parameters(bool vertexColour, bool textured) {
  const GDInterface* display = GDInterface::pst_Instance;
  if (textured && display != nullptr && display->ul_TrailSwitch != 0) vertexColour = false;
  // A texture-only draw uses no colour channel, and the stage order below must then name
  // GX_COLOR_NULL. An untextured draw keeps the channel in any case, as it has no other source of
  // colour.
  GX_GXSetNumChans(textured && !vertexColour ? 0 : 1);
  GX_GXSetNumTexGens(textured ? 1 : 0);
  const uint32_t chan = textured && !vertexColour ? GX_COLOR_NULL : GX_COLOR0A0;
  // One stage is enough without a mask: texture times vertex colour, the texture alone, or the
  // channel colour alone.
  if (!textured || gs_st_Globals.ul_SecondStage == 0) {
    GX_GXSetNumTevStages(1);
    GX_GXSetTevOrder(GX_TEVSTAGE0, textured ? GX_TEXCOORD0 : GX_TEXCOORD_NULL, textured ? GX_TEXMAP0 : GX_TEXMAP_NULL,
                     chan);
    GX_GXSetTevOp(GX_TEVSTAGE0, vertexColour && textured ? GX_MODULATE : (textured ? GX_REPLACE : GX_PASSCLR));
    return;
  }
  const uint32_t op = vertexColour ? GX_MODULATE : GX_REPLACE;
  GX_GXSetNumTevStages(2);
  GX_GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, chan);
  g_bTevDirty = 1;
  GX_GXSetTevOp(GX_TEVSTAGE0, op);
  g_bTevDirty = 1;
  // GX_GXSetTevOp comes before the direct GXSetTev calls because a TEV op sets all combiner inputs
  // of its stage; run later, it would undo the changes below.
  GX_GXSetTevOp(GX_TEVSTAGE1, op);
  const bool konst = GXI_gul_ConstantAlphaFlag != 0 || GXI_gul_ForceAlphaFlag != 0;
  // Stage 0 alpha leaves the colour texture's alpha out: it is the constant when either flag asks
  // for it, else the channel's. The mask in stage 1 then supplies the shape.
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, konst ? GX_CA_KONST : GX_CA_RASA);
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  const bool special = gs_st_Globals.aul_FrameWords[0] != 0;
  if (special && gs_st_Globals.aul_FrameWords[1] != 0) {
    GXSetTevKColor(GX_KCOLOR3, GXColor{0, 0, 0, 32});
    GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K3_A);
    // The colour becomes mask alpha times the constant, about one eighth: a mask alpha of 255
    // gives 32. The material's own colour is dropped.
    GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXA, GX_CC_KONST, GX_CC_ZERO);
  }
  // Alpha is the mask's alpha times that of stage 0, and halved while the first frame word is set:
  // 200 and 128 give about 100, or 50 halved.
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, special ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1, GX_TRUE,
                  GX_TEVPREV);
  GX_GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD0, GX_TEXMAP1, GX_COLOR0A0);
  GX_GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP2, GX_TEV_SWAP1);
  g_bTevDirty = 1;
}

void GXI_set_fog(bool on) {
  const GXI_tdst_Globals& g = gs_st_Globals;
  if (on && g.uc_FogEnable != 0) {
    // Fog distances are scaled by 20 and the divisor shortens the range from start to end. Start
    // 10, end 50 and divisor 2 give 200 and 20 x (10 + 20) = 600; a divisor of zero counts as 1.
    const float start = 20.0f * g.f_FogStart;
    const float divisor = g.f_FogDivisor != 0.0f ? g.f_FogDivisor : 1.0f;
    const float end = 20.0f * (g.f_FogStart + (g.f_FogEnd - g.f_FogStart) / divisor);
    const GXColor colour = g.uc_FogToBlack != 0 ? GXColor{0, 0, 0, 0} : g.st_FogColor;
    GXSetFog(static_cast<GXFogType>(g.ul_FogType), start, end, g.f_CameraNear, g.f_CameraFar, colour);
  } else {
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
  }
}

// Draws immediately and does not flush the batcher, so extended rectangles still waiting there are
// drawn over this one later.
void GXI_DrawRectangle(GXInterface*, float x, float y, float w, float h, uint32_t colour, uint32_t kind) {
  Screen2D screen;
  // The descriptors must match exactly what is sent between GXBegin and GXEnd, so attributes that
  // an earlier draw may have enabled are switched off by name.
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  ZOff();
  UnlitFromVertex();
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetZCompLoc(GX_FALSE);
  switch (kind) {
    case 1: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP); break;
    case 2: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_SRCALPHA, GX_LO_NOOP); break;
    case 4: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP); break;
    case 5: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_INV); break;
    case 9: GX_GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_INVSRCALPHA, GX_LO_NOOP); break;
    default: GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP); break;
  }
  GXI_set_fog(false);
  PassColourStage();
  // The colour word is the engine's (0xAABBGGRR): the stage reads it through the engine's swap table,
  // whatever the last pass (the screen copy before the 2D pass, the interface's) left on stage 0, and
  // gets that back after the quad.
  const uint32_t ras = g_GXI_HW_States.aul_SwapRas[0], tex = g_GXI_HW_States.aul_SwapTex[0];
  GX_GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP2, GX_TEV_SWAP0);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  // The corners run round the edge, as a GX quad needs: top left, bottom left, bottom right, top
  // right.
  const float corners[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
  for (const auto& c : corners) {
    GXPosition3f32(c[0], c[1], 0.0f);
    GXColor1u32(colour);
  }
  GXEnd();
  GX_GXSetTevSwapMode(GX_TEVSTAGE0, ras, tex);
}

// One batch serves every caller, so whoever changes state that pending rectangles depend on has to
// flush it first.
GXI_RectangleBatcher& GXI_RectangleBatcher::Get() {
  static GXI_RectangleBatcher batcher;
  return batcher;
}

// Only queues four vertices. They reach GX when a rectangle with another key arrives, when the
// batch is full or when the batcher is flushed.
void GXI_DrawRectangleEx(GXInterface* device, const MATH_tdst_Vector_ corners[4], float depth, const float st[4],
                         const uint32_t colours[4], uint32_t flags, uintptr_t texture, uint32_t options) {
  GXI_RectangleBatcher& b = GXI_RectangleBatcher::Get();
  const uint8_t custom = (options & GXI_Cul_RectCustomTexture) != 0 ? 1 : 0;
  const uint8_t depthTest = (options & GXI_Cul_RectDepthTest) != 0 ? 1 : 0;
  // The flush comes before the new key is stored, since the pending vertices must be drawn with
  // the old one. Vertices arrive in fours, so a batch grows to 104 at most, which is 26
  // rectangles, before the next call empties it.
  if (b.ul_Flags != flags || b.ul_Texture != texture || b.uc_Custom != custom || b.uc_DepthTest != depthTest ||
      b.l_Count > 100)
    b.Flush(device);
  b.ul_Flags = flags, b.ul_Texture = texture, b.uc_Custom = custom, b.uc_DepthTest = depthTest;
  if (b.l_Count + 4 > b.l_Capacity) {
    // The first growth from 0 to 104 already holds the largest batch. If the memory is refused,
    // this rectangle is dropped and the pending ones remain.
    const int32_t capacity = b.l_Capacity + 104;
    auto* grown = static_cast<GXI_RectangleBatcher::Vertex*>(
        _MEM_p_Alloc2(static_cast<uint32_t>(capacity) * sizeof(GXI_RectangleBatcher::Vertex), "GXI_rect"));
    if (grown == nullptr) return;
    for (int32_t i = 0; i < b.l_Count; ++i) grown[i] = b.p_Vertices[i];
    _MEM_Free(b.p_Vertices);
    b.p_Vertices = grown, b.l_Capacity = capacity;
  }
  // Corners come in row by row (0, 1, then 2, 3), so 3 goes before 2 to walk round the quad. The
  // colours do not follow the corner numbers throughout: corner 0 takes colour 1 and corner 1
  // takes colour 0.
  const struct {
    int corner;
    float s, t;
    int colour;
  } order[4] = {{0, st[0], st[1], 1}, {1, st[2], st[1], 0}, {3, st[2], st[3], 3}, {2, st[0], st[3], 2}};
  for (const auto& o : order)
    b.p_Vertices[b.l_Count++] = {colours[o.colour], o.s, o.t, corners[o.corner].x, corners[o.corner].y, depth};
}

void GXI_RectangleBatcher::Flush(GXInterface* device) {
  // Without a device nothing can be drawn, but the batch is still emptied below.
  if (l_Count > 0 && device != nullptr) {
    {
      Screen2D screen;
      GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
      GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
      GX_GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
      GX_GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
      GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
      // Sets only the depth test's enable; GXI_SetTextureBlending then supplies the function and
      // the write bit and passes the keep value for the enable.
      GX_GXSetZMode(uc_DepthTest, GXI_ZMode_KeepFunc, GXI_ZMode_KeepFlag);
      UnlitFromVertex();
      GXI_set_fog(false);
      // This call must precede the next one, which reads the i_Texturing and ul_SecondStage it
      // leaves. The batched bit is added only here, so the stored key compares with callers' plain
      // flags.
      GXI_SetTextureBlending(device, ul_Texture, ul_Flags | GXI_Cul_Batched, 0, uc_Custom != 0);
      GXI_set_color_generation_parameters(true, device->i_Texturing != 0);
      GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
      if (device->i_Texturing == 0) GX_GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
      GXBegin(GX_QUADS, GX_VTXFMT0, static_cast<uint16_t>(l_Count));
      for (int32_t i = 0; i < l_Count; ++i) {
        const Vertex& v = p_Vertices[i];
        // Depth is a distance in front of the viewer, whereas GX looks down negative z, hence the
        // sign. A depth of 0.5 becomes -0.4999, slightly nearer than asked.
        GXPosition3f32(v.x, v.y, -(v.z - 0.0001f));
        GXColor1u32(v.ul_Colour);
        GXTexCoord2f32(v.u, v.v);
      }
      GXEnd();
    }
    // A depth-tested batch would otherwise leave the test on for whatever is drawn next.
    ZOff();
  }
  l_Count = 0;
  ul_Flags = 0xFFFFFFFFu, ul_Texture = GXI_Cul_NoTexture, uc_Custom = 0, uc_DepthTest = 0;
}

// The depth mode and the projection are not touched, so the line is tested and projected as the
// preceding code left them.
void GXI_DrawLine(const MATH_tdst_Vector_* a, const MATH_tdst_Vector_* b, uint32_t colour) {
  if (a == nullptr || b == nullptr) return;
  GX_GXSetCullMode(GX_CULL_NONE);
  GXLoadPosMtxImm(gs_st_Globals.st_ViewMatrix, GX_PNMTX0);
  GX_GXSetCurrentMtx(GX_PNMTX0);
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  UnlitFromVertex();
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetZCompLoc(GX_FALSE);
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXI_set_fog(false);
  PassColourStage();
  GXBegin(GX_LINES, GX_VTXFMT0, 2);
  GXPosition3f32(a->x, a->y, a->z);
  GXColor1u32(colour);
  GXPosition3f32(b->x, b->y, b->z);
  GXColor1u32(colour);
  GXEnd();
}

void GXI_DrawLineStrips(GXInterface*, const MATH_tdst_Vector_* points, uint32_t count, uint32_t colour,
                        uint32_t first, uint32_t number, float) {
  if (points == nullptr) return;
  // The sum is made in 64 bits so that it cannot wrap. With 10 points, first 4 and number 20, last
  // is 10 and six points are drawn.
  const uint64_t last = static_cast<uint64_t>(first) + number < count ? static_cast<uint64_t>(first) + number : count;
  // GXBegin takes a 16-bit vertex count, so a longer strip is not drawn at all. These checks come
  // before Screen2D, and a refused call changes no state.
  if (last <= first || last - first > 0xFFFF) return;
  Screen2D screen;
  GX_GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_NRM, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GX_GXSetVtxDesc(GX_VA_TEX0, GX_NONE);
  GX_GXSetVtxDesc(GX_VA_TEX1, GX_NONE);
  ZOff();
  UnlitFromVertex();
  GX_GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  GX_GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXI_set_fog(false);
  PassColourStage();
  GXBegin(GX_LINESTRIP, GX_VTXFMT0, static_cast<uint16_t>(last - first));
  for (uint64_t i = first; i < last; ++i) {
    GXPosition3f32(points[i].x, points[i].y, points[i].z);
    GXColor1u32(colour);
  }
  GXEnd();
}

int32_t GXI_l_DrawElementIndexedTriangles() { return 0; }

// Whenever a test fails the function returns without touching the globals, so an earlier plane
// stays as it was; validity is set here but not cleared.
void GXI_SetupReflectionPlane(const MATH_tdst_Vector_* p, GXI_tdpfn_RayCast rayCast) {
  if (gs_st_Globals.ul_ReflectionProbe == 0 || p == nullptr || rayCast == nullptr) return;
  const MATH_tdst_Vector_ down = {0.0f, 0.0f, -1.0f};
  const float offsets[4][2] = {{0.4f, 0.0f}, {-0.4f, 0.0f}, {0.0f, -0.4f}, {0.0f, 0.4f}};
  float heights[4];
  for (int i = 0; i < 4; ++i) {
    // The rays start 1 above the object and are 10 long, so they reach 9 below it, at four points
    // 0.4 away along the two axes.
    const MATH_tdst_Vector_ origin = {p->x + offsets[i][0], p->y + offsets[i][1], p->z + 1.0f};
    if (!rayCast(&origin, &down, 10.0f, &heights[i])) return;
  }
  const float h = heights[0];
  // Written as a negated range so that a height that is not a number is refused as well. The floor
  // must also lie less than 2 from the object's own height.
  if (!(h > 6.25f && h < 7.25f) || std::fabs(h - p->z) >= 2.0f) return;
  // Each height is compared with the first: beside 6.500, a height of 6.503 counts as level and
  // 6.506 does not.
  for (int i = 1; i < 4; ++i)
    if (std::fabs(heights[i] - h) >= 0.005f) return;
  gs_st_Globals.ul_ReflectionValid = 1;
  gs_st_Globals.f_ReflectionX = p->x;
  gs_st_Globals.f_ReflectionY = p->y;
  gs_st_Globals.f_ReflectionHeight = h - 0.05f;
}

// The stage computes input x register 2 + register 1, clamped to 0..255. An input of 200 with
// multiplier 0.5 and addend 20 gives about 120. Both registers are overwritten at each call, so
// one draw can carry one transform.
uint32_t GXI_FlashTEV_ColorTransform(uint32_t s, uint32_t colourIn, uint32_t alphaIn,
                                     const GXI_tdst_ColorTransform t) {
  const GXTevStageID stage = static_cast<GXTevStageID>(s);
  auto add = [&](int i) { return static_cast<int16_t>(t[i][1]); };
  auto mul = [&](int i) {
    // Multipliers become bytes, 1.0 being 255 and 0.5 being 127. Anything above 1 is cut to 1, so
    // a transform cannot brighten by multiplying, only by its addend.
    const float v = 255.0f * t[i][0];
    return static_cast<uint8_t>(v <= 0.0f ? 0.0f : (v >= 255.0f ? 255.0f : v));
  };
  GXSetTevColorS10(GX_TEVREG1, GXColorS10{add(0), add(1), add(2), add(3)});
  GXSetTevColor(GX_TEVREG2, GXColor{mul(0), mul(1), mul(2), mul(3)});
  // The channel is attached by the colour input alone, so GX_CA_RASA as alpha input needs
  // GX_CC_RASC beside it.
  GXSetTevOrder(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL,
                colourIn == GX_CC_RASC ? GX_COLOR0A0 : GX_COLOR_NULL);
  GXSetTevColorIn(stage, GX_CC_ZERO, static_cast<GXTevColorArg>(colourIn), GX_CC_C2, GX_CC_C1);
  GXSetTevAlphaIn(stage, GX_CA_ZERO, static_cast<GXTevAlphaArg>(alphaIn), GX_CA_A2, GX_CA_A1);
  GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  return s + 1;
}

void GXI_Flash_Setup_TevStages(bool masked, bool hasUV, int32_t kind, int32_t subKind,
                               const GXI_tdst_ColorTransform t) {
  // Passes one colour and one alpha input straight through; the stage's order has to be set by the
  // caller.
  auto stageOut = [](GXTevStageID s, GXTevColorArg c, GXTevAlphaArg a) {
    GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, c);
    GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, a);
    GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  };
  // Colour passes, alpha = previous alpha x the map's alpha.
  auto maskStage = [](GXTevStageID s, GXTexCoordID coord, GXTexMapID map) {
    GXSetTevOrder(s, coord, map, GX_COLOR_NULL);
    GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    GXSetTevAlphaIn(s, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO);
    GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  };
  // `masked` wins over the kind: the shape is filled with TEV register 0, which must hold its
  // colour before the draw. A kind that no branch knows leaves the stages as they were.
  if (masked) {
    GX_GXSetNumChans(1);
    GX_GXSetNumTexGens(0);
    GX_GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    stageOut(GX_TEVSTAGE0, GX_CC_C0, GX_CA_A0);
  } else if (kind == 1) {
    GXI_set_color_generation_parameters(true, false);
  } else if (kind == 2) {
    GXI_set_color_generation_parameters(false, true);
  } else if (kind == 3 && subKind == 0) {
    GX_GXSetNumChans(1);
    GX_GXSetNumTexGens(hasUV ? 1 : 0);
    if (hasUV) GXLoadTexObj(&g_GradientTexture, GX_TEXMAP1);
    // The returned stage number doubles as the count, so the mask stage is added simply by moving
    // it from 1 to 2.
    uint32_t s = GXI_FlashTEV_ColorTransform(0, GX_CC_RASC, GX_CA_RASA, t);
    if (hasUV) maskStage(static_cast<GXTevStageID>(s++), GX_TEXCOORD1, GX_TEXMAP1);
    GX_GXSetNumTevStages(static_cast<uint8_t>(s));
  } else if (kind == 3 && (subKind == 1 || subKind == 2)) {
    GX_GXSetNumChans(1);
    GX_GXSetNumTexGens(2);
    GXLoadTexObj(&g_GradientTexture, GX_TEXMAP1);
    // Stage 0: the gradient value into register 0.
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP1);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    // The gradient goes to register 0 and not to the previous-stage register, because stage 1
    // fills that one with the vertex colour and stage 2 needs both.
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVREG0);
    GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    stageOut(GX_TEVSTAGE1, GX_CC_RASC, GX_CA_RASA);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    // The gradient blends from vertex colour to texture: 0 keeps the vertex colour, 255 gives the
    // texture, and 128 between 0 and 200 gives about 100.
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_CPREV, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_APREV, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    // Takes stage 3, between the blend and the mask in stage 4, so the transform acts on the
    // blended colour and the mask's alpha is applied untransformed.
    GXI_FlashTEV_ColorTransform(3, GX_CC_CPREV, GX_CA_APREV, t);
    maskStage(GX_TEVSTAGE4, GX_TEXCOORD1, GX_TEXMAP1);
    GX_GXSetNumTevStages(5);
  }
  g_bTevDirty = 1;
}

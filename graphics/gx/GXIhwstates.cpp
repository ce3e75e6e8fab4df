/*
 * Keeps a shadow copy of the GX render state so that redundant GX calls can be dropped. A setter
 * compares its arguments with g_GXI_HW_States, returns if they match, and otherwise records them
 * and passes them on. GXI_HW_States_Init brings record and hardware to a common start, and
 * GX_GXRestoreHwStates puts a saved record back and sends it without comparing. TEV operations go
 * through SendTevOp, which also reads globals for alpha, bias and doubling. Code that calls GX
 * directly for a cached state leaves the record stale, and a later setter may then wrongly skip
 * its call.
 */
#include "graphics/gx/GXIhwstates.h"

#include <cstring>
#include <initializer_list>

GXI_HW_States g_GXI_HW_States;
// Non-zero makes the next GX_GXSetTevOp send even if its arguments match. It is needed after a
// change to the biases, GXI_gi_Mul2X or the forced alpha, none of which that comparison looks at.
uint32_t g_bTevDirty = 0;
// The biases are the d inputs of the TEV combiner, added to a stage's result; the zero inputs add
// nothing.
int32_t g_iColorBias = GX_CC_ZERO;
int32_t g_iAlphaBias = GX_CA_ZERO;
// Only its alpha is written in this code. It is loaded into GX_KCOLOR0, a single register that all
// stages selecting K0 share, so a new constant also changes earlier stages that use it.
GXColor GX_WORK_COLOR = {0, 0, 0, 0};
// The constant alpha is compared and saved with the record. The forced alpha below is not, and it
// wins over the constant one while its flag is set.
uint32_t GXI_gul_ConstantAlphaFlag = 0;
uint8_t GXI_guc_ConstantAlpha = 0;
uint32_t GXI_gul_ForceAlphaFlag = 0;
uint8_t GXI_guc_ForceAlpha = 0;
int32_t GXI_gi_Mul2X = 0;

namespace {

GXI_HW_States& S() { return g_GXI_HW_States; }

// Programs one stage from a mode. GX computes d + (1 - c) * a + c * b from the four inputs, given
// in the order a, b, c, d, and the modes differ only in what they feed in. An unknown mode keeps
// the stage's old inputs but still sets its K selection and output operations.
void SendTevOp(uint32_t stageId, uint32_t mode, uint32_t constFlag, uint8_t constAlpha) {
  const GXTevStageID stage = static_cast<GXTevStageID>(stageId);
  bool konst = false;
  if (GXI_gul_ForceAlphaFlag != 0) {
    GX_WORK_COLOR.a = GXI_guc_ForceAlpha;
    konst = true;
  } else if (constFlag != 0) {
    GX_WORK_COLOR.a = constAlpha;
    konst = true;
  }
  if (konst) GXSetTevKColor(GX_KCOLOR0, GX_WORK_COLOR);
  GXSetTevKAlphaSel(stage, konst ? GX_TEV_KASEL_K0_A : GX_TEV_KASEL_8_8);
  // Stage 0 has no earlier result, so it starts from the raster colour; later stages continue from
  // the one before. A constant alpha takes the place of the raster alpha at stage 0.
  const GXTevColorArg prevC = stageId == 0 ? GX_CC_RASC : GX_CC_CPREV;
  const GXTevAlphaArg prevA = stageId == 0 ? (konst ? GX_CA_KONST : GX_CA_RASA) : GX_CA_APREV;
  const GXTevColorArg dc = static_cast<GXTevColorArg>(g_iColorBias);
  const GXTevAlphaArg da = static_cast<GXTevAlphaArg>(g_iAlphaBias);
  // K x alpha; without a constant the stage's K selection is 1.
  auto alphaTimesK = [&](GXTevAlphaArg a) { GXSetTevAlphaIn(stage, GX_CA_ZERO, a, GX_CA_KONST, da); };
  switch (mode) {
    case GX_MODULATE:
      // With a at zero this leaves c * b, texture times previous colour, plus the bias.
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, prevC, dc);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, da);
      break;
    case GX_DECAL:
      // Texture alpha mixes the two colours: 0 keeps the previous colour, 1 gives the texture's.
      GXSetTevColorIn(stage, prevC, GX_CC_TEXC, GX_CC_TEXA, dc);
      alphaTimesK(prevA);
      break;
    case GX_BLEND:
      // Moves the previous colour towards white by the texture: 0.5 with a texel of 0.5 gives
      // 0.75, and black gives the texel itself.
      GXSetTevColorIn(stage, prevC, GX_CC_ONE, GX_CC_TEXC, dc);
      GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, prevA, da);
      break;
    case GX_REPLACE:
      // The texture colour occupies the d input, so the colour bias has no place here, nor in
      // GX_PASSCLR; the alpha bias still applies.
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
      alphaTimesK(GX_CA_TEXA);
      break;
    case GX_PASSCLR:
      GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, prevC);
      alphaTimesK(prevA);
      break;
    default:
      break;
  }
  // Doubling comes after the bias is added and the result is clamped, so 0.6 ends as 1.0. Alpha is
  // never doubled. Both results go to GX_TEVPREV, which the next stage reads as its previous
  // value.
  GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GXI_gi_Mul2X != 0 ? GX_CS_SCALE_2 : GX_CS_SCALE_1, GX_TRUE,
                  GX_TEVPREV);
  GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// Loads vertex formats 0 to 6. The number beside each type is its count of fraction bits: an S16
// position with 9 reads 512 as 1.0 and reaches about 64 either way, and a U16 coordinate with 16
// covers 0 to just below 1. Formats are not part of the cached record, so neither a comparison nor
// a restore notices a change to them.
void SetVtxFormats() {
  struct Entry {
    GXCompType pos;
    uint8_t posFrac;
    GXCompType nrm;
    uint8_t nrmFrac;
    GXCompType tex0;
    uint8_t tex0Frac;
    GXCompType tex1;
    uint8_t tex1Frac;
  };
  // Format 6 is the meshes of compression mode 2 (positions and normals in 8 bits with 7 fraction
  // bits); format 7 belongs to the error screen, which sets it itself.
  static const Entry kFormats[7] = {
      {GX_F32, 0, GX_F32, 0, GX_F32, 0, GX_F32, 0},  {GX_F32, 0, GX_F32, 0, GX_U16, 16, GX_U16, 16},
      {GX_F32, 0, GX_F32, 0, GX_S16, 16, GX_U16, 16}, {GX_F32, 0, GX_F32, 0, GX_F32, 0, GX_U16, 16},
      {GX_S16, 9, GX_S8, 6, GX_S16, 9, GX_U16, 16},   {GX_S16, 9, GX_F32, 0, GX_S16, 9, GX_U16, 16},
      {GX_S8, 7, GX_S8, 7, GX_S16, 9, GX_U16, 16},
  };
  for (uint32_t f = 0; f < 7; ++f) {
    const Entry& e = kFormats[f];
    const GXVtxFmt fmt = static_cast<GXVtxFmt>(f);
    GXSetVtxAttrFmt(fmt, GX_VA_POS, GX_POS_XYZ, e.pos, e.posFrac);
    GXSetVtxAttrFmt(fmt, GX_VA_NRM, GX_NRM_XYZ, e.nrm, e.nrmFrac);
    GXSetVtxAttrFmt(fmt, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(fmt, GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(fmt, GX_VA_TEX0, GX_TEX_ST, e.tex0, e.tex0Frac);
    GXSetVtxAttrFmt(fmt, GX_VA_TEX1, GX_TEX_ST, e.tex1, e.tex1Frac);
    for (uint32_t t = GX_VA_TEX2; t <= GX_VA_TEX7; ++t)
      GXSetVtxAttrFmt(fmt, static_cast<GXAttr>(t), GX_TEX_ST, GX_F32, 0);
  }
}

}  // namespace

// Run this before the cached setters. Each value is written to the record and sent to GX directly,
// since going through a setter could skip the call if the record happened to match. A default
// changed here must be changed in both places.
void GXI_HW_States_Init() {
  GXI_HW_States& s = S();
  // Fields not assigned below keep all bits set, a pattern that ordinary arguments don't match, so
  // their first setter call goes through.
  std::memset(&s, 0xFF, sizeof s);
  s.uc_ZCompare = 1, s.ul_ZFunc = GX_LEQUAL, s.uc_ZUpdate = 1;
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  std::memset(s.aul_Reserved, 0, sizeof s.aul_Reserved);
  std::memset(s.aul_VtxDesc, 0, sizeof s.aul_VtxDesc);
  for (GXAttr a : {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0}) GXSetVtxDesc(a, GX_NONE);
  s.ul_AlphaFunc0 = GX_ALWAYS, s.uc_AlphaRef0 = 0, s.ul_AlphaOp = GX_AOP_OR, s.ul_AlphaFunc1 = GX_ALWAYS,
  s.uc_AlphaRef1 = 0;
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  s.uc_ZCompBeforeTex = 0;
  GXSetZCompLoc(GX_FALSE);
  // The factors recorded as 0 are GX_BL_ZERO, the same as the call below sends.
  s.ul_BlendType = GX_BM_NONE, s.ul_BlendSrc = 0, s.ul_BlendDst = 0, s.ul_LogicOp = GX_LO_NOOP;
  GXSetBlendMode(GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO, GX_LO_NOOP);
  s.uc_NumChans = 1, s.uc_NumTexGens = 1, s.uc_NumTevStages = 1;
  GXSetNumChans(1);
  GXSetNumTexGens(1);
  GXSetNumTevStages(1);
  s.ul_TevOrderStage = 0, s.ul_TevOrderCoord = GX_TEXCOORD_NULL, s.ul_TevOrderMap = GX_TEXMAP_NULL,
  s.ul_TevOrderChan = GX_COLOR0A0;
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  s.ul_ChanCtrlChan = GX_COLOR0A0, s.uc_ChanCtrlEnable = 0, s.ul_ChanAmbSrc = GX_SRC_VTX,
  s.ul_ChanMatSrc = GX_SRC_VTX, s.ul_ChanLightMask = 0, s.ul_ChanDiffFn = GX_DF_CLAMP, s.ul_ChanAttnFn = GX_AF_NONE;
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_CLAMP, GX_AF_NONE);
  // The constant alpha flag keeps its all-ones fill, so the first GX_GXSetTevOp differs from the
  // default flag of 0 and is sent through SendTevOp even for this same stage and mode.
  s.ul_TevOpStage = 0, s.ul_TevOpMode = GX_MODULATE;
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  s.ul_MatColorChan = GX_COLOR0A0;
  std::memset(s.auc_MatColor, 0xFF, 4);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  s.ul_AmbColorChan = GX_COLOR0A0;
  std::memset(s.auc_AmbColor, 0, 4);
  GXSetChanAmbColor(GX_COLOR0A0, GXColor{0, 0, 0, 0});
  s.ul_CullMode = GX_CULL_FRONT;
  GXSetCullMode(GX_CULL_FRONT);
  s.uc_ColorUpdate = 1;
  GXSetColorUpdate(GX_TRUE);
  // Frame buffer alpha stays unwritten until GX_GXSetAlphaUpdate turns it on.
  s.uc_AlphaUpdate = 0;
  GXSetAlphaUpdate(GX_FALSE);
  for (uint32_t i = 0; i < 16; ++i) {
    s.aul_SwapRas[i] = s.aul_SwapTex[i] = 0;
    GXSetTevSwapMode(static_cast<GXTevStageID>(i), GX_TEV_SWAP0, GX_TEV_SWAP0);
  }
  // A null base with stride 0 marks an unset array, so the first real address differs and is sent.
  for (uint32_t i = 0; i < 256; ++i) s.apv_ArrayBase[i] = nullptr, s.auc_ArrayStride[i] = 0, s.aul_ArrayBytes[i] = 0;
  SetVtxFormats();
  s.ul_CurrentMtx = GX_PNMTX0;
  GXSetCurrentMtx(GX_PNMTX0);
}

// Sends without comparing, so it also works when the hardware no longer matches the record. It
// covers render state only: viewport, array bases and current matrix are not sent.
void GX_GXApplyHwStates(const GXI_HW_States* r) {
  GXSetZMode(r->uc_ZCompare, static_cast<GXCompare>(r->ul_ZFunc), r->uc_ZUpdate);
  for (uint32_t a = 0; a < 20; ++a) GXSetVtxDesc(static_cast<GXAttr>(a), static_cast<GXAttrType>(r->aul_VtxDesc[a]));
  GXSetAlphaCompare(static_cast<GXCompare>(r->ul_AlphaFunc0), r->uc_AlphaRef0, static_cast<GXAlphaOp>(r->ul_AlphaOp),
                    static_cast<GXCompare>(r->ul_AlphaFunc1), r->uc_AlphaRef1);
  GXSetZCompLoc(r->uc_ZCompBeforeTex);
  GXSetBlendMode(static_cast<GXBlendMode>(r->ul_BlendType), static_cast<GXBlendFactor>(r->ul_BlendSrc),
                 static_cast<GXBlendFactor>(r->ul_BlendDst), static_cast<GXLogicOp>(r->ul_LogicOp));
  GXSetNumChans(r->uc_NumChans);
  GXSetNumTexGens(r->uc_NumTexGens);
  GXSetNumTevStages(r->uc_NumTevStages);
  // The record has one slot for the TEV order, so just the stage set last is sent. The same holds
  // for the channel control, the TEV operation and the two channel colours.
  GXSetTevOrder(static_cast<GXTevStageID>(r->ul_TevOrderStage), static_cast<GXTexCoordID>(r->ul_TevOrderCoord),
                r->ul_TevOrderMap, static_cast<GXChannelID>(r->ul_TevOrderChan));
  GXSetChanCtrl(static_cast<GXChannelID>(r->ul_ChanCtrlChan), r->uc_ChanCtrlEnable,
                static_cast<GXColorSrc>(r->ul_ChanAmbSrc), static_cast<GXColorSrc>(r->ul_ChanMatSrc),
                r->ul_ChanLightMask, static_cast<GXDiffuseFn>(r->ul_ChanDiffFn),
                static_cast<GXAttnFn>(r->ul_ChanAttnFn));
  // The constant alpha comes from the record, but forced alpha, biases and doubling are taken from
  // the globals as they stand at this moment.
  SendTevOp(r->ul_TevOpStage, r->ul_TevOpMode, r->ul_ConstAlphaFlag, r->uc_ConstAlpha);
  GXSetChanMatColor(static_cast<GXChannelID>(r->ul_MatColorChan),
                    GXColor{r->auc_MatColor[0], r->auc_MatColor[1], r->auc_MatColor[2], r->auc_MatColor[3]});
  GXSetChanAmbColor(static_cast<GXChannelID>(r->ul_AmbColorChan),
                    GXColor{r->auc_AmbColor[0], r->auc_AmbColor[1], r->auc_AmbColor[2], r->auc_AmbColor[3]});
  GXSetCullMode(static_cast<GXCullMode>(r->ul_CullMode));
  GXSetColorUpdate(r->uc_ColorUpdate);
  GXSetAlphaUpdate(r->uc_AlphaUpdate);
  for (uint32_t i = 0; i < 16; ++i)
    GXSetTevSwapMode(static_cast<GXTevStageID>(i), static_cast<GXTevSwapSel>(r->aul_SwapRas[i]),
                     static_cast<GXTevSwapSel>(r->aul_SwapTex[i]));
}

// The saved record becomes the live one first, so that later setters compare against what was
// sent. Passing the live record itself skips the copy and just sends it again.
void GX_GXRestoreHwStates(const GXI_HW_States* states) {
  if (states != &g_GXI_HW_States) g_GXI_HW_States = *states;
  GX_GXApplyHwStates(&g_GXI_HW_States);
}

// The keep markers are replaced by the cached values before the comparison, so they never reach
// the record or GX. With 1, GX_LEQUAL, 1 cached, a call with keep, GX_ALWAYS, 0 sends 1,
// GX_ALWAYS, 0.
void GX_GXSetZMode(uint8_t compare, uint32_t func, uint8_t update) {
  GXI_HW_States& s = S();
  const uint8_t c = compare == GXI_ZMode_KeepFlag ? s.uc_ZCompare : compare;
  const uint32_t f = func == GXI_ZMode_KeepFunc ? s.ul_ZFunc : func;
  const uint8_t u = update == GXI_ZMode_KeepFlag ? s.uc_ZUpdate : update;
  if (c == s.uc_ZCompare && f == s.ul_ZFunc && u == s.uc_ZUpdate) return;
  s.uc_ZCompare = c, s.ul_ZFunc = f, s.uc_ZUpdate = u;
  GXSetZMode(c, static_cast<GXCompare>(f), u);
}

void GX_GXSetVtxDesc(uint32_t attr, uint32_t type) {
  // Numbers above 255 are dropped before they can index the table.
  if (attr > 255 || S().aul_VtxDesc[attr] == type) return;
  S().aul_VtxDesc[attr] = type;
  GXSetVtxDesc(static_cast<GXAttr>(attr), static_cast<GXAttrType>(type));
}

// One GX call sets both comparisons and their operator, so a change in any of the five values
// sends them all.
void GX_GXSetAlphaCompare(uint32_t func0, uint8_t ref0, uint32_t op, uint32_t func1, uint8_t ref1) {
  GXI_HW_States& s = S();
  if (s.ul_AlphaFunc0 == func0 && s.uc_AlphaRef0 == ref0 && s.ul_AlphaOp == op && s.ul_AlphaFunc1 == func1 &&
      s.uc_AlphaRef1 == ref1)
    return;
  s.ul_AlphaFunc0 = func0, s.uc_AlphaRef0 = ref0, s.ul_AlphaOp = op, s.ul_AlphaFunc1 = func1, s.uc_AlphaRef1 = ref1;
  GXSetAlphaCompare(static_cast<GXCompare>(func0), ref0, static_cast<GXAlphaOp>(op), static_cast<GXCompare>(func1),
                    ref1);
}

void GX_GXSetZCompLoc(uint8_t beforeTex) {
  if (S().uc_ZCompBeforeTex == beforeTex) return;
  S().uc_ZCompBeforeTex = beforeTex;
  GXSetZCompLoc(beforeTex);
}

void GX_GXSetBlendMode(uint32_t type, uint32_t src, uint32_t dst, uint32_t op) {
  GXI_HW_States& s = S();
  if (s.ul_BlendType == type && s.ul_BlendSrc == src && s.ul_BlendDst == dst && s.ul_LogicOp == op) return;
  s.ul_BlendType = type, s.ul_BlendSrc = src, s.ul_BlendDst = dst, s.ul_LogicOp = op;
  GXSetBlendMode(static_cast<GXBlendMode>(type), static_cast<GXBlendFactor>(src), static_cast<GXBlendFactor>(dst),
                 static_cast<GXLogicOp>(op));
}

void GX_GXSetNumChans(uint8_t count) {
  if (S().uc_NumChans == count) return;
  S().uc_NumChans = count;
  GXSetNumChans(count);
}

void GX_GXSetNumTexGens(uint8_t count) {
  if (S().uc_NumTexGens == count) return;
  S().uc_NumTexGens = count;
  GXSetNumTexGens(count);
}

void GX_GXSetNumTevStages(uint8_t count) {
  if (S().uc_NumTevStages == count) return;
  S().uc_NumTevStages = count;
  GXSetNumTevStages(count);
}

// There is one slot for all stages, not one per stage. Setting stage 0, then 1, then 0 again with
// unchanged values sends three times; the stage is part of the comparison, so a different stage is
// never skipped by mistake.
void GX_GXSetTevOrder(uint32_t stage, uint32_t coord, uint32_t map, uint32_t chan) {
  GXI_HW_States& s = S();
  if (s.ul_TevOrderStage == stage && s.ul_TevOrderCoord == coord && s.ul_TevOrderMap == map &&
      s.ul_TevOrderChan == chan)
    return;
  s.ul_TevOrderStage = stage, s.ul_TevOrderCoord = coord, s.ul_TevOrderMap = map, s.ul_TevOrderChan = chan;
  GXSetTevOrder(static_cast<GXTevStageID>(stage), static_cast<GXTexCoordID>(coord), map,
                static_cast<GXChannelID>(chan));
}

// Like the TEV order, this remembers just the channel set last, so alternating between channels
// sends each time.
void GX_GXSetChanCtrl(uint32_t chan, uint8_t enable, uint32_t ambSrc, uint32_t matSrc, uint32_t lightMask,
                      uint32_t diffFn, uint32_t attnFn) {
  GXI_HW_States& s = S();
  if (s.ul_ChanCtrlChan == chan && s.uc_ChanCtrlEnable == enable && s.ul_ChanAmbSrc == ambSrc &&
      s.ul_ChanMatSrc == matSrc && s.ul_ChanLightMask == lightMask && s.ul_ChanDiffFn == diffFn &&
      s.ul_ChanAttnFn == attnFn)
    return;
  s.ul_ChanCtrlChan = chan, s.uc_ChanCtrlEnable = enable, s.ul_ChanAmbSrc = ambSrc, s.ul_ChanMatSrc = matSrc,
  s.ul_ChanLightMask = lightMask, s.ul_ChanDiffFn = diffFn, s.ul_ChanAttnFn = attnFn;
  GXSetChanCtrl(static_cast<GXChannelID>(chan), enable, static_cast<GXColorSrc>(ambSrc),
                static_cast<GXColorSrc>(matSrc), lightMask, static_cast<GXDiffuseFn>(diffFn),
                static_cast<GXAttnFn>(attnFn));
}

void GX_GXSetChanMatColor(uint32_t chan, GXColor c) {
  GXI_HW_States& s = S();
  // Spelled out as r, g, b, a bytes to match the record's layout for the comparison and the copy.
  const uint8_t v[4] = {c.r, c.g, c.b, c.a};
  if (s.ul_MatColorChan == chan && std::memcmp(s.auc_MatColor, v, 4) == 0) return;
  s.ul_MatColorChan = chan;
  std::memcpy(s.auc_MatColor, v, 4);
  GXSetChanMatColor(static_cast<GXChannelID>(chan), c);
}

void GX_GXSetChanAmbColor(uint32_t chan, GXColor c) {
  GXI_HW_States& s = S();
  const uint8_t v[4] = {c.r, c.g, c.b, c.a};
  if (s.ul_AmbColorChan == chan && std::memcmp(s.auc_AmbColor, v, 4) == 0) return;
  s.ul_AmbColorChan = chan;
  std::memcpy(s.auc_AmbColor, v, 4);
  GXSetChanAmbColor(static_cast<GXChannelID>(chan), c);
}

void GX_GXSetCullMode(uint32_t mode) {
  if (S().ul_CullMode == mode) return;
  S().ul_CullMode = mode;
  GXSetCullMode(static_cast<GXCullMode>(mode));
}

void GX_GXSetColorUpdate(uint8_t enable) {
  if (S().uc_ColorUpdate == enable) return;
  S().uc_ColorUpdate = enable;
  GXSetColorUpdate(enable);
}

void GX_GXSetAlphaUpdate(uint8_t enable) {
  if (S().uc_AlphaUpdate == enable) return;
  S().uc_AlphaUpdate = enable;
  GXSetAlphaUpdate(enable);
}

// Each stage has its own slot here, so switching between stages costs no repeated calls. Stages
// from 16 on are ignored.
void GX_GXSetTevSwapMode(uint32_t stage, uint32_t rasSel, uint32_t texSel) {
  if (stage >= 16 || (S().aul_SwapRas[stage] == rasSel && S().aul_SwapTex[stage] == texSel)) return;
  S().aul_SwapRas[stage] = rasSel, S().aul_SwapTex[stage] = texSel;
  GXSetTevSwapMode(static_cast<GXTevStageID>(stage), static_cast<GXTevSwapSel>(rasSel),
                   static_cast<GXTevSwapSel>(texSel));
}

// A recorded size of 0 stands for an array without a bound, so going from a bounded to an
// unbounded array at the same address is still sent. Only address and stride are compared: new
// vertex data at the same address counts as unchanged.
void GX_GXSetArray(uint32_t attr, const void* base, uint8_t stride) {
  if (attr > 255 || (S().apv_ArrayBase[attr] == base && S().auc_ArrayStride[attr] == stride &&
                     S().aul_ArrayBytes[attr] == 0))
    return;
  S().apv_ArrayBase[attr] = base, S().auc_ArrayStride[attr] = stride, S().aul_ArrayBytes[attr] = 0;
  GXSetArray(static_cast<GXAttr>(attr), base, stride);
}

// Shares its slots with GX_GXSetArray, so whichever of the two was called last for an attribute
// decides what the next call is compared with. A change of size alone is enough to send.
void GX_GXSetArrayBounded(uint32_t attr, const void* base, uint8_t stride, uint32_t bytes) {
  if (attr > 255 || (S().apv_ArrayBase[attr] == base && S().auc_ArrayStride[attr] == stride &&
                     S().aul_ArrayBytes[attr] == bytes))
    return;
  S().apv_ArrayBase[attr] = base, S().auc_ArrayStride[attr] = stride, S().aul_ArrayBytes[attr] = bytes;
  GXSetArrayBounded(static_cast<GXAttr>(attr), base, stride, bytes);
}

void GX_GXSetCurrentMtx(uint32_t id) {
  if (S().ul_CurrentMtx == id) return;
  S().ul_CurrentMtx = id;
  GXSetCurrentMtx(id);
}

void GX_GXSetViewport(float x, float y, float w, float h, float nearZ, float farZ) {
  float* v = S().af_Viewport;
  // The all-ones fill is a NaN, so the first call always differs.
  if (v[0] == x && v[1] == y && v[2] == w && v[3] == h && v[4] == nearZ && v[5] == farZ) return;
  // All six values are stored before the call, and the comparison above is exact, so even a tiny
  // difference is sent.
  v[0] = x, v[1] = y, v[2] = w, v[3] = h, v[4] = nearZ, v[5] = farZ;
  GXSetViewport(x, y, w, h, nearZ, farZ);
}

// A changed constant alpha is noticed without the dirty flag: the same stage and mode with alpha
// going from 128 to 64 is sent again and loads 64 into the K register. The record holds one stage,
// so alternating stages send each time.
void GX_GXSetTevOp(uint32_t stage, uint32_t mode) {
  GXI_HW_States& s = S();
  if (g_bTevDirty == 0 && s.ul_TevOpStage == stage && s.ul_TevOpMode == mode &&
      s.ul_ConstAlphaFlag == GXI_gul_ConstantAlphaFlag && s.uc_ConstAlpha == GXI_guc_ConstantAlpha)
    return;
  // Cleared only on the path that sends, so a pending change is not lost; the one send covers the
  // stage given here, not the others.
  g_bTevDirty = 0;
  s.ul_TevOpStage = stage, s.ul_TevOpMode = mode;
  s.ul_ConstAlphaFlag = GXI_gul_ConstantAlphaFlag, s.uc_ConstAlpha = GXI_guc_ConstantAlpha;
  SendTevOp(stage, mode, GXI_gul_ConstantAlphaFlag, GXI_guc_ConstantAlpha);
}

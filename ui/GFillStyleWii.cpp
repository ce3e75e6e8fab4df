// Fill styles of the GX renderer: how a solid colour, a bitmap, a Gouraud fill or glyph bitmaps become GX
// colour channels, texture coordinate generation and TEV stages. TEV register 0 holds the colour
// transform's added terms, register 1 its multipliers × 255; every stage adds with scale 1 into the
// previous-result register.
#include "platform/gx/mtx.h"
#include "ui/GRendererWii.h"

namespace {

using Style = GRendererWiiImpl::GFxFillStyle;

// GX numbers its stages with an enumeration; this lets the code count them as plain integers.
GXTevStageID St(uint32_t n) { return static_cast<GXTevStageID>(n); }

// With clamp on, a stage's result is held to 0..255; without it, the signed range of the register
// is kept for the next stage.
void Ops(uint32_t stage, GXBool clamp) {
  GXSetTevColorOp(St(stage), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, clamp, GX_TEVPREV);
  GXSetTevAlphaOp(St(stage), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, clamp, GX_TEVPREV);
}

// Stage colour = d + (1 - c) a + c b, in each part.
void Stage(uint32_t stage, GXTexCoordID coord, uint32_t map, GXChannelID chan, GXTevColorArg a, GXTevColorArg b,
           GXTevColorArg c, GXTevColorArg d, GXTevAlphaArg aa, GXTevAlphaArg ab, GXTevAlphaArg ac, GXTevAlphaArg ad,
           GXBool clamp) {
  GXSetTevOrder(St(stage), coord, map, chan);
  GXSetTevColorIn(St(stage), a, b, c, d);
  GXSetTevAlphaIn(St(stage), aa, ab, ac, ad);
  Ops(stage, clamp);
}

// The cast is unchecked: a texture used in a fill must really be a GTextureWiiImpl.
GTextureWiiImpl* Wii(const GTexture* t) { return static_cast<GTextureWiiImpl*>(const_cast<GTexture*>(t)); }

bool AlphaOnly(const GRenderer::FillTexture& f) { return f.pTexture != nullptr && Wii(f.pTexture)->IsAlphaOnly(); }

// The texture's colour input: one for a texture that holds alpha only.
GXTevColorArg TexColour(const GRenderer::FillTexture& f) { return AlphaOnly(f) ? GX_CC_ONE : GX_CC_TEXC; }

// Requires a texture. The wrap mode is set on a local copy of the texture object, so two fills can
// use one texture with different wrapping.
void Bind(const GRenderer::FillTexture& f, GXTexMapID map, bool forceClamp) {
  GXTexObj obj = *Wii(f.pTexture)->GetTexObj();
  const GXTexWrapMode wrap = forceClamp || f.WrapMode == GRenderer::Wrap_Clamp ? GX_CLAMP : GX_REPEAT;
  GXInitTexObjWrapMode(&obj, wrap, wrap);
  GXLoadTexObj(&obj, map);
}

// Lighting is off and the material colour comes from the vertex, so the channel carries the vertex
// colour through unchanged. The second channel is set up for fills whose vertices have two
// colours.
void VertexChannels(bool both) {
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  if (both)
    GXSetChanCtrl(GX_COLOR1A1, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

uint8_t Byte(float v) {
  // Written as a negated test so that NaN gives 0 as well. In range the fraction is cut off: 127.5
  // becomes 127.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}
int16_t S10(float v) {
  // A TEV register holds signed 10-bit parts plus sign, -1024 to 1023. Values outside are held at
  // the limits, and NaN gives -1024.
  if (!(v > -1024.0f)) return -1024;
  if (v > 1023.0f) return 1023;
  return static_cast<int16_t>(v);
}

}  // namespace

void Style::SetBitmap(const GRenderer::FillTexture* fill, const GRenderer::Cxform& cx) {
  ul_Mode = eBitmap;
  // A null fill clears just the texture pointer, which Apply tests before it reads any other part
  // of the entry.
  if (fill != nullptr) ast_Texture[0] = *fill;
  else ast_Texture[0].pTexture = nullptr;
  st_Color = GColor(255, 255, 255, 255);
  SetCxform(cx);
}

void Style::SetCxform(const GRenderer::Cxform& cx) {
  for (int i = 0; i < 4; ++i) {
    af_Cxform[i][0] = cx.M_[i][0];
    af_Cxform[i][1] = cx.M_[i][1];
  }
  // A negative alpha multiplier is raised to 0; the colour multipliers are stored as given and
  // limited when they are loaded.
  if (af_Cxform[3][0] < 0.0f) af_Cxform[3][0] = 0.0f;
}

// Compares exactly: a transform that is merely close to identity costs one more stage but still
// draws correctly.
bool Style::IsIdentityCxform() const {
  for (int i = 0; i < 4; ++i)
    if (af_Cxform[i][0] != 1.0f || af_Cxform[i][1] != 0.0f) return false;
  return true;
}

// Computes input × multiplier + added term in a single stage. With a multiplier of 0.5 and an
// added term of -20, register 1 gets 127, and an input of 200 ends near 80. Multipliers above 1
// are held at 255. The caller must set the stage's order itself, since the input may be a texture
// or a vertex colour.
void Style::ApplyCxform(uint32_t stage, GXTevColorArg c, GXTevAlphaArg a) const {
  GXSetTevColorS10(GX_TEVREG0, GXColorS10{S10(af_Cxform[0][1]), S10(af_Cxform[1][1]), S10(af_Cxform[2][1]),
                                          S10(af_Cxform[3][1])});
  GXSetTevColor(GX_TEVREG1, GXColor{Byte(af_Cxform[0][0] * 255.0f), Byte(af_Cxform[1][0] * 255.0f),
                                    Byte(af_Cxform[2][0] * 255.0f), Byte(af_Cxform[3][0] * 255.0f)});
  GXSetTevColorIn(St(stage), GX_CC_ZERO, c, GX_CC_C1, GX_CC_C0);
  GXSetTevAlphaIn(St(stage), GX_CA_ZERO, a, GX_CA_A1, GX_CA_A0);
  // Clamped, because the added terms can push the sum below 0 or above 255.
  Ops(stage, GX_TRUE);
}

// Transforms the result of the stage before it, so it cannot be stage 0. Returns the next free
// stage: the same number when the transform is identity, which saves a stage.
uint32_t Style::ApplyCxform_xPREV(uint32_t stage) const {
  if (IsIdentityCxform()) return stage;
  GXSetTevOrder(St(stage), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  ApplyCxform(stage, GX_CC_CPREV, GX_CA_APREV);
  return stage + 1;
}

// Multiplies the alpha so far by the alpha of the second vertex colour and leaves the colour
// alone. It needs two active colour channels, so callers set chans to 2.
uint32_t Style::SetTevStage_FactorA(uint32_t stage, GRendererWiiImpl*) {
  Stage(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR1A1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV,
        GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO, GX_TRUE);
  return stage + 1;
}

// Derives texture coordinates from the vertex position: the matrix gives texels, and the division
// by the size turns them into the 0..1 range GX expects. With an identity matrix and a texture 128
// wide, x = 64 gives 0.5.
void GRendererWiiImpl::SetTexgenState(const GTexture* texture, const GMatrix2D& m, uint32_t coord, uint32_t slot) {
  const GTextureWiiImpl* t = Wii(texture);
  // A size of 0 counts as 1, so the division below stays defined.
  const float w = t->GetWidth() > 0 ? static_cast<float>(t->GetWidth()) : 1.0f;
  const float h = t->GetHeight() > 0 ? static_cast<float>(t->GetHeight()) : 1.0f;
  // The translation goes in the fourth column and the third, for z, stays 0. The last row fills
  // the Mtx type; a 2x4 load reads just the first two.
  Mtx mtx = {{m.M_[0][0] / w, m.M_[0][1] / w, 0.0f, m.M_[0][2] / w},
             {m.M_[1][0] / h, m.M_[1][1] / h, 0.0f, m.M_[1][2] / h},
             {0.0f, 0.0f, 1.0f, 0.0f}};
  // Each texture matrix takes three rows of matrix memory, so slot 1 begins three after slot 0.
  const uint32_t id = GX_TEXMTX0 + 3 * slot;
  GXLoadTexMtxImm(mtx, id, GX_MTX2x4);
  GXSetTexCoordGen2(static_cast<GXTexCoordID>(coord), GX_TG_MTX2x4, GX_TG_POS, id, GX_FALSE, GX_PTIDENTITY);
}

// Builds the TEV chain for the current mode and returns the number of stages. The cases count
// stages, texture coordinates and colour channels as they go, and the totals are given to GX at
// the end; a case that adds a stage must therefore raise the matching count.
uint32_t Style::Apply(GRendererWiiImpl* r, const GMatrix2D&) {
  // While a mask is submitted, its shape matters and not its look: every pixel gets the constant
  // in register 0, whatever the fill mode, and the textures are not touched.
  if (r->IsSubmittingMask()) {
    GXSetNumChans(1);
    GXSetNumTexGens(0);
    GXSetTevColorS10(GX_TEVREG0, GXColorS10{0, 0, 0, 10});
    Stage(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0, GX_CA_ZERO,
          GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0, GX_TRUE);
    GXSetNumTevStages(1);
    return 1;
  }
  uint32_t stage = 0, coords = 0, chans = 1;
  const FillTexture& t0 = ast_Texture[0];
  // The second texture falls back to the first, so a two-texture blend with one texture mixes it
  // with itself.
  const FillTexture& t1 = ast_Texture[1].pTexture != nullptr ? ast_Texture[1] : ast_Texture[0];
  const bool tex = t0.pTexture != nullptr;
  switch (ul_Mode) {
    // The colour goes through unchanged: this mode does not apply af_Cxform.
    case eColor:
      GRendererWiiImpl::ApplyColor(st_Color);
      Stage(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC,
            GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA, GX_FALSE);
      stage = 1;
      break;
    case eBitmap:
      if (!tex) break;
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
      // Texture lookup and colour transform share one stage. For an alpha-only texture the colour
      // input is one, so the colour comes from the transform and the texel supplies just the
      // alpha.
      ApplyCxform(0, TexColour(t0), GX_CA_TEXA);
      Bind(t0, GX_TEXMAP0, false);
      GRendererWiiImpl::SetTexgenState(t0.pTexture, t0.TextureMatrix, 0, 0);
      stage = 1;
      coords = 1;
      break;
    case eGlyph:
      VertexChannels(false);
      if (!tex) break;
      // Stage 0 transforms the vertex colour, and stage 1 scales its alpha by the glyph's
      // coverage. A transformed alpha of 200 and a texel of 128 give about 100.
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      ApplyCxform(0, GX_CC_RASC, GX_CA_RASA);
      Stage(1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GX_CA_ZERO,
            GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO, GX_TRUE);
      // Clamping is forced so that filtering at a glyph's edge does not pull in texels from the
      // opposite side.
      Bind(t0, GX_TEXMAP0, true);
      // Glyph vertices carry their own coordinates, so these are used as they are instead of being
      // derived from the position.
      GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
      stage = 2;
      coords = 1;
      break;
    case eGouraud:
      VertexChannels(true);
      if (!tex) {
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        ApplyCxform(0, GX_CC_RASC, GX_CA_RASA);
        stage = 1;
        // The other vertex formats bring a second colour whose alpha scales the result; XY16iC32
        // has one colour, so that stage is left out.
        if (r->GetVertexFormat() != GRenderer::Vertex_XY16iC32) {
          chans = 2;
          stage = SetTevStage_FactorA(stage, r);
        }
      } else if (ul_GouraudType == 1) {
        Bind(t0, GX_TEXMAP0, false);
        GRendererWiiImpl::SetTexgenState(t0.pTexture, t0.TextureMatrix, 0, 0);
        coords = 1;
        // With an identity transform, texture × vertex alpha fits into one stage. Otherwise
        // register 1 takes the multiplier input, so the vertex alpha needs a second stage.
        if (IsIdentityCxform()) {
          Stage(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, TexColour(t0), GX_CA_ZERO,
                GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO, GX_TRUE);
          stage = 1;
        } else {
          GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
          ApplyCxform(0, TexColour(t0), GX_CA_TEXA);
          Stage(1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV,
                GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO, GX_TRUE);
          stage = 2;
        }
      } else if (ul_GouraudType == 2) {
        chans = 2;
        Bind(t0, GX_TEXMAP0, false);
        GRendererWiiImpl::SetTexgenState(t0.pTexture, t0.TextureMatrix, 0, 0);
        coords = 1;
        // Stage 0 puts the first vertex colour in the previous-result register; stage 1 then fades
        // from it to the texture, weighted by the second vertex colour. A weight of 0 keeps the
        // colour and 255 gives the texture.
        Stage(0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC,
              GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA, GX_TRUE);
        Stage(1, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR1A1, GX_CC_CPREV, TexColour(t0), GX_CC_RASC, GX_CC_ZERO,
              GX_CA_APREV, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO, GX_TRUE);
        // Stage 1 reads the rasterised colour through swap table 1 and the texel through table 0,
        // so the weight depends on how table 1 is set up.
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP1, GX_TEV_SWAP0);
        // The transform applies to the mixed result, so it comes after both stages. With identity
        // it adds nothing and the alpha factor lands in stage 2, for a total of 3; otherwise the
        // total is 4.
        stage = ApplyCxform_xPREV(2);
        stage = SetTevStage_FactorA(stage, r);
      } else {
        chans = 2;
        Bind(t0, GX_TEXMAP0, false);
        Bind(t1, GX_TEXMAP1, false);
        GRendererWiiImpl::SetTexgenState(t0.pTexture, t0.TextureMatrix, 0, 0);
        GRendererWiiImpl::SetTexgenState(t1.pTexture, t1.TextureMatrix, 1, 1);
        coords = 2;
        // Stage 0 fetches the first texture, and stage 1 mixes it with the second: a weight of 0
        // shows the second texture, 255 the first.
        Stage(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, TexColour(t0), GX_CA_ZERO,
              GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_TRUE);
        Stage(1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR1A1, TexColour(t1), GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO,
              GX_CA_TEXA, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO, GX_TRUE);
        GXSetTevSwapMode(GX_TEVSTAGE1, GX_TEV_SWAP1, GX_TEV_SWAP0);
        stage = ApplyCxform_xPREV(2);
      }
      break;
    default:
      break;
  }
  if (ul_Mode != eNone) {
    const uint32_t blend = r->GetCurrentBlend();
    // Here the colour is multiplied by its own alpha, which itself passes unchanged: 200 at alpha
    // 128 becomes about 100. This has to be the last stage, because a later change of alpha would
    // no longer match the colour.
    if (blend == 3 || blend == 9 || r->IsAlphaComposite()) {
      Stage(stage, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0, GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO,
            GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GX_FALSE);
      ++stage;
    }
  }
  // The counts are set on each call, so nothing remains active from the fill before.
  GXSetNumChans(static_cast<uint8_t>(chans));
  GXSetNumTexGens(static_cast<uint8_t>(coords));
  GXSetNumTevStages(static_cast<uint8_t>(stage));
  return stage;
}

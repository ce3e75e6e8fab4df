/*
 * Draws Bink video frames on GX, with TEV converting the Y, Cr, Cb and optional alpha planes to
 * RGB. The planes are stored in linear row order while GX reads textures in tiles, so two small
 * offset tables, sampled by indirect stages, redirect each fetch to where the pixel really lies.
 * Create_Bink_textures places the planes and both tables in one block. Once a frame is decoded,
 * SyncBinkTextures must write it out of the CPU cache before Draw_Bink_Tex_InScene queues the
 * quad. Drawing leaves projection, depth, cull and vertex-format state changed; GXI_BinkRestoreHRS
 * then sets defaults and the caller's saved states.
 */
#include "graphics/gx/GXIbink.h"

#include <cstring>

#include "graphics/gx/GXInterface.h"
#include "platform/os/os.h"

namespace {

constexpr uint32_t kScratch = 2048;  // the offset table: at most 256 x 4 two-byte texels

// 128 is a multiple of the 32-byte alignment that GX texture data and cache-range calls need.
uint32_t Align128(uint32_t v) { return (v + 127) & ~127u; }

Mtx yswiz_texmtx, crcbswiz_texmtx, id_texmtx;

// The texture is as wide as the pitch, since the offset tables assume rows that follow each other
// without gaps. Filtering must stay GX_NEAR: neighbouring texels of linear data read as tiles are
// not neighbouring pixels.
void InitPlane(GXTexObj* t, void* data, uint32_t pitch, uint32_t height) {
  GXInitTexObj(t, data, static_cast<uint16_t>(pitch), static_cast<uint16_t>(height), GX_TF_I8, GX_CLAMP, GX_CLAMP,
               GX_FALSE);
  GXInitTexObjLOD(t, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
}

// The STU bias turns a stored byte of 128 into a zero offset, so the table can shift both ways.
// Wrapping is off, so the offset is added to the full regular coordinate.
void IndirectStage(GXTevStageID stage, GXIndTexStageID ind) {
  GXSetTevIndirect(stage, ind, GX_ITF_8, GX_ITB_STU, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE, GX_FALSE, GX_ITBA_OFF);
}

}  // namespace

// Width in texels of an offset table for a plane p pixels wide, one texel per 8 pixels. It is
// rounded to whole 4-texel tiles, then to a power of two because the table is sampled with
// GX_REPEAT: 640 gives 80, then 128. Below 8 pixels the result is 0.
uint32_t GXI_BinkOffsetWidth(uint32_t p) {
  uint32_t n = ((p / 8) + 3) & ~3u;
  if ((n & (n - 1)) != 0) {
    uint32_t pow = 1;
    while (pow < n) pow <<= 1;
    n = pow;
  }
  return n;
}

// Only frame 0 is examined, so every frame must allocate the same planes. A plane that is not
// allocated gets pitch 0 and so takes no room; cR's flag decides for both chroma planes. For
// 640x480 with 320x240 chroma and no alpha, a frame is 307200 + 0 + 2 x 76800 = 460800 bytes.
void calc_layout(const BINKFRAMEBUFFERS* b, GXI_tdst_BinkLayout* l) {
  const BINKFRAMEPLANESET& f = b->Frames[0];
  const uint32_t w = b->YABufferWidth, h = b->YABufferHeight, cw = b->cRcBBufferWidth, ch = b->cRcBBufferHeight;
  l->ul_YPitch = f.YPlane.Allocate != 0 ? w : 0;
  l->ul_APitch = f.APlane.Allocate != 0 ? w : 0;
  l->ul_CPitch = f.cRPlane.Allocate != 0 ? cw : 0;
  l->ul_YSize = Align128(l->ul_YPitch * h);
  l->ul_ASize = Align128(l->ul_APitch * h);
  l->ul_CSize = Align128(l->ul_CPitch * ch);
  l->ul_FrameSize = l->ul_YSize + l->ul_ASize + 2 * l->ul_CSize;
  l->ul_YOffsetWidth = GXI_BinkOffsetWidth(w);
  l->ul_COffsetWidth = GXI_BinkOffsetWidth(cw);
  l->ul_OffsetTotal = Align128(8 * l->ul_YOffsetWidth) + Align128(8 * l->ul_COffsetWidth);
}

// An I8 tile is 8x4 texels in 32 bytes, so each run of 8 linear pixels fills one row of a tile.
// Run k therefore lies in tile k / 4, row k % 4. Four pixel rows fill exactly one row of tiles,
// which is why four table rows are enough for any height.
void fill_offset_buffer(uint8_t* table, uint32_t p, uint32_t n) {
  uint32_t k = 0;
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t j = 0; j < p / 8 && j < n; ++j, ++k) {
      uint8_t* t = table + (static_cast<size_t>(i) * n + j) * 2;
      // With p = 640, run j = 0 of row i = 1 has k = 80: the bytes are 128 + 20 - 0 = 148 and 128
      // + 0 - 1 = 127, meaning 20 tiles right and one row up.
      t[0] = static_cast<uint8_t>(128 + k / 4 - j);
      t[1] = static_cast<uint8_t>(128 + k % 4 - i);
    }
}

// Reorders a linear table into the 4x4-texel tiles that GX expects, bpt bytes per texel.
void swizzle_offsets(uint8_t* out, const uint8_t* in, uint32_t width, uint32_t height, uint32_t bpt) {
  for (uint32_t y = 0; y < height; y += 4)
    for (uint32_t x = 0; x < width; x += 4)
      for (uint32_t r = y; r < y + 4 && r < height; ++r) {
        const uint32_t count = (x + 4 <= width ? 4 : width - x) * bpt;
        std::memcpy(out, in + (static_cast<size_t>(r) * width + x) * bpt, count);
        // Advances a full tile row even when fewer texels were copied, so a narrow last column
        // keeps its padding.
        out += 4 * bpt;
      }
}

// Builds one offset table at memory and returns the bytes it takes, a multiple of 128, so that the
// next table can follow directly. On 0 the texture and both sizes are left untouched.
uint32_t make_swizzler(void* memory, GXTexObj* texture, uint32_t* width, uint32_t* height, uint32_t p) {
  const uint32_t n = GXI_BinkOffsetWidth(p);
  if (n == 0 || n * 4 * 2 > kScratch) return 0;
  *width = n, *height = 4;
  uint8_t table[kScratch] = {};
  fill_offset_buffer(table, p, n);
  swizzle_offsets(static_cast<uint8_t*>(memory), table, n, 4, 2);
  // The GPU reads main memory, not the CPU cache, so the table has to be written out before it is
  // sampled.
  DCFlushRange(memory, 8 * n);
  GXInitTexObj(texture, memory, static_cast<uint16_t>(n), 4, GX_TF_IA8, GX_REPEAT, GX_REPEAT, GX_FALSE);
  GXInitTexObjLOD(texture, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return Align128(8 * n);
}

// Returns the size of the block, or 0 on failure. Width and size failures leave base_ptr as it
// was; a failed allocation frees the earlier block and clears it.
uint32_t Create_Bink_textures(BINKTEXTURESET* set) {
  if (set == nullptr) return 0;
  BINKFRAMEBUFFERS& b = set->bink_buffers;
  GXI_tdst_BinkLayout l;
  calc_layout(&b, &l);
  const uint32_t frames = b.TotalFrames < 0 ? 0u : (b.TotalFrames > BINKMAXFRAMEBUFFERS ? static_cast<uint32_t>(BINKMAXFRAMEBUFFERS) : static_cast<uint32_t>(b.TotalFrames));
  // The offset table holds 256 texels a row: planes up to 2047 pixels wide.
  if (l.ul_YOffsetWidth * 8 > kScratch || l.ul_COffsetWidth * 8 > kScratch) return 0;
  // Summed in 64 bits so that the frame product cannot wrap before the check. The extra 127 bytes
  // leave room to align the start, and the tables are counted once because all frames share them.
  const uint64_t total = static_cast<uint64_t>(l.ul_OffsetTotal) + static_cast<uint64_t>(l.ul_FrameSize) * frames + 127;
  if (total > 0xFFFFFFFFu) return 0;
  const uint32_t size = static_cast<uint32_t>(total);
  void* block = radmalloc(size);
  if (block == nullptr) {
    if (set->base_ptr != nullptr) radfree(set->base_ptr);
    set->base_ptr = nullptr;
    return 0;
  }
  std::memset(block, 0, size);
  // The unaligned pointer is kept, since radfree needs the address that radmalloc returned.
  set->base_ptr = block;
  uint8_t* frame = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) + 127) & ~static_cast<uintptr_t>(127));
  const uint32_t h = b.YABufferHeight, ch = b.cRcBBufferHeight;
  for (uint32_t i = 0; i < frames; ++i, frame += l.ul_FrameSize) {
    BINKFRAMEPLANESET& f = b.Frames[i];
    // Order within a frame is Y, alpha, cR, cB. The Y and alpha pitches are each either the full
    // width or 0, so OR-ing them yields the width when either plane exists.
    struct Plane {
      BINKFRAMEPLANE* plane;
      uint32_t offset, pitch, height;
      GXTexObj* texture;
    } planes[4] = {{&f.YPlane, 0, l.ul_YPitch | l.ul_APitch, h, &set->textures[i][0]},
                   {&f.cRPlane, l.ul_YSize + l.ul_ASize, l.ul_CPitch, ch, &set->textures[i][1]},
                   {&f.cBPlane, l.ul_YSize + l.ul_ASize + l.ul_CSize, l.ul_CPitch, ch, &set->textures[i][2]},
                   {&f.APlane, l.ul_YSize, l.ul_YPitch | l.ul_APitch, h, &set->textures[i][3]}};
    for (Plane& p : planes) {
      // A skipped plane keeps the Buffer it came with. Drawing takes a non-null alpha Buffer as a
      // sign of alpha, so it must already be null when alpha is not allocated.
      if (p.plane->Allocate == 0) continue;
      p.plane->Buffer = frame + p.offset;
      p.plane->BufferPitch = p.pitch;
      InitPlane(p.texture, p.plane->Buffer, p.pitch, p.height);
    }
  }
  set->framesize = l.ul_FrameSize;
  // The loop has left frame just past the last frame, where the two tables go.
  const uint32_t used = make_swizzler(frame, &set->YTexture, &set->YAdjWidth, &set->YAdjHeight, b.YABufferWidth);
  make_swizzler(frame + used, &set->cRcBTexture, &set->cRcBAdjWidth, &set->cRcBAdjHeight, b.cRcBBufferWidth);
  set->drawing[0] = set->drawing[1] = 0;
  set->totalsize = size;
  return size;
}

// Clearing base_ptr makes a second call harmless and turns syncing and drawing into no-ops. The
// planes point into this block, so decoding must have stopped.
void Free_Bink_textures(BINKTEXTURESET* set) {
  if (set == nullptr || set->base_ptr == nullptr) return;
  radfree(set->base_ptr);
  set->base_ptr = nullptr;
}

void SyncBinkTextures(BINKTEXTURESET* set) {
  if (set == nullptr || set->base_ptr == nullptr) return;
  const uint32_t cur = set->bink_buffers.FrameNum < BINKMAXFRAMEBUFFERS ? set->bink_buffers.FrameNum : 0;
  void* y = set->bink_buffers.Frames[cur].YPlane.Buffer;
  // Y sits at offset 0 of its frame, so framesize bytes from there cover the other planes too.
  if (y != nullptr) DCStoreRange(y, set->framesize);
}

namespace {

// Position (s16), colour and two texture coordinates, all direct.
void SetBinkVertexFormat() {
  GXClearVtxDesc();
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX1, GX_TEX_ST, GX_F32, 0);
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX1, GX_DIRECT);
}

// The frame's Y, Cr, Cb (and alpha) planes and the two swizzle textures.
void LoadBinkTextures(BINKTEXTURESET* set, uint32_t cur, bool hasAlpha) {
  // The map numbers are fixed by the indirect stages (1 and 2) and by the colour stages (0, 3, 4
  // and 5).
  GXLoadTexObj(&set->textures[cur][0], GX_TEXMAP0);
  GXLoadTexObj(&set->YTexture, GX_TEXMAP1);
  GXLoadTexObj(&set->cRcBTexture, GX_TEXMAP2);
  GXLoadTexObj(&set->textures[cur][1], GX_TEXMAP3);
  GXLoadTexObj(&set->textures[cur][2], GX_TEXMAP4);
  if (hasAlpha) GXLoadTexObj(&set->textures[cur][3], GX_TEXMAP5);
}

// One colour channel from the vertices, two indirect stages through the swizzle textures, and the blend.
void SetBinkIndirectStages(bool blended) {
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(4);
  GXSetNumTevStages(4);
  GXSetNumIndStages(2);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD1, GX_TEXMAP1);
  GXSetIndTexOrder(GX_INDTEXSTAGE1, GX_TEXCOORD2, GX_TEXMAP2);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE1, GX_ITS_1, GX_ITS_1);
  if (blended) {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  } else {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  }
  // The exponent 4 multiplies by 16: S offsets count 0.5 x 16 = 8 texels, one tile width, and T
  // offsets 0.0625 x 16 = 1 row. The zero third column discards U.
  const float indMtx[2][3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.0625f, 0.0f}};
  GXSetIndTexMtx(GX_ITM_0, indMtx, 4);
}

// The YCbCr-to-RGB conversion in four TEV stages: Cb, Cr, Y, then the swap into red, green and blue
// and the alpha.
void SetBinkColourStages(bool hasAlpha) {
  GXSetTevKColor(GX_KCOLOR0, GXColor{0, 0, 255, 50});
  GXSetTevKColor(GX_KCOLOR1, GXColor{204, 0, 0, 104});
  GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 255, 128});
  GXSetTevKColor(GX_KCOLOR3, GXColor{149, 0, 149, 149});
  GXSetTevColorS10(GX_TEVREG0, GXColorS10{-111, 0, -137, 68});
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);

  struct Stage {
    GXTexCoordID coord;
    uint32_t map;
    GXIndTexStageID ind;
    GXTevKColorSel kc;
    GXTevKAlphaSel ka;
  };
  const Stage stages[3] = {{GX_TEXCOORD0, GX_TEXMAP4, GX_INDTEXSTAGE1, GX_TEV_KCSEL_K0, GX_TEV_KASEL_K0_A},
                           {GX_TEXCOORD0, GX_TEXMAP3, GX_INDTEXSTAGE1, GX_TEV_KCSEL_K1, GX_TEV_KASEL_K1_A},
                           {GX_TEXCOORD3, GX_TEXMAP0, GX_INDTEXSTAGE0, GX_TEV_KCSEL_K3, GX_TEV_KASEL_K3_A}};
  for (uint32_t i = 0; i < 3; ++i) {
    const GXTevStageID s = static_cast<GXTevStageID>(i);
    GXSetTevOrder(s, stages[i].coord, stages[i].map, GX_COLOR_NULL);
    GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
    IndirectStage(s, stages[i].ind);
    GXSetTevKColorSel(s, stages[i].kc);
    GXSetTevKAlphaSel(s, stages[i].ka);
  }
  // Cb: C = R0 + Cb K0, A = R0.a - Cb K0.a.
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_C0);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_A0);
  // Clamping stays off until luma is added, because the partial sums go negative and would lose
  // their bias.
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  // Cr: C += Cr K1, A -= Cr K1.a.
  GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
  GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, GX_TEVPREV);
  // Y: both lanes 2 (previous + Y K3), clamped.
  GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
  GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_APREV);
  GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
  // Red and blue from C, green from the alpha lane; alpha from A (or the konstant) x the vertex alpha.
  GXSetTevSwapMode(GX_TEVSTAGE3, GX_TEV_SWAP0, GX_TEV_SWAP0);
  GXSetTevKColorSel(GX_TEVSTAGE3, GX_TEV_KCSEL_K2);
  // K2 acts as a selector: 255 in red and blue picks the colour lane, 0 in green picks the alpha
  // lane.
  GXSetTevColorIn(GX_TEVSTAGE3, GX_CC_APREV, GX_CC_CPREV, GX_CC_KONST, GX_CC_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  if (hasAlpha) {
    GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD3, GX_TEXMAP5, GX_COLOR0A0);
    IndirectStage(GX_TEVSTAGE3, GX_INDTEXSTAGE0);
    GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  } else {
    GXSetTevOrder(GX_TEVSTAGE3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevDirect(GX_TEVSTAGE3);
    GXSetTevAlphaIn(GX_TEVSTAGE3, GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
  }
  GXSetTevAlphaOp(GX_TEVSTAGE3, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// Texture coordinates: identity for the planes, the swizzle scales for the indirect lookups.
void SetBinkTexCoords(const BINKTEXTURESET* set) {
  const BINKFRAMEBUFFERS& b = set->bink_buffers;
  PSMTXIdentity(id_texmtx);
  // For 640x480 the scales are 80 / 128 = 0.625, which spans only the filled texels, and 480 / 4 =
  // 120, which repeats the four table rows down the picture.
  PSMTXScale(yswiz_texmtx, set->YAdjWidth != 0 ? static_cast<float>(b.YABufferWidth / 8) / static_cast<float>(set->YAdjWidth) : 0.0f,
             static_cast<float>(b.YABufferHeight) / 4.0f, 1.0f);
  PSMTXScale(crcbswiz_texmtx,
             set->cRcBAdjWidth != 0 ? static_cast<float>(b.cRcBBufferWidth / 8) / static_cast<float>(set->cRcBAdjWidth) : 0.0f,
             static_cast<float>(b.cRcBBufferHeight) / 4.0f, 1.0f);
  GXLoadTexMtxImm(id_texmtx, GX_TEXMTX0, GX_MTX2x4);
  GXLoadTexMtxImm(yswiz_texmtx, GX_TEXMTX1, GX_MTX2x4);
  GXLoadTexMtxImm(crcbswiz_texmtx, GX_TEXMTX2, GX_MTX2x4);
  GXLoadTexMtxImm(id_texmtx, GX_TEXMTX3, GX_MTX2x4);
  // Chroma and luma use separate coordinates although both are identity, because GX scales a
  // coordinate by the size of the texture it is paired with.
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX1);
  GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX2);
  GXSetTexCoordGen(GX_TEXCOORD3, GX_TG_MTX2x4, GX_TG_TEX1, GX_TEXMTX3);
}

void DrawBinkQuad(float x0, float y0, float z0, float x1, float y1, float z1, uint8_t a) {
  // The casts drop fractions toward zero, so 10.9 lands on pixel 10. z0 belongs to the y0 edge and
  // z1 to the y1 edge.
  const int16_t ix0 = static_cast<int16_t>(x0), iy0 = static_cast<int16_t>(y0), iz0 = static_cast<int16_t>(z0);
  const int16_t ix1 = static_cast<int16_t>(x1), iy1 = static_cast<int16_t>(y1), iz1 = static_cast<int16_t>(z1);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition3s16(ix0, iy0, iz0), GXColor4u8(a, a, a, a), GXTexCoord2f32(0, 0), GXTexCoord2f32(0, 0);
  GXPosition3s16(ix1, iy0, iz0), GXColor4u8(a, a, a, a), GXTexCoord2f32(1, 0), GXTexCoord2f32(1, 0);
  GXPosition3s16(ix1, iy1, iz1), GXColor4u8(a, a, a, a), GXTexCoord2f32(1, 1), GXTexCoord2f32(1, 1);
  GXPosition3s16(ix0, iy1, iz1), GXColor4u8(a, a, a, a), GXTexCoord2f32(0, 1), GXTexCoord2f32(0, 1);
  GXEnd();
}

// Back to one direct stage without texture coordinates.
void ResetBinkStages() {
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetNumIndStages(0);
  for (uint32_t i = 0; i < 16; ++i) {
    const GXTevStageID s = static_cast<GXTevStageID>(i);
    GXSetTevKColorSel(s, GX_TEV_KCSEL_1_4);
    GXSetTevKAlphaSel(s, GX_TEV_KASEL_8_8);
    GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
    // Stages must be direct again, or later draws would still be shifted by the offset tables.
    GXSetTevDirect(s);
  }
  GXClearVtxDesc();
  GXSetDrawSync(0);
}

}  // namespace

void Draw_Bink_Tex_InScene(BINKTEXTURESET* set, float x0, float y0, float z0, float x1, float y1, float z1,
                           float alpha) {
  if (set == nullptr || set->base_ptr == nullptr) return;
  const BINKFRAMEBUFFERS& b = set->bink_buffers;
  const uint32_t cur = b.FrameNum < BINKMAXFRAMEBUFFERS ? b.FrameNum : 0;
  GX_GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  // The quad's winding would be culled by the 3D pass's front culling: the video draws both faces.
  GX_GXSetCullMode(GX_CULL_NONE);
  Mtx44 ortho;
  // Top 0 and bottom at the frame height give pixel coordinates with y downwards. With the
  // identity matrix, visible z runs from 0 to -1000.
  C_MTXOrtho(ortho, 0.0f, FRAME_BUFFER_HEIGHT, 0.0f, FRAME_BUFFER_WIDTH, 0.0f, 1000.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXLoadPosMtxImm(gs_st_Globals.st_Identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  // Values near the ends snap, so 0.99 becomes 255 and can take the unblended path; 0.5 becomes
  // 128.
  const uint8_t a = alpha >= 0.99f ? 255 : (alpha <= 0.01f ? 0 : static_cast<uint8_t>(255.0f * alpha + 0.5f));
  const bool hasAlpha = b.Frames[0].APlane.Buffer != nullptr;
  set->drawing[cur] = 1;
  // The token is queued ahead of the quad, 0x4445 for frame 1, and ResetBinkStages queues 0 after
  // it, so the token shows when the GPU is past this frame.
  GXSetDrawSync(static_cast<uint16_t>(0x4444 + cur));

  SetBinkVertexFormat();
  LoadBinkTextures(set, cur, hasAlpha);
  SetBinkIndirectStages(hasAlpha || a != 255);
  SetBinkColourStages(hasAlpha);
  SetBinkTexCoords(set);
  DrawBinkQuad(x0, y0, z0, x1, y1, z1, a);
  ResetBinkStages();
}

void GXI_BinkRestoreHRS(GXI_HW_States* saved) {
  for (uint32_t i = 0; i < 16; ++i) {
    const GXTevStageID s = static_cast<GXTevStageID>(i);
    GXSetTevDirect(s);
    GXSetTevKColorSel(s, GX_TEV_KCSEL_K0);
    GXSetTevKAlphaSel(s, GX_TEV_KASEL_K0_A);
    GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP0);
    GXSetTevOrder(s, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  }
  GXSetNumChans(0);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetNumIndStages(0);
  GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
  GXClearVtxDesc();
  // The video quad set positions to GX_S16 in this same format, so float vertices would be misread
  // without this.
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // Applied last so that the saved states override the defaults above; with null the defaults
  // stand.
  if (saved != nullptr) GX_GXRestoreHwStates(saved);
}

// The console's graphics library (GX), as the engine calls it. On the host every call lands in one
// state record that answers every getter; primitives are transformed, lit and rasterised in software
// into an embedded frame buffer (EFB) of up to 640 x 528 pixels, copied out as the console does to
// YUYV external frame buffers and to textures. As on the console, the drawing and the copies run from a
// FIFO while the processor goes on, in parallel over screen tiles on the host; the caller waits only at
// a draw-done, a peek or poke, and the retrace that shows a frame buffer copied into.
//
// Byte order: the command stream (immediate primitives and display lists), texels and colour tables are
// the console's (big-endian 16- and 32-bit words); vertex arrays are read in host order, as the engine
// fills them (an RGBA8 colour array holds 32-bit words whose top byte is red).
//
// What the host leaves out, as nothing the engine draws depends on it: anti-aliasing and dithering, field
// rendering and its masks, z textures, fog range adjustment, the scissor box offset, anisotropic and
// trilinear filtering (a triangle takes the nearest mip level by its texel-to-pixel area), and the bump
// generations (they pass their source coordinates through).
//
// Host GX is one device: every call takes one lock, so the retrace callback, the disc-error thread and
// the main thread may all draw. Vertex data calls between GXBegin and GXEnd belong to the caller that
// began the primitive.
#pragma once

#include <cstdint>

#include "platform/gx/mtx.h"

typedef uint8_t GXBool;
constexpr GXBool GX_FALSE = 0;
constexpr GXBool GX_TRUE = 1;
constexpr GXBool GX_ENABLE = 1;
constexpr GXBool GX_DISABLE = 0;

struct GXColor {
  uint8_t r, g, b, a;
};
struct GXColorS10 {
  int16_t r, g, b, a;
};

// ---- Enumerations (the console's numeric values: the engine stores and compares them) -------------

enum GXTexFmt : uint32_t {
  GX_TF_I4 = 0x0,
  GX_TF_I8 = 0x1,
  GX_TF_IA4 = 0x2,
  GX_TF_IA8 = 0x3,
  GX_TF_RGB565 = 0x4,
  GX_TF_RGB5A3 = 0x5,
  GX_TF_RGBA8 = 0x6,
  GX_TF_CI4 = 0x8,
  GX_TF_CI8 = 0x9,
  GX_TF_CI14 = 0xA,
  GX_TF_CMPR = 0xE,
  GX_TF_Z8 = 0x11,
  GX_TF_Z16 = 0x13,
  GX_TF_Z24X8 = 0x16,
  // Copy-only formats: the EFB copy writes them in the layout of the matching texture format.
  GX_CTF_R4 = 0x20,
  GX_CTF_RA4 = 0x22,
  GX_CTF_RA8 = 0x23,
  GX_CTF_YUVA8 = 0x26,
  GX_CTF_A8 = 0x27,
  GX_CTF_R8 = 0x28,
  GX_CTF_G8 = 0x29,
  GX_CTF_B8 = 0x2A,
  GX_CTF_RG8 = 0x2B,
  GX_CTF_GB8 = 0x2C,
  GX_CTF_Z4 = 0x30,
  GX_CTF_Z8M = 0x39,
  GX_CTF_Z8L = 0x3A,
  GX_CTF_Z16L = 0x3C,
};
// Colour-index formats of GXInitTexObjCI.
enum GXCITexFmt : uint32_t { GX_TF_C4 = 0x8, GX_TF_C8 = 0x9, GX_TF_C14X2 = 0xA };

enum GXTexWrapMode : uint32_t { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
enum GXTexFilter : uint32_t {
  GX_NEAR = 0,
  GX_LINEAR = 1,
  GX_NEAR_MIP_NEAR = 2,
  GX_LIN_MIP_NEAR = 3,
  GX_NEAR_MIP_LIN = 4,
  GX_LIN_MIP_LIN = 5,
};
enum GXAnisotropy : uint32_t { GX_ANISO_1 = 0, GX_ANISO_2 = 1, GX_ANISO_4 = 2 };
enum GXTlutFmt : uint32_t { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };
// TLUT names: 16 small tables (256 entries) and 4 big ones; the host keeps 20 names of 16,384 entries.
enum GXTlut : uint32_t { GX_TLUT0 = 0, GX_TLUT15 = 15, GX_BIGTLUT0 = 16, GX_BIGTLUT3 = 19 };
constexpr uint32_t GX_MAX_TLUT = 20;

enum GXTexMapID : uint32_t {
  GX_TEXMAP0 = 0,
  GX_TEXMAP1 = 1,
  GX_TEXMAP2 = 2,
  GX_TEXMAP3 = 3,
  GX_TEXMAP4 = 4,
  GX_TEXMAP5 = 5,
  GX_TEXMAP6 = 6,
  GX_TEXMAP7 = 7,
  GX_MAX_TEXMAP = 8,
  GX_TEXMAP_NULL = 0xFF,
  GX_TEX_DISABLE = 0x100
};
enum GXTexCoordID : uint32_t {
  GX_TEXCOORD0 = 0,
  GX_TEXCOORD1 = 1,
  GX_TEXCOORD2 = 2,
  GX_TEXCOORD3 = 3,
  GX_TEXCOORD4 = 4,
  GX_TEXCOORD5 = 5,
  GX_TEXCOORD6 = 6,
  GX_TEXCOORD7 = 7,
  GX_MAX_TEXCOORD = 8,
  GX_TEXCOORD_NULL = 0xFF
};
enum GXChannelID : uint32_t {
  GX_COLOR0 = 0,
  GX_COLOR1 = 1,
  GX_ALPHA0 = 2,
  GX_ALPHA1 = 3,
  GX_COLOR0A0 = 4,
  GX_COLOR1A1 = 5,
  GX_COLOR_ZERO = 6,
  GX_ALPHA_BUMP = 7,
  GX_ALPHA_BUMPN = 8,
  GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc : uint32_t { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXDiffuseFn : uint32_t { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 };
enum GXAttnFn : uint32_t { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 };
enum GXLightID : uint32_t {
  GX_LIGHT0 = 0x01,
  GX_LIGHT1 = 0x02,
  GX_LIGHT2 = 0x04,
  GX_LIGHT3 = 0x08,
  GX_LIGHT4 = 0x10,
  GX_LIGHT5 = 0x20,
  GX_LIGHT6 = 0x40,
  GX_LIGHT7 = 0x80,
  GX_LIGHT_NULL = 0,
};
enum GXSpotFn : uint32_t {
  GX_SP_OFF = 0,
  GX_SP_FLAT,
  GX_SP_COS,
  GX_SP_COS2,
  GX_SP_SHARP,
  GX_SP_RING1,
  GX_SP_RING2
};
enum GXDistAttnFn : uint32_t { GX_DA_OFF = 0, GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP };

enum GXAttr : uint32_t {
  GX_VA_PNMTXIDX = 0,
  GX_VA_TEX0MTXIDX = 1,
  GX_VA_TEX7MTXIDX = 8,
  GX_VA_POS = 9,
  GX_VA_NRM = 10,
  GX_VA_CLR0 = 11,
  GX_VA_CLR1 = 12,
  GX_VA_TEX0 = 13,
  GX_VA_TEX1 = 14,
  GX_VA_TEX2 = 15,
  GX_VA_TEX7 = 20,
  GX_POS_MTX_ARRAY = 21,
  GX_NRM_MTX_ARRAY = 22,
  GX_TEX_MTX_ARRAY = 23,
  GX_LIGHT_ARRAY = 24,
  GX_VA_NBT = 25,
  GX_VA_MAX_ATTR = 26,
  GX_VA_NULL = 0xFF,
};
enum GXAttrType : uint32_t { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };
enum GXCompCnt : uint32_t {
  GX_POS_XY = 0,
  GX_POS_XYZ = 1,
  GX_NRM_XYZ = 0,
  GX_NRM_NBT = 1,
  GX_NRM_NBT3 = 2,
  GX_CLR_RGB = 0,
  GX_CLR_RGBA = 1,
  GX_TEX_S = 0,
  GX_TEX_ST = 1,
};
enum GXCompType : uint32_t {
  GX_U8 = 0,
  GX_S8 = 1,
  GX_U16 = 2,
  GX_S16 = 3,
  GX_F32 = 4,
  GX_RGB565 = 0,
  GX_RGB8 = 1,
  GX_RGBX8 = 2,
  GX_RGBA4 = 3,
  GX_RGBA6 = 4,
  GX_RGBA8 = 5,
};
enum GXVtxFmt : uint32_t {
  GX_VTXFMT0 = 0,
  GX_VTXFMT1 = 1,
  GX_VTXFMT2 = 2,
  GX_VTXFMT3 = 3,
  GX_VTXFMT4 = 4,
  GX_VTXFMT5 = 5,
  GX_VTXFMT6 = 6,
  GX_VTXFMT7 = 7,
  GX_MAX_VTXFMT = 8
};
enum GXPrimitive : uint32_t {
  GX_QUADS = 0x80,
  GX_TRIANGLES = 0x90,
  GX_TRIANGLESTRIP = 0x98,
  GX_TRIANGLEFAN = 0xA0,
  GX_LINES = 0xA8,
  GX_LINESTRIP = 0xB0,
  GX_POINTS = 0xB8,
};

enum GXPosNrmMtx : uint32_t {
  GX_PNMTX0 = 0,
  GX_PNMTX1 = 3,
  GX_PNMTX2 = 6,
  GX_PNMTX3 = 9,
  GX_PNMTX4 = 12,
  GX_PNMTX5 = 15,
  GX_PNMTX6 = 18,
  GX_PNMTX7 = 21,
  GX_PNMTX8 = 24,
  GX_PNMTX9 = 27
};
enum GXTexMtx : uint32_t {
  GX_TEXMTX0 = 30,
  GX_TEXMTX1 = 33,
  GX_TEXMTX2 = 36,
  GX_TEXMTX3 = 39,
  GX_TEXMTX4 = 42,
  GX_TEXMTX5 = 45,
  GX_TEXMTX6 = 48,
  GX_TEXMTX7 = 51,
  GX_TEXMTX8 = 54,
  GX_TEXMTX9 = 57,
  GX_IDENTITY = 60
};
enum GXPTTexMtx : uint32_t {
  GX_PTTEXMTX0 = 64,
  GX_PTTEXMTX1 = 67,
  GX_PTTEXMTX2 = 70,
  GX_PTTEXMTX3 = 73,
  GX_PTTEXMTX4 = 76,
  GX_PTTEXMTX5 = 79,
  GX_PTTEXMTX6 = 82,
  GX_PTTEXMTX7 = 85,
  GX_PTTEXMTX8 = 88,
  GX_PTTEXMTX9 = 91,
  GX_PTTEXMTX10 = 94,
  GX_PTTEXMTX11 = 97,
  GX_PTTEXMTX12 = 100,
  GX_PTTEXMTX13 = 103,
  GX_PTTEXMTX14 = 106,
  GX_PTTEXMTX15 = 109,
  GX_PTTEXMTX16 = 112,
  GX_PTTEXMTX17 = 115,
  GX_PTTEXMTX18 = 118,
  GX_PTTEXMTX19 = 121,
  GX_PTIDENTITY = 125
};
enum GXTexMtxType : uint32_t { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };
enum GXTexGenType : uint32_t {
  GX_TG_MTX3x4 = 0,
  GX_TG_MTX2x4 = 1,
  GX_TG_BUMP0 = 2,
  GX_TG_BUMP7 = 9,
  GX_TG_SRTG = 10
};
enum GXTexGenSrc : uint32_t {
  GX_TG_POS = 0,
  GX_TG_NRM = 1,
  GX_TG_BINRM = 2,
  GX_TG_TANGENT = 3,
  GX_TG_TEX0 = 4,
  GX_TG_TEX1 = 5,
  GX_TG_TEX2 = 6,
  GX_TG_TEX3 = 7,
  GX_TG_TEX7 = 11,
  GX_TG_TEXCOORD0 = 12,
  GX_TG_TEXCOORD6 = 18,
  GX_TG_COLOR0 = 19,
  GX_TG_COLOR1 = 20,
};
enum GXProjectionType : uint32_t { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };

enum GXCompare : uint32_t {
  GX_NEVER = 0,
  GX_LESS = 1,
  GX_EQUAL = 2,
  GX_LEQUAL = 3,
  GX_GREATER = 4,
  GX_NEQUAL = 5,
  GX_GEQUAL = 6,
  GX_ALWAYS = 7,
};
enum GXAlphaOp : uint32_t { GX_AOP_AND = 0, GX_AOP_OR = 1, GX_AOP_XOR = 2, GX_AOP_XNOR = 3 };
enum GXBlendMode : uint32_t { GX_BM_NONE = 0, GX_BM_BLEND = 1, GX_BM_LOGIC = 2, GX_BM_SUBTRACT = 3 };
// As a source factor GX_BL_SRCCLR reads the destination colour (and INVSRCCLR its inverse).
enum GXBlendFactor : uint32_t {
  GX_BL_ZERO = 0,
  GX_BL_ONE = 1,
  GX_BL_SRCCLR = 2,
  GX_BL_INVSRCCLR = 3,
  GX_BL_SRCALPHA = 4,
  GX_BL_INVSRCALPHA = 5,
  GX_BL_DSTALPHA = 6,
  GX_BL_INVDSTALPHA = 7,
  GX_BL_DSTCLR = GX_BL_SRCCLR,
  GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
enum GXLogicOp : uint32_t {
  GX_LO_CLEAR = 0,
  GX_LO_AND,
  GX_LO_REVAND,
  GX_LO_COPY,
  GX_LO_INVAND,
  GX_LO_NOOP,
  GX_LO_XOR,
  GX_LO_OR,
  GX_LO_NOR,
  GX_LO_EQUIV,
  GX_LO_INV,
  GX_LO_REVOR,
  GX_LO_INVCOPY,
  GX_LO_INVOR,
  GX_LO_NAND,
  GX_LO_SET,
};
enum GXCullMode : uint32_t { GX_CULL_NONE = 0, GX_CULL_FRONT = 1, GX_CULL_BACK = 2, GX_CULL_ALL = 3 };
enum GXClipMode : uint32_t { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 };

// TEV.
enum GXTevStageID : uint32_t {
  GX_TEVSTAGE0 = 0,
  GX_TEVSTAGE1 = 1,
  GX_TEVSTAGE2 = 2,
  GX_TEVSTAGE3 = 3,
  GX_TEVSTAGE4 = 4,
  GX_TEVSTAGE5 = 5,
  GX_TEVSTAGE6 = 6,
  GX_TEVSTAGE7 = 7,
  GX_TEVSTAGE8 = 8,
  GX_TEVSTAGE9 = 9,
  GX_TEVSTAGE10 = 10,
  GX_TEVSTAGE11 = 11,
  GX_TEVSTAGE12 = 12,
  GX_TEVSTAGE13 = 13,
  GX_TEVSTAGE14 = 14,
  GX_TEVSTAGE15 = 15,
  GX_MAX_TEVSTAGE = 16
};
enum GXTevMode : uint32_t { GX_MODULATE = 0, GX_DECAL = 1, GX_BLEND = 2, GX_REPLACE = 3, GX_PASSCLR = 4 };
enum GXTevColorArg : uint32_t {
  GX_CC_CPREV = 0,
  GX_CC_APREV,
  GX_CC_C0,
  GX_CC_A0,
  GX_CC_C1,
  GX_CC_A1,
  GX_CC_C2,
  GX_CC_A2,
  GX_CC_TEXC,
  GX_CC_TEXA,
  GX_CC_RASC,
  GX_CC_RASA,
  GX_CC_ONE,
  GX_CC_HALF,
  GX_CC_KONST,
  GX_CC_ZERO,
};
enum GXTevAlphaArg : uint32_t {
  GX_CA_APREV = 0,
  GX_CA_A0,
  GX_CA_A1,
  GX_CA_A2,
  GX_CA_TEXA,
  GX_CA_RASA,
  GX_CA_KONST,
  GX_CA_ZERO,
};
// Ops 8-15 compare a and b and give c (or 0) plus d: on red, green-red 16 bits, blue-green-red 24 bits,
// or each channel; for alpha the last pair compares alpha.
enum GXTevOp : uint32_t {
  GX_TEV_ADD = 0,
  GX_TEV_SUB = 1,
  GX_TEV_COMP_R8_GT = 8,
  GX_TEV_COMP_R8_EQ = 9,
  GX_TEV_COMP_GR16_GT = 10,
  GX_TEV_COMP_GR16_EQ = 11,
  GX_TEV_COMP_BGR24_GT = 12,
  GX_TEV_COMP_BGR24_EQ = 13,
  GX_TEV_COMP_RGB8_GT = 14,
  GX_TEV_COMP_RGB8_EQ = 15,
  GX_TEV_COMP_A8_GT = 14,
  GX_TEV_COMP_A8_EQ = 15,
};
enum GXTevBias : uint32_t { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 };
enum GXTevScale : uint32_t { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2 = 1, GX_CS_SCALE_4 = 2, GX_CS_DIVIDE_2 = 3 };
enum GXTevRegID : uint32_t { GX_TEVPREV = 0, GX_TEVREG0 = 1, GX_TEVREG1 = 2, GX_TEVREG2 = 3 };
enum GXTevKColorID : uint32_t { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
// Konstant selections: 0-7 are the fractions 8/8 to 1/8; 0x0C-0x0F a whole konstant colour (colour
// only); then one channel of konstant n: red 0x10+n, green 0x14+n, blue 0x18+n, alpha 0x1C+n.
enum GXTevKColorSel : uint32_t {
  GX_TEV_KCSEL_8_8 = 0x00,
  GX_TEV_KCSEL_1_4 = 0x06,
  GX_TEV_KCSEL_1_8 = 0x07,
  GX_TEV_KCSEL_K0 = 0x0C,
  GX_TEV_KCSEL_K1 = 0x0D,
  GX_TEV_KCSEL_K2 = 0x0E,
  GX_TEV_KCSEL_K3 = 0x0F,
  GX_TEV_KCSEL_K0_R = 0x10,
  GX_TEV_KCSEL_K1_R = 0x11,
  GX_TEV_KCSEL_K2_R = 0x12,
  GX_TEV_KCSEL_K3_R = 0x13,
  GX_TEV_KCSEL_K0_G = 0x14,
  GX_TEV_KCSEL_K1_G = 0x15,
  GX_TEV_KCSEL_K2_G = 0x16,
  GX_TEV_KCSEL_K3_G = 0x17,
  GX_TEV_KCSEL_K0_B = 0x18,
  GX_TEV_KCSEL_K1_B = 0x19,
  GX_TEV_KCSEL_K2_B = 0x1A,
  GX_TEV_KCSEL_K3_B = 0x1B,
  GX_TEV_KCSEL_K0_A = 0x1C,
  GX_TEV_KCSEL_K1_A = 0x1D,
  GX_TEV_KCSEL_K2_A = 0x1E,
  GX_TEV_KCSEL_K3_A = 0x1F,
};
enum GXTevKAlphaSel : uint32_t {
  GX_TEV_KASEL_8_8 = 0x00,
  GX_TEV_KASEL_1_8 = 0x07,
  GX_TEV_KASEL_K0_R = 0x10,
  GX_TEV_KASEL_K1_R = 0x11,
  GX_TEV_KASEL_K2_R = 0x12,
  GX_TEV_KASEL_K3_R = 0x13,
  GX_TEV_KASEL_K0_G = 0x14,
  GX_TEV_KASEL_K1_G = 0x15,
  GX_TEV_KASEL_K2_G = 0x16,
  GX_TEV_KASEL_K3_G = 0x17,
  GX_TEV_KASEL_K0_B = 0x18,
  GX_TEV_KASEL_K1_B = 0x19,
  GX_TEV_KASEL_K2_B = 0x1A,
  GX_TEV_KASEL_K3_B = 0x1B,
  GX_TEV_KASEL_K0_A = 0x1C,
  GX_TEV_KASEL_K1_A = 0x1D,
  GX_TEV_KASEL_K2_A = 0x1E,
  GX_TEV_KASEL_K3_A = 0x1F,
};
enum GXTevSwapSel : uint32_t { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan : uint32_t { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };

// Indirect texturing.
enum GXIndTexStageID : uint32_t {
  GX_INDTEXSTAGE0 = 0,
  GX_INDTEXSTAGE1 = 1,
  GX_INDTEXSTAGE2 = 2,
  GX_INDTEXSTAGE3 = 3
};
enum GXIndTexScale : uint32_t {
  GX_ITS_1 = 0,
  GX_ITS_2,
  GX_ITS_4,
  GX_ITS_8,
  GX_ITS_16,
  GX_ITS_32,
  GX_ITS_64,
  GX_ITS_128,
  GX_ITS_256
};
enum GXIndTexFormat : uint32_t { GX_ITF_8 = 0, GX_ITF_5, GX_ITF_4, GX_ITF_3 };
enum GXIndTexBiasSel : uint32_t {
  GX_ITB_NONE = 0,
  GX_ITB_S,
  GX_ITB_T,
  GX_ITB_ST,
  GX_ITB_U,
  GX_ITB_SU,
  GX_ITB_TU,
  GX_ITB_STU
};
// Matrices 1-3 are the three loaded matrices; 5-7 and 9-11 are the dynamic s and t forms.
enum GXIndTexMtxID : uint32_t {
  GX_ITM_OFF = 0,
  GX_ITM_0 = 1,
  GX_ITM_1,
  GX_ITM_2,
  GX_ITM_S0 = 5,
  GX_ITM_T0 = 9
};
enum GXIndTexWrap : uint32_t {
  GX_ITW_OFF = 0,
  GX_ITW_256,
  GX_ITW_128,
  GX_ITW_64,
  GX_ITW_32,
  GX_ITW_16,
  GX_ITW_0
};
enum GXIndTexAlphaSel : uint32_t { GX_ITBA_OFF = 0, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U };

// Pixel engine and copies.
enum GXPixelFmt : uint32_t { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24 = 1, GX_PF_RGB565_Z16 = 2, GX_PF_Z24 = 3 };
enum GXZFmt16 : uint32_t { GX_ZC_LINEAR = 0, GX_ZC_NEAR, GX_ZC_MID, GX_ZC_FAR };
enum GXFogType : uint32_t {
  GX_FOG_NONE = 0x00,
  GX_FOG_PERSP_LIN = 0x02,
  GX_FOG_PERSP_EXP = 0x04,
  GX_FOG_PERSP_EXP2 = 0x05,
  GX_FOG_PERSP_REVEXP = 0x06,
  GX_FOG_PERSP_REVEXP2 = 0x07,
  GX_FOG_ORTHO_LIN = 0x0A,
  GX_FOG_ORTHO_EXP = 0x0C,
  GX_FOG_ORTHO_EXP2 = 0x0D,
  GX_FOG_ORTHO_REVEXP = 0x0E,
  GX_FOG_ORTHO_REVEXP2 = 0x0F,
  GX_FOG_LIN = GX_FOG_PERSP_LIN,
  GX_FOG_EXP = GX_FOG_PERSP_EXP,
  GX_FOG_EXP2 = GX_FOG_PERSP_EXP2,
};
enum GXZTexOp : uint32_t { GX_ZT_DISABLE = 0, GX_ZT_ADD = 1, GX_ZT_REPLACE = 2 };
enum GXFBClamp : uint32_t { GX_CLAMP_NONE = 0, GX_CLAMP_TOP = 1, GX_CLAMP_BOTTOM = 2 };
enum GXGamma : uint32_t { GX_GM_1_0 = 0, GX_GM_1_7 = 1, GX_GM_2_2 = 2 };
enum GXCopyMode : uint32_t { GX_COPY_PROGRESSIVE = 0, GX_COPY_INTLC_EVEN = 2, GX_COPY_INTLC_ODD = 3 };

// ---- Records ----------------------------------------------------------------------------------------

// A texture's description. The console packed it into register words; the host keeps the fields, with a
// native pointer to the texels.
struct GXTexObj {
  void* data;
  uint16_t width;
  uint16_t height;
  GXTexFmt format;
  GXTexWrapMode wrapS;
  GXTexWrapMode wrapT;
  GXBool mipmap;
  GXBool colourIndexed;  // the format is a colour-index one and `tlut` names its table
  GXBool biasClamp, edgeLod;
  uint32_t tlut;
  GXTexFilter minFilter, magFilter;
  float minLod, maxLod, lodBias;
  GXAnisotropy maxAniso;
};

// A colour table in main memory: `count` 16-bit entries in `format`.
struct GXTlutObj {
  void* data;
  GXTlutFmt format;
  uint16_t count;
};

// A light as loaded into the transform unit.
struct GXLightObj {
  GXColor color;
  float pos[3];
  float dir[3];
  float a[3];  // angle attenuation: a0 + a1 cos + a2 cos^2
  float k[3];  // distance attenuation: k0 + k1 d + k2 d^2
};

// The video and copy set-up of a television mode.
struct GXRenderModeObj {
  uint32_t viTVmode;
  uint16_t fbWidth;
  uint16_t efbHeight;
  uint16_t xfbHeight;
  uint16_t viXOrigin;
  uint16_t viYOrigin;
  uint16_t viWidth;
  uint16_t viHeight;
  uint32_t xFBmode;  // VI_XFBMODE_SF or VI_XFBMODE_DF
  uint8_t field_rendering;
  uint8_t aa;
  uint8_t sample_pattern[12][2];
  uint8_t vfilter[7];
};

// The command FIFO. The host draws without one; the object only records the buffer GXInit was given.
struct GXFifoObj {
  void* base;
  uint32_t size;
};

typedef void (*GXDrawDoneCallback)();
typedef void (*GXDrawSyncCallback)(uint16_t token);

// ---- Render modes --------------------------------------------------------------------------------

extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Int;
extern GXRenderModeObj GXNtsc480ProgSoft;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXMpal480IntDf;
extern GXRenderModeObj GXMpal480ProgSoft;
extern GXRenderModeObj GXPal528IntDf;
extern GXRenderModeObj GXEurgb60Hz480IntDf;
extern GXRenderModeObj GXEurgb60Hz480ProgSoft;

// Copies `in` to `out` with `hor` pixels taken off each side and `ver` lines off the top and bottom:
// the EFB and XFB shrink by twice as much, the VI origin moves in.
void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, uint16_t hor, uint16_t ver);

// ---- Start-up, synchronisation and callbacks -----------------------------------------------------

// Resets every state to the console's power-on defaults and returns the FIFO over `base`.
GXFifoObj* GXInit(void* base, uint32_t size);
// Pending primitives are drawn; draw-done is then signalled: the callback runs at once (as the
// console's interrupt would) unless a test withholds it.
void GXSetDrawDone();
// Draws what is pending and returns when it is drawn.
void GXDrawDone();
void GXWaitDrawDone();
void GXFlush();
void GXPixModeSync();
void GXInvalidateVtxCache();
void GXInvalidateTexAll();
// Drops the primitives not yet drawn.
void GXAbortFrame();
// Draws what is pending, then the token becomes readable and the draw-sync callback runs.
void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb);
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback cb);
void GXSetMisc(uint32_t token, uint32_t value);
void GXSetGPMetric(uint32_t perf0, uint32_t perf1);
void GXClearGPMetric();
void GXClearVCacheMetric();
void GXClearPixMetric();
void GXClearMemMetric();

// ---- Vertex description and data -----------------------------------------------------------------

void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXClearVtxDesc();
GXAttrType GXGetVtxDesc(GXAttr attr);
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, uint8_t frac);
void GXGetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt* cnt, GXCompType* type, uint8_t* frac);
// The console's array has no length: indices that run past the bank that holds it read zeros. Where
// the caller knows the size, GXSetArrayBounded gives it and reads stay inside it.
void GXSetArray(GXAttr attr, const void* base, uint8_t stride);
void GXSetArrayBounded(GXAttr attr, const void* base, uint8_t stride, uint32_t bytes);
const void* GXGetArrayBase(GXAttr attr);
uint8_t GXGetArrayStride(GXAttr attr);

// Starts a primitive of `count` vertices in vertex format `fmt`; the vertex calls follow in the order of
// the attributes (matrix indices, position, normal, colours, coordinates), each as its format says.
void GXBegin(GXPrimitive type, GXVtxFmt fmt, uint16_t count);
void GXEnd();

void GXMatrixIndex1x8(uint8_t index);
void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2s16(int16_t x, int16_t y);
void GXPosition3u16(uint16_t x, uint16_t y, uint16_t z);
void GXPosition3s8(int8_t x, int8_t y, int8_t z);
void GXPosition3u8(uint8_t x, uint8_t y, uint8_t z);
void GXPosition1x8(uint8_t index);
void GXPosition1x16(uint16_t index);
void GXNormal3f32(float x, float y, float z);
void GXNormal3s16(int16_t x, int16_t y, int16_t z);
void GXNormal3s8(int8_t x, int8_t y, int8_t z);
void GXNormal1x8(uint8_t index);
void GXNormal1x16(uint16_t index);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b);
void GXColor1u32(uint32_t rgba);
void GXColor1u16(uint16_t c);
void GXColor1x8(uint8_t index);
void GXColor1x16(uint16_t index);
void GXTexCoord2f32(float s, float t);
void GXTexCoord1f32(float s);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord2u16(uint16_t s, uint16_t t);
void GXTexCoord2s8(int8_t s, int8_t t);
void GXTexCoord2u8(uint8_t s, uint8_t t);
void GXTexCoord1x8(uint8_t index);
void GXTexCoord1x16(uint16_t index);

// ---- Display lists ---------------------------------------------------------------------------------

// Primitives between these calls are written into `list` (32-byte aligned) instead of being drawn;
// state calls in between take effect at once. GXEndDisplayList returns the bytes written, rounded up to
// 32 with no-ops, or 0 when the list overflowed its buffer.
void GXBeginDisplayList(void* list, uint32_t size);
uint32_t GXEndDisplayList();
// Runs a list of GX commands: draw commands (opcode, 16-bit count, vertex data as the format says),
// no-ops and register loads, which the host reads past. A damaged list stops at the damage.
void GXCallDisplayList(const void* list, uint32_t size);

// ---- Host extension: instanced display lists ------------------------------------------------------
// Not a console call: the host's form of a draw repeated over many small copies of one mesh (blades of
// grass), so that the copies cost one call and their vertex work runs on the rasteriser's workers.

// One copy: a 3 x 4 transform (rows) applied to the mesh before the position matrix, and a colour word
// that stands for colour 0 of every vertex, as an RGBA8 colour array holds it (top byte red).
struct GXHostInstance {
  float mtx[3][4];
  uint32_t color;
};
// Room for the next instanced draw's `count` copies, owned by GX until the next flush; the caller fills
// it and ends with GXHostCallDisplayListInstanced, holding the GX lock in between. Null, and nothing
// begun, for no copy.
GXHostInstance* GXHostBeginInstances(uint32_t count);
// Draws the triangle primitives of the list once per copy filled since GXHostBeginInstances, with the
// state of this moment: position matrix the current one times the copy's transform, normal matrix the
// current one times the transform's inverse transpose (per-vertex matrix indices are not read), and
// lines and points left out. The pixels are those of the copies drawn one after another in order; the
// vertex work is done at the next flush. A damaged list, or one of more than 256 vertices, draws nothing.
void GXHostCallDisplayListInstanced(const void* list, uint32_t size, uint32_t count);

// Host: copies out of the EFB are written while the processor goes on, as on the console's graphics
// chip. Before memory that a copy may still write (a frame buffer, a texture made from the EFB) goes
// back to its allocator, this waits for the copies queued into [p, p + bytes); it flushes nothing.
void GXHostReleaseMemory(const void* p, uint32_t bytes);

// ---- Transform ---------------------------------------------------------------------------------------

void GXSetProjection(const Mtx44 m, GXProjectionType type);
// v[0] is the type, v[1..6] the six projection terms.
void GXSetProjectionv(const float v[7]);
void GXGetProjectionv(float v[7]);
void GXLoadPosMtxImm(const Mtx m, uint32_t id);
void GXLoadNrmMtxImm(const Mtx m, uint32_t id);
void GXLoadNrmMtxImm3x3(const Mtx33 m, uint32_t id);
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
// In field rendering an odd field moves the viewport down half a line.
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field);
void GXGetViewportv(float v[6]);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height);
void GXSetScissorBoxOffset(int32_t x, int32_t y);
void GXSetClipMode(GXClipMode mode);
void GXSetCullMode(GXCullMode mode);
void GXGetCullMode(GXCullMode* mode);
void GXSetCoPlanar(GXBool enable);
void GXSetZScaleOffset(float scale, float offset);
void GXSetLineWidth(uint8_t width, uint32_t texOffsets);
void GXSetPointSize(uint8_t size, uint32_t texOffsets);
void GXEnableTexOffsets(GXTexCoordID coord, GXBool lineEnable, GXBool pointEnable);

// ---- Lighting ------------------------------------------------------------------------------------------

void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, uint32_t lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXSetChanMatColor(GXChannelID chan, GXColor color);
void GXInitLightPos(GXLightObj* lt, float x, float y, float z);
void GXInitLightDir(GXLightObj* lt, float nx, float ny, float nz);
void GXInitLightColor(GXLightObj* lt, GXColor color);
void GXInitLightAttn(GXLightObj* lt, float a0, float a1, float a2, float k0, float k1, float k2);
void GXInitLightAttnA(GXLightObj* lt, float a0, float a1, float a2);
void GXInitLightAttnK(GXLightObj* lt, float k0, float k1, float k2);
void GXInitLightSpot(GXLightObj* lt, float cutoff, GXSpotFn fn);
void GXInitLightDistAttn(GXLightObj* lt, float refDistance, float refBrightness, GXDistAttnFn fn);
void GXInitSpecularDir(GXLightObj* lt, float nx, float ny, float nz);
void GXGetLightColor(const GXLightObj* lt, GXColor* color);
void GXGetLightPos(const GXLightObj* lt, float* x, float* y, float* z);
void GXGetLightDir(const GXLightObj* lt, float* nx, float* ny, float* nz);
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light);

// ---- Texture coordinates and textures -----------------------------------------------------------------

void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx, GXBool normalize,
                       uint32_t postMtx);
inline void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType type, GXTexGenSrc src, uint32_t mtx) {
  GXSetTexCoordGen2(dst, type, src, mtx, GX_FALSE, GX_PTIDENTITY);
}

void GXInitTexObj(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXTexFmt format,
                  GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, void* data, uint16_t width, uint16_t height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, uint32_t tlutName);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter, float minLod, float maxLod,
                     float lodBias, GXBool biasClamp, GXBool edgeLod, GXAnisotropy maxAniso);
void GXInitTexObjData(GXTexObj* obj, void* data);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilter, GXTexFilter magFilter);
void GXInitTexObjTlut(GXTexObj* obj, uint32_t tlutName);
void* GXGetTexObjData(const GXTexObj* obj);
uint16_t GXGetTexObjWidth(const GXTexObj* obj);
uint16_t GXGetTexObjHeight(const GXTexObj* obj);
GXTexFmt GXGetTexObjFmt(const GXTexObj* obj);
GXTexWrapMode GXGetTexObjWrapS(const GXTexObj* obj);
GXTexWrapMode GXGetTexObjWrapT(const GXTexObj* obj);
GXBool GXGetTexObjMipMap(const GXTexObj* obj);
uint32_t GXGetTexObjTlut(const GXTexObj* obj);
// Binds the texture to a map. The texels are read when the primitives are drawn, as on the console.
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);

void GXInitTlutObj(GXTlutObj* tlut, void* data, GXTlutFmt format, uint16_t count);
// Copies the table into the named TLUT slot at once, as the console's TMEM load does.
void GXLoadTlut(const GXTlutObj* tlut, uint32_t name);
void* GXGetTlutObjData(const GXTlutObj* tlut);
GXTlutFmt GXGetTlutObjFmt(const GXTlutObj* tlut);
uint16_t GXGetTlutObjNumEntries(const GXTlutObj* tlut);

// The bytes of a texture of that size and format in the console's tiled layout (whole tiles of 32
// bytes, 64 for RGBA8 and Z24X8), with its mipmap levels down to `maxLod` when `mipmap` is set; 0 for an
// unknown format.
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, GXBool mipmap, uint8_t maxLod);

// ---- TEV -----------------------------------------------------------------------------------------------

void GXSetNumTevStages(uint8_t count);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, uint32_t map, GXChannelID color);
// The console's preset combinations of texture and rasterised colour.
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID id, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);
void GXSetNumIndStages(uint8_t count);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID id, const float offset[2][3], int8_t scaleExp);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT,
                      GXBool addPrev, GXBool utcLod, GXIndTexAlphaSel alphaSel);
void GXSetTevDirect(GXTevStageID stage);

// ---- Pixel engine ----------------------------------------------------------------------------------------

void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetZMode(GXBool compare, GXCompare func, GXBool update);
// Whether the z test runs before texturing (so pixels that the alpha test drops still write z).
void GXSetZCompLoc(GXBool beforeTex);
void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias);
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetColorUpdate(GXBool enable);
void GXSetAlphaUpdate(GXBool enable);
void GXSetDstAlpha(GXBool enable, uint8_t alpha);
void GXSetDither(GXBool enable);
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor color);
void GXSetFogColor(GXColor color);
void GXSetFogRangeAdj(GXBool enable, uint16_t center, const void* table);
void GXSetFieldMask(GXBool oddMask, GXBool evenMask);
void GXSetFieldMode(GXBool fieldMode, GXBool halfAspectRatio);

// ---- Copies out of the EFB --------------------------------------------------------------------------

void GXSetCopyClear(GXColor color, uint32_t z);
// Anti-aliasing sample pattern (not used by the host) and the seven-tap vertical filter of display
// copies (weights in 64ths).
void GXSetCopyFilter(GXBool aa, const uint8_t samplePattern[12][2], GXBool vf, const uint8_t vfilter[7]);
void GXSetCopyClamp(GXFBClamp clamp);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
// Returns the XFB lines that the EFB height gives at that scale.
uint32_t GXSetDispCopyYScale(float scale);
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
uint16_t GXGetNumXfbLines(uint16_t efbHeight, float yScale);
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetDispCopyFrame2Field(GXCopyMode mode);
// Copies the display source into `dest` as YUYV (2 bytes a pixel, the destination width per line),
// filtered and scaled; with `clear` the source is then filled with the copy-clear colour and z.
void GXCopyDisp(void* dest, GXBool clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
// With `mipmap` the copy is halved in each direction by a 2 x 2 box filter.
void GXSetTexCopyDst(uint16_t width, uint16_t height, GXTexFmt format, GXBool mipmap);
// Copies the texture source into `dest` in the tiled layout of the destination format.
void GXCopyTex(void* dest, GXBool clear);
void GXClearBoundingBox();

// Reads one EFB pixel (0xAARRGGBB) or z value (24 bits), after drawing what is pending; outside the
// EFB both read 0.
void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* color);
void GXPeekZ(uint16_t x, uint16_t y, uint32_t* z);
void GXPokeARGB(uint16_t x, uint16_t y, uint32_t color);
void GXPokeZ(uint16_t x, uint16_t y, uint32_t z);
void GXPokeColorUpdate(GXBool enable);
void GXPokeAlphaUpdate(GXBool enable);
void GXPokeDither(GXBool enable);
void GXPokeBlendMode(GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXPokeAlphaMode(GXCompare func, uint8_t threshold);
void GXPokeAlphaRead(uint32_t mode);
void GXPokeDstAlpha(GXBool enable, uint8_t alpha);
void GXPokeZMode(GXBool compare, GXCompare func, GXBool update);

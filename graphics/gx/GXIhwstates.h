// The renderer's shadow of the GX state it uses: cached setters compare the request with the shadow and
// reach GX only when something changes. Code that drives GX directly restores a saved record or
// re-initialises the cache afterwards, so that the shadow and the hardware agree again.
#pragma once

#include <cstdint>

#include "platform/gx/gx.h"

// GX enumerations are kept as their numeric values.
struct GXI_HW_States {
  uint8_t uc_ZCompare;
  uint32_t ul_ZFunc;
  uint8_t uc_ZUpdate;
  uint32_t aul_Reserved[9];
  uint32_t aul_VtxDesc[256];  // by GX attribute number
  uint32_t ul_AlphaFunc0;
  uint8_t uc_AlphaRef0;
  uint32_t ul_AlphaOp;
  uint32_t ul_AlphaFunc1;
  uint8_t uc_AlphaRef1;
  uint8_t uc_ZCompBeforeTex;
  uint32_t ul_BlendType, ul_BlendSrc, ul_BlendDst, ul_LogicOp;
  uint8_t uc_NumChans, uc_NumTexGens, uc_NumTevStages;
  // The last TEV order, channel control, TEV operation and colours, whatever stage or channel they named.
  uint32_t ul_TevOrderStage, ul_TevOrderCoord, ul_TevOrderMap, ul_TevOrderChan;
  uint32_t ul_ChanCtrlChan;
  uint8_t uc_ChanCtrlEnable;
  uint32_t ul_ChanAmbSrc, ul_ChanMatSrc, ul_ChanLightMask, ul_ChanDiffFn, ul_ChanAttnFn;
  uint32_t ul_TevOpStage, ul_TevOpMode;
  uint32_t ul_ConstAlphaFlag;
  uint8_t uc_ConstAlpha;
  uint32_t aul_SwapRas[16], aul_SwapTex[16];
  uint32_t ul_MatColorChan;
  uint8_t auc_MatColor[4];
  uint32_t ul_AmbColorChan;
  uint8_t auc_AmbColor[4];
  uint32_t ul_CullMode;
  uint8_t uc_ColorUpdate, uc_AlphaUpdate;
  // Host: array bases are host addresses.
  const void* apv_ArrayBase[256];
  uint8_t auc_ArrayStride[256];
  uint32_t ul_CurrentMtx;
  float af_Viewport[6];
  // Host: the bytes behind each array base, where the caller knows them (0 = unknown).
  uint32_t aul_ArrayBytes[256];
};
typedef GXI_HW_States GXI_tdst_HW_States;

extern GXI_HW_States g_GXI_HW_States;
// Non-zero forces the next GX_GXSetTevOp through.
extern uint32_t g_bTevDirty;
// The fourth TEV input of colour and alpha (15 zero colour, 7 zero alpha).
extern int32_t g_iColorBias;
extern int32_t g_iAlphaBias;
// The constant colour register's value that GX_GXSetTevOp loads.
extern GXColor GX_WORK_COLOR;
// The constant alpha that GX_GXSetTevOp puts into a stage, and the forced alpha that takes precedence.
extern uint32_t GXI_gul_ConstantAlphaFlag;
extern uint8_t GXI_guc_ConstantAlpha;
extern uint32_t GXI_gul_ForceAlphaFlag;
extern uint8_t GXI_guc_ForceAlpha;
// Whether TEV colour stages scale by 2 (the display device's multiply-by-two flag).
extern int32_t GXI_gi_Mul2X;

// Fills the record with 0xFF bytes, sets and sends every default, the vertex formats 0 to 5 and the
// current matrix 0.
void GXI_HW_States_Init();
// Sends a whole record to GX (arrays, current matrix, viewport and reserved words excepted).
void GX_GXApplyHwStates(const GXI_HW_States* states);
// Makes a saved record the cache and sends it.
void GX_GXRestoreHwStates(const GXI_HW_States* states);

// Cached setters. GX_GXSetZMode keeps the cached setting where it is given GXI_ZMode_KeepFlag (either
// flag) or GXI_ZMode_KeepFunc (the function).
constexpr uint8_t GXI_ZMode_KeepFlag = 0xFF;
constexpr uint32_t GXI_ZMode_KeepFunc = 0xFFFFFFFFu;
void GX_GXSetZMode(uint8_t compare, uint32_t func, uint8_t update);
void GX_GXSetVtxDesc(uint32_t attr, uint32_t type);
void GX_GXSetAlphaCompare(uint32_t func0, uint8_t ref0, uint32_t op, uint32_t func1, uint8_t ref1);
void GX_GXSetZCompLoc(uint8_t beforeTex);
void GX_GXSetBlendMode(uint32_t type, uint32_t src, uint32_t dst, uint32_t op);
void GX_GXSetNumChans(uint8_t count);
void GX_GXSetNumTexGens(uint8_t count);
void GX_GXSetNumTevStages(uint8_t count);
void GX_GXSetTevOrder(uint32_t stage, uint32_t coord, uint32_t map, uint32_t chan);
void GX_GXSetChanCtrl(uint32_t chan, uint8_t enable, uint32_t ambSrc, uint32_t matSrc, uint32_t lightMask,
                      uint32_t diffFn, uint32_t attnFn);
void GX_GXSetChanMatColor(uint32_t chan, GXColor colour);
void GX_GXSetChanAmbColor(uint32_t chan, GXColor colour);
void GX_GXSetCullMode(uint32_t mode);
void GX_GXSetColorUpdate(uint8_t enable);
void GX_GXSetAlphaUpdate(uint8_t enable);
void GX_GXSetTevSwapMode(uint32_t stage, uint32_t rasSel, uint32_t texSel);
void GX_GXSetArray(uint32_t attr, const void* base, uint8_t stride);
// Host: an array whose size the caller knows; reads stay inside its `bytes`.
void GX_GXSetArrayBounded(uint32_t attr, const void* base, uint8_t stride, uint32_t bytes);
void GX_GXSetCurrentMtx(uint32_t id);
void GX_GXSetViewport(float x, float y, float w, float h, float nearZ, float farZ);
// The renderer's TEV operation: the platform's modes with the colour scale, the constant alpha and the
// fourth input of the renderer.
void GX_GXSetTevOp(uint32_t stage, uint32_t mode);

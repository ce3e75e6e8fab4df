// Between the vertex side and the rasteriser of the host GX: screen-space vertices, the copy of the pixel
// state each primitive draws with, and the queue of triangles waiting for the next flush. Not for engine
// code.
#pragma once

#include <cstdint>

#include "platform/gx/gx_state.h"

namespace gxhost {

// A vertex after transform, lighting and projection: window x, y (pixels), depth 0..1, 1/w, and the
// colours and texture coordinates divided by w so that they interpolate in perspective.
struct SVert {
  float x, y, z, invw;
  float eye;  // eye depth divided by w, for fog
  float c[2][4];
  float t[kMaxCoords][3];
};

// What a pixel needs of the state, copied when a primitive is queued after a state change.
struct PixelState {
  uint8_t numStages, numChans, numIndStages, numTexGens;
  TevStage stage[kMaxStages];
  IndOrder indOrder[4];
  IndMtx indMtx[3];
  int16_t tevReg[4][4];
  GXColor kColor[4];
  uint8_t swap[4][4];
  GXTexObj maps[kMaxMaps];
  GXBool mapLoaded[kMaxMaps];
  int32_t decoded[kMaxMaps];  // index of the map's decoded texture in the flush's cache, -1 none
  uint32_t alphaComp0, alphaOp, alphaComp1;
  uint8_t alphaRef0, alphaRef1;
  GXBool zCompare, zUpdate, zBeforeTex;
  uint32_t zFunc;
  uint32_t blendMode, blendSrc, blendDst, logicOp;
  GXBool colorUpdate, alphaUpdate, dstAlphaEnable;
  uint8_t dstAlpha;
  uint32_t pixelFmt;
  uint32_t fogType;
  float fogStart, fogEnd, fogNear, fogFar;
  GXColor fogColor;
  int32_t scissor[4];  // x0, y0, x1, y1 (exclusive), inside the EFB
  bool perspective;
  int32_t kc[kMaxStages][3], ka[kMaxStages];  // each stage's konstant inputs
  uint64_t rowsRead;
  bool projective[kMaxCoords];  // the coordinate's q varies and must be divided by
  bool alphaPasses;  // the alpha test passes every pixel                          // the TEV input rows the
                     // stages read
};

// Queues one screen-space triangle with the current state (already culled).
void SubmitTriangle(const SVert& a, const SVert& b, const SVert& c);
// The queue's copy of the current pixel state, taken afresh after a state change.
uint32_t CurrentPixelState();
// Whether a screen triangle can be drawn: its corners are numbers and it has an area.
bool Drawable(const SVert& a, const SVert& b, const SVert& c);
// The most vertices one instance of an instanced draw may have.
constexpr uint32_t kMaxInstanceVerts = 256;

}  // namespace gxhost

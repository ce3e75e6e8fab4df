// Runs a mutated display list through the host GX and draws it. The first four bytes choose the vertex
// description: per attribute (position, normal, colour 0, texture 0) none, direct, 8- or 16-bit index;
// then the component types. Indexed attributes read a small bounded array. The list is drawn once, then
// as three instanced copies.
#include <cstddef>
#include <cstdint>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"

namespace {

alignas(32) uint8_t g_array[256];
alignas(32) uint8_t g_fifo[256];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The caller's thread draws alone: waking the raster pool for each small input cost more than the input.
  static const bool alone = (GXHostSetWorkers(1), true);
  (void)alone;
  GXInit(g_fifo, sizeof g_fifo);
  for (size_t i = 0; i < sizeof g_array; ++i) g_array[i] = static_cast<uint8_t>(i * 7);
  const GXAttr attrs[4] = {GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_TEX0};
  GXClearVtxDesc();
  for (int i = 0; i < 4; ++i) {
    GXSetVtxDesc(attrs[i], static_cast<GXAttrType>((data[0] >> (2 * i)) & 3));
    GXSetArrayBounded(attrs[i], g_array, static_cast<uint8_t>(data[3] & 15), sizeof g_array);
  }
  if ((data[0] & 3) == 0) GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_PNMTXIDX, (data[3] & 0x80) ? GX_DIRECT : GX_NONE);
  for (uint32_t f = 0; f < 8; ++f) {
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(f), GX_VA_POS, static_cast<GXCompCnt>(data[1] & 1),
                    static_cast<GXCompType>((data[1] >> 1) % 5), static_cast<uint8_t>(data[2] & 31));
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(f), GX_VA_NRM, static_cast<GXCompCnt>((data[1] >> 4) % 3),
                    static_cast<GXCompType>((data[2] >> 5) % 5), 0);
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(f), GX_VA_CLR0, GX_CLR_RGBA,
                    static_cast<GXCompType>((data[1] >> 6) % 6), 0);
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(f), GX_VA_TEX0, GX_TEX_ST, static_cast<GXCompType>(data[2] % 5),
                    static_cast<uint8_t>(data[3] & 15));
  }
  GXSetNumChans(1);
  GXSetNumTexGens(1);
  GXSetChanCtrl(GX_COLOR0A0, (data[3] >> 4) & 1, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT);
  GXSetCullMode(GX_CULL_NONE);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXCallDisplayList(data + 4, static_cast<uint32_t>(size - 4));
  // The same list drawn as three copies, turned and moved apart.
  if (GXHostInstance* copies = GXHostBeginInstances(3)) {
    for (uint32_t i = 0; i < 3; ++i) {
      const float k = static_cast<float>(i);
      const float m[3][4] = {{1, k, 0, 10 * k}, {-k, 1, 0, 5 * k}, {0, 0, 1 + k, 0}};
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) copies[i].mtx[r][c] = m[r][c];
      copies[i].color = 0x80FF40FFu + i;
    }
    GXHostCallDisplayListInstanced(data + 4, static_cast<uint32_t>(size - 4), 3);
  }
  GXDrawDone();
  return 0;
}

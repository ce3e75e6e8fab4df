// The host GX's FIFO: a flush or a copy hands its work to the drawing thread and returns; what the
// queued work reads is what it read at the flush, whatever the game rewrites afterwards; a texture
// copied out of the EFB is read after the copy that writes it. The drawing thread is held at a gate
// the test opens, so nothing here depends on timing: with several participants the frames must be
// those that one participant, drawing at once on the caller, makes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

using gxtest::Argb;
using gxtest::Quad;

// A 4 x 4 RGBA8 texture (one tile) of one colour.
void FillTile(uint8_t* tile, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  for (int i = 0; i < 16; ++i)
    tile[2 * i] = a, tile[2 * i + 1] = r, tile[32 + 2 * i] = g, tile[32 + 2 * i + 1] = b;
}

// Draws a textured quad and a flat one; the flush is handed over while the drawing thread is held (a
// sync that waits for nothing), then the game rewrites the texture, its vertex array and the state
// before the drawing goes on.
std::vector<uint32_t> DrawThenRewrite(uint32_t workers, uint64_t* drawnWhileHeld,
                                      uint32_t* pendingAfterFlush) {
  gxtest::Setup2D();
  GXHostSetWorkers(workers);
  alignas(32) static uint8_t tile[64];
  FillTile(tile, 255, 0x20, 0xC0, 0x60);
  GXTexObj t;
  GXInitTexObj(&t, tile, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  gxtest::UseTexture(t);
  Quad(40, 40, 200, 160, 0xFFFFFFFF, true);
  alignas(32) static float positions[4][3];
  const float corners[4][3] = {{300, 200, 0}, {500, 200, 0}, {500, 400, 0}, {300, 400, 0}};
  std::memcpy(positions, corners, sizeof positions);
  gxtest::Setup2DState();
  GXSetVtxDesc(GX_VA_POS, GX_INDEX8);
  GXSetArrayBounded(GX_VA_POS, positions, sizeof positions[0], sizeof positions);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (uint8_t i = 0; i < 4; ++i) {
    GXPosition1x8(i);
    GXColor1u32(0xD04020FF);
  }
  GXEnd();
  const uint64_t before = GXHostDrawingThreadFlushes();
  GXHostHoldDrawing(true);
  GXPixModeSync();
  *pendingAfterFlush = GXHostPendingTriangles();
  FillTile(tile, 255, 0xFF, 0x00, 0xFF);
  std::memset(positions, 0, sizeof positions);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_ONE, GX_LO_COPY);
  *drawnWhileHeld = GXHostDrawingThreadFlushes() - before;
  GXHostHoldDrawing(false);
  std::vector<uint32_t> efb = gxtest::Efb();
  GXHostSetWorkers(0);
  return efb;
}

TEST(GXFifo, AFlushReturnsBeforeItsWorkIsDrawnAndDrawsWhatItReadAtTheFlush) {
  uint64_t drawn = 0;
  uint32_t pending = 0;
  const std::vector<uint32_t> atOnce = DrawThenRewrite(1, &drawn, &pending);
  EXPECT_EQ(atOnce[100 * 640 + 100], Argb(255, 0x20, 0xC0, 0x60));
  EXPECT_EQ(atOnce[300 * 640 + 400], Argb(255, 0xD0, 0x40, 0x20));
  for (const uint32_t workers : {2u, 4u, 8u}) {
    const std::vector<uint32_t> queued = DrawThenRewrite(workers, &drawn, &pending);
    EXPECT_EQ(pending, 0u) << workers << " workers: the flush took the queue";
    EXPECT_EQ(drawn, 0u) << workers << " workers: nothing was drawn before the gate opened";
    EXPECT_TRUE(queued == atOnce) << workers << " workers";
  }
}

// A shadow-like pass: a quad drawn and copied into a texture, the EFB cleared by the copy, then the
// texture drawn; all of it queued behind the held drawing thread, so that the flush of the last quad
// takes its texture while the copy that writes it is still to run.
std::vector<uint32_t> CopyThenDrawTheCopy(uint32_t workers) {
  gxtest::Setup2D({10, 20, 30, 0});
  GXHostSetWorkers(workers);
  alignas(32) static uint8_t copied[32 * 32 * 4];
  std::memset(copied, 0, sizeof copied);
  GXHostHoldDrawing(true);
  Quad(0, 0, 16, 32, 0x3060F0FF);
  Quad(16, 0, 32, 32, 0xF0A010FF);
  GXSetTexCopySrc(0, 0, 32, 32);
  GXSetTexCopyDst(32, 32, GX_TF_RGBA8, GX_FALSE);
  GXCopyTex(copied, GX_TRUE);
  GXPixModeSync();
  GXTexObj t;
  GXInitTexObj(&t, copied, 32, 32, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&t, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  gxtest::UseTexture(t);
  Quad(100, 100, 164, 164, 0xFFFFFFFF, true);
  GXPixModeSync();
  GXHostHoldDrawing(false);
  std::vector<uint32_t> efb = gxtest::Efb();
  GXHostSetWorkers(0);
  return efb;
}

TEST(GXFifo, ATextureCopiedFromTheEfbIsReadAfterTheCopyThatWritesIt) {
  const std::vector<uint32_t> atOnce = CopyThenDrawTheCopy(1);
  EXPECT_EQ(atOnce[110 * 640 + 110], Argb(255, 0x30, 0x60, 0xF0));
  EXPECT_EQ(atOnce[110 * 640 + 150], Argb(255, 0xF0, 0xA0, 0x10));
  EXPECT_EQ(atOnce[10 * 640 + 10], Argb(255, 10, 20, 30)) << "the copy cleared its source";
  for (const uint32_t workers : {2u, 4u, 8u}) EXPECT_TRUE(CopyThenDrawTheCopy(workers) == atOnce) << workers;
}

}  // namespace

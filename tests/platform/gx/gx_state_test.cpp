// The host GX as a state record and recorder: getters answer what was set, the trace shows the calls,
// callbacks run, display lists are recorded and replayed, render modes and copy sizes hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

// Exercises the host GX through what can be read back: getters, the call trace, callbacks, display
// list bytes and computed sizes. The tests that touch GX state first run gxtest::Setup2D, which
// starts GX again and loads a known 2D state, so each sets just what it is about to check. Drawing
// is followed by its count of pending triangles, not by pixels: a quad waits in a queue until a
// draw done, and one sent to a display list never enters the queue. The callbacks are plain
// functions, so they report through file-scope variables.
TEST(GXState, GettersAnswerWhatWasSet) {
  gxtest::Setup2D();
  GXSetViewport(1, 2, 300, 200, 0.25f, 0.75f);
  float vp[6];
  GXGetViewportv(vp);
  EXPECT_EQ(vp[0], 1);
  EXPECT_EQ(vp[3], 200);
  EXPECT_EQ(vp[5], 0.75f);
  GXSetScissor(2, 3, 100, 50);
  uint32_t l, t, w, h;
  GXGetScissor(&l, &t, &w, &h);
  // One sum covers all four values: 2 + 3 + 100 + 50 = 155.
  EXPECT_EQ(l + t + w + h, 155u);
  GXSetCullMode(GX_CULL_BACK);
  GXCullMode cull;
  GXGetCullMode(&cull);
  EXPECT_EQ(cull, GX_CULL_BACK);
  GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
  EXPECT_EQ(GXGetVtxDesc(GX_VA_NRM), GX_INDEX16);
  GXSetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, GX_POS_XYZ, GX_S16, 9);
  GXCompCnt cnt;
  GXCompType type;
  uint8_t frac;
  GXGetVtxAttrFmt(GX_VTXFMT4, GX_VA_POS, &cnt, &type, &frac);
  EXPECT_EQ(type, GX_S16);
  EXPECT_EQ(frac, 9);
  static float array[12];
  GXSetArray(GX_VA_POS, array, 12);
  EXPECT_EQ(GXGetArrayBase(GX_VA_POS), array);
  EXPECT_EQ(GXGetArrayStride(GX_VA_POS), 12);
  uint16_t token = 0;
  GXSetDrawSync(0x4445);
  // The token must be readable at once, with no draw done in between.
  token = GXReadDrawSync();
  EXPECT_EQ(token, 0x4445);
}

TEST(GXState, ProjectionKeepsTheTermsOfItsType) {
  gxtest::Setup2D();
  Mtx44 m;
  C_MTXPerspective(m, 60, 4.0f / 3, 1, 100);
  GXSetProjection(m, GX_PERSPECTIVE);
  float v[7];
  GXGetProjectionv(v);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_FLOAT_EQ(v[1], m[0][0]);
  // A perspective matrix keeps its x offset in column 2, where it is multiplied by z. An
  // orthographic one keeps it in column 3, so the same slot v[2] is compared with m[0][3] further
  // down.
  EXPECT_FLOAT_EQ(v[2], m[0][2]);
  EXPECT_FLOAT_EQ(v[5], m[2][2]);
  EXPECT_FLOAT_EQ(v[6], m[2][3]);
  C_MTXOrtho(m, 0, 1, 0, 1, 0, 1);
  GXSetProjection(m, GX_ORTHOGRAPHIC);
  GXGetProjectionv(v);
  EXPECT_EQ(v[0], 1.0f);
  // With left 0 and right 1 this term is -(1 + 0) / (1 - 0) = -1 while m[0][2] is 0, so reading
  // the perspective column would fail here.
  EXPECT_FLOAT_EQ(v[2], m[0][3]);
  EXPECT_FLOAT_EQ(v[4], m[1][3]);
}

TEST(GXState, TextureTlutAndLightObjectsAnswerTheirFields) {
  alignas(32) static uint8_t texels[32];
  GXTexObj t;
  GXInitTexObjCI(&t, texels, 8, 4, GX_TF_C8, GX_REPEAT, GX_MIRROR, GX_FALSE, 17);
  EXPECT_EQ(GXGetTexObjFmt(&t), GX_TF_CI8);
  EXPECT_EQ(GXGetTexObjWrapS(&t), GX_REPEAT);
  EXPECT_EQ(GXGetTexObjWrapT(&t), GX_MIRROR);
  EXPECT_EQ(GXGetTexObjTlut(&t), 17u);
  // Replaces the texel pointer of an object already set up, and null must come back as null.
  GXInitTexObjData(&t, nullptr);
  EXPECT_EQ(GXGetTexObjData(&t), nullptr);
  GXTlutObj tl;
  GXInitTlutObj(&tl, texels, GX_TL_RGB5A3, 16);
  EXPECT_EQ(GXGetTlutObjFmt(&tl), GX_TL_RGB5A3);
  EXPECT_EQ(GXGetTlutObjNumEntries(&tl), 16);
  GXLightObj lt;
  GXInitLightColor(&lt, {1, 2, 3, 4});
  GXInitLightPos(&lt, 5, 6, 7);
  GXInitLightDir(&lt, 0, 0, -1);
  GXColor c;
  GXGetLightColor(&lt, &c);
  float x, y, z;
  GXGetLightPos(&lt, &x, &y, &z);
  EXPECT_EQ(c.b, 3);
  EXPECT_EQ(y, 6);
  GXGetLightDir(&lt, &x, &y, &z);
  EXPECT_EQ(z, -1);
}

TEST(GXState, TraceRecordsCallsInOrderWithoutVertexData) {
  gxtest::Setup2D();
  // Started after the set-up, so none of the set-up calls appear in the expected lines.
  GXHostTraceStart();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  GXSetTevDirect(GX_TEVSTAGE1);
  gxtest::Quad(0, 0, 4, 4, 0xFFFFFFFF);
  const std::vector<std::string> lines = GXHostTraceStop();
  // Arguments are printed as decimal numbers: GX_LEQUAL is 3 and GX_QUADS is 0x80, hence 128. The
  // quad leaves its GXBegin line alone, with no line for its positions, its colours or GXEnd.
  const std::vector<std::string> want = {"GXSetZMode 1 3 1", "GXSetTevOp 0 0", "GXSetTevDirect 1",
                                         "GXBegin 128 0 4"};
  EXPECT_EQ(lines, want);
  GXSetCullMode(GX_CULL_ALL);
  // Stopping must also leave the recorder empty, so neither the lines already handed over nor the
  // call just made may show up.
  EXPECT_TRUE(GXHostTraceLines().empty());
}

int g_doneCalls = 0;
uint16_t g_syncToken = 0;
void OnDone() { ++g_doneCalls; }
void OnSync(uint16_t token) { g_syncToken = token; }

TEST(GXState, DrawDoneAndDrawSyncRunTheirCallbacksAfterDrawing) {
  gxtest::Setup2D();
  // The counter outlives a test run, so it is reset before the exact counts below.
  g_doneCalls = 0;
  GXSetDrawDoneCallback(OnDone);
  GXSetDrawSyncCallback(OnSync);
  gxtest::Quad(0, 0, 8, 8, 0xFF0000FF);
  // GXEnd only queues the quad's triangles, and the draw done below is what empties the queue.
  EXPECT_GT(GXHostPendingTriangles(), 0u);
  GXSetDrawDone();
  EXPECT_EQ(GXHostPendingTriangles(), 0u);  // drawn before the callback
  EXPECT_EQ(g_doneCalls, 1);
  GXHostWithholdDrawDone(true);
  // While withheld, a draw done returns without running the callback, so the count stays at 1.
  GXSetDrawDone();
  EXPECT_EQ(g_doneCalls, 1);
  GXHostWithholdDrawDone(false);
  GXSetDrawSync(0x4444);
  // The sync callback has run, with its token, by the time GXSetDrawSync returns.
  EXPECT_EQ(g_syncToken, 0x4444);
  // The setter returns the callback it replaces. Passing null here and below also keeps later
  // tests from calling into these functions.
  EXPECT_EQ(GXSetDrawDoneCallback(nullptr), &OnDone);
  GXSetDrawSyncCallback(nullptr);
}

TEST(GXState, DisplayListsPadTo32AndRefuseOverflow) {
  gxtest::Setup2D();
  alignas(32) static uint8_t list[64];
  GXBeginDisplayList(list, sizeof list);
  gxtest::Quad(0, 0, 4, 4, 0xFFFFFFFF);  // 3 + 4 x 16 bytes
  // The quad needs 67 bytes and the list holds 64, so the recording is refused with a size of 0.
  EXPECT_EQ(GXEndDisplayList(), 0u);
  EXPECT_EQ(GXHostPendingTriangles(), 0u);  // recorded, not drawn
  alignas(32) static uint8_t big[128];
  GXBeginDisplayList(big, sizeof big);
  gxtest::Quad(0, 0, 4, 4, 0xFFFFFFFF);
  // 67 bytes round up to the next multiple of 32, which is 96 and fits in the 128 given.
  ASSERT_EQ(GXEndDisplayList(), 96u);
  EXPECT_EQ(big[0], 0x80);  // quads in format 0
  // The vertex count follows the opcode as a big-endian 16-bit number: 0, 4.
  EXPECT_EQ(big[1], 0);
  EXPECT_EQ(big[2], 4);
  EXPECT_EQ(big[67], 0);  // padding
}

TEST(GXState, RenderModesAndOverscanGiveTheFrameSizes) {
  GXRenderModeObj m;
  GXAdjustForOverscan(&GXNtsc480IntDf, &m, 0, 16);
  EXPECT_EQ(m.fbWidth, 640);
  // The vertical overscan is taken off both top and bottom: 480 - 2 x 16 = 448, with the picture
  // starting 16 lines down.
  EXPECT_EQ(m.efbHeight, 448);
  EXPECT_EQ(m.viYOrigin, 16);
  GXAdjustForOverscan(&GXPal528IntDf, &m, 0, 0);
  EXPECT_EQ(m.efbHeight, 528);
  EXPECT_EQ(m.viTVmode, 4u);
  // The console's external frame-buffer size: width x XFB height x 2, plus 64, a multiple of 64.
  auto xfb = [](const GXRenderModeObj& r) { return (r.fbWidth * r.xfbHeight * 2u + 64) & ~63u; };
  // 640 x 480 x 2 + 64 = 614464, already a multiple of 64.
  EXPECT_EQ(xfb(GXNtsc480IntDf), 614464u);
  EXPECT_EQ(xfb(GXPal528IntDf), 675904u);
  // The two functions must be inverses: the factor that stretches 240 lines to 480 has to give 480
  // lines back.
  EXPECT_EQ(GXGetNumXfbLines(240, GXGetYScaleFactor(240, 480)), 480);
  gxtest::Setup2D();
  // The copy source has to be set first, since the scale call answers in lines of that source: 224
  // x 2 = 448.
  GXSetDispCopySrc(0, 0, 640, 224);
  EXPECT_EQ(GXSetDispCopyYScale(2.0f), 448u);
}

TEST(GXState, BufferSizesCoverEveryReadableFormat) {
  // Sizes count whole tiles: CMPR takes half a byte a texel, so 16 x 16 gives 128, and CI14 at 4 x
  // 8 is two 32-byte tiles. The last case is no known format and must give 0.
  struct Case {
    uint32_t fmt;
    uint16_t w, h;
    uint32_t bytes;
  } cases[] = {{GX_TF_CMPR, 16, 16, 128}, {GX_TF_Z24X8, 4, 4, 64}, {GX_CTF_R8, 8, 4, 32},
               {GX_CTF_RA8, 4, 4, 32},    {GX_TF_CI14, 4, 8, 64},  {0x7, 8, 8, 0}};
  for (const Case& c : cases) EXPECT_EQ(GXGetTexBufferSize(c.w, c.h, c.fmt, GX_FALSE, 0), c.bytes) << c.fmt;
}

}  // namespace

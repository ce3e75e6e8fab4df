// The hardware-state cache: only changes reach GX, the keep-values of the z mode, the TEV operation and
// its multiply-by-two, and a saved record restored.
#include "graphics/gx/GXIhwstates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gx/GXInterface.h"
#include "platform/gx/gx_testing.h"
#include "platform/os/os.h"
#include "platform/vi/vi_testing.h"

namespace {

// SetUp starts the trace last, so the calls that fill the cache at its initialisation never show
// up in a test. Sent() stops the trace and starts a new one, so its lines are those since the
// previous Sent(), and calling it with the result ignored discards earlier traffic.
class HwStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OSInit();
    VIHostUseManualRetrace(true);
    static uint8_t fifo[4096];
    GXInit(fifo, sizeof fifo);
    GXI_gi_Mul2X = 0;
    GXI_HW_States_Init();
    GXHostTraceStart();
  }
  void TearDown() override { GXHostTraceStop(); }
  std::vector<std::string> Sent() {
    std::vector<std::string> lines = GXHostTraceStop();
    GXHostTraceStart();
    return lines;
  }
};

TEST_F(HwStatesTest, OnlyChangesReachGx) {
  // These four settings repeat what GXI_HW_States_Init put in the cache, so they send nothing.
  // Changing a default there breaks this expectation.
  GX_GXSetZMode(1, GX_LEQUAL, 1);
  GX_GXSetCullMode(GX_CULL_FRONT);
  GX_GXSetBlendMode(GX_BM_NONE, 0, 0, GX_LO_NOOP);
  GX_GXSetColorUpdate(1);
  EXPECT_TRUE(Sent().empty());
  GX_GXSetZMode(1, GX_ALWAYS, 1);
  GX_GXSetZMode(1, GX_ALWAYS, 1);
  EXPECT_EQ(Sent(), std::vector<std::string>{"GXSetZMode 1 7 1"});
  // 0xFF and -1 keep the cached value; only the update flag changes.
  GX_GXSetZMode(0xFF, 0xFFFFFFFFu, 0);
  EXPECT_EQ(Sent(), std::vector<std::string>{"GXSetZMode 1 7 0"});
  // The viewport starts unknown, so its first setting always goes through.
  GX_GXSetViewport(0, 0, 640, 528, 0, 1);
  GX_GXSetViewport(0, 0, 640, 528, 0, 1);
  EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(HwStatesTest, TheTevOperationIsSentOnceUntilTheScaleChanges) {
  GXInterface* d = static_cast<GXInterface*>(GDInterface::Create());
  ASSERT_NE(d, nullptr);
  Sent();
  GX_GXSetTevOp(1, GX_DECAL);
  GX_GXSetTevOp(0, GX_MODULATE);
  const std::vector<std::string> first = Sent();
  ASSERT_FALSE(first.empty());
  GX_GXSetTevOp(0, GX_MODULATE);
  EXPECT_TRUE(Sent().empty());
  // Stage and operation stay the same here, so only the new scale can cause a resend. In the
  // expected line the fourth number, 1, is GX's scale by two.
  d->SetMul2X(1);
  GX_GXSetTevOp(0, GX_MODULATE);
  bool scale2 = false;
  for (const std::string& l : Sent()) scale2 |= l == "GXSetTevColorOp 0 0 0 1 1 0";
  EXPECT_TRUE(scale2);
  d->SetMul2X(0);
  delete d;
}

TEST_F(HwStatesTest, ARestoredRecordBecomesTheCacheAndIsSent) {
  // The copy is taken while the cache still holds its initial values, front culling and no alpha
  // update, which the two calls below then change.
  GXI_HW_States saved = g_GXI_HW_States;
  GX_GXSetCullMode(GX_CULL_NONE);
  GX_GXSetAlphaUpdate(1);
  Sent();
  GX_GXRestoreHwStates(&saved);
  const std::vector<std::string> lines = Sent();
  bool cull = false;
  for (const std::string& l : lines) cull |= l == "GXSetCullMode 1";
  EXPECT_TRUE(cull);
  EXPECT_EQ(g_GXI_HW_States.ul_CullMode, static_cast<uint32_t>(GX_CULL_FRONT));
  EXPECT_EQ(g_GXI_HW_States.uc_AlphaUpdate, 0);
  // Asking for the restored value sends nothing, which shows that the restore updated the cache as
  // well as GX.
  GX_GXSetCullMode(GX_CULL_FRONT);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace

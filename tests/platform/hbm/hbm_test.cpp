// The HOME menu stand-in: what it draws with GX over the frozen picture the game prepares, and the
// choices taken from the remote's buttons and from A with the pointer on a button.
#include "platform/hbm/hbm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "platform/gx/mtx.h"
#include "platform/hbm/hbm_testing.h"
#include "platform/pad/wpad.h"
#include "tools/kits/kitwriter.h"

namespace {

class HbmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hbm_testing::Reset();
    HBMCreate(nullptr);
    HBMInit();
  }
  void TearDown() override { HBMDelete(); }

  // One remote: its buttons pressed this frame and its pointer.
  HBMSelectBtnNum Calc(uint32_t trig, float x = 0.0f, float y = 0.0f) {
    KPADStatus status{};
    status.trig = trig;
    HBMControllerData data{};
    data.wiiCon[0] = {&status, x, y, 0};
    return HBMCalc(&data);
  }
};

// The frame the game prepares before HBMDraw: the frozen picture (a mid grey here) under the menu's
// orthographic projection.
std::vector<uint32_t> DrawOverGrey(void (*gameState)() = nullptr) {
  GXSetViewport(0, 0, 640, 480, 0, 1);
  GXSetScissor(0, 0, 640, 480);
  Mtx identity;
  PSMTXIdentity(identity);
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  Mtx44 ortho;
  C_MTXOrtho(ortho, 228, -228, -304, 304, 0, 500);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_NONE);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  GXPosition2f32(-304, -228), GXColor4u8(200, 200, 200, 255);
  GXPosition2f32(304, -228), GXColor4u8(200, 200, 200, 255);
  GXPosition2f32(304, 228), GXColor4u8(200, 200, 200, 255);
  GXPosition2f32(-304, 228), GXColor4u8(200, 200, 200, 255);
  GXEnd();
  if (gameState) gameState();
  HBMDraw();
  std::vector<uint32_t> efb(640 * 528);
  GXHostReadEfb(efb.data(), 640, 528);
  return efb;
}

uint32_t Rgb(const std::vector<uint32_t>& efb, int x, int y) {
  return efb[static_cast<size_t>(y) * 640 + x] & 0xFFFFFF;
}

TEST_F(HbmTest, DrawsAVeiledPictureWithItsButtonsTitleAndPointer) {
  // The pointer on the second button (centred on row 240 of 480).
  Calc(0, 0.3f, 0.1f);
  const std::vector<uint32_t> efb = DrawOverGrey();
  // The game's picture shows through, darkened.
  const uint32_t corner = Rgb(efb, 4, 470);
  EXPECT_LT(corner & 0xFF, 150u);
  EXPECT_GT(corner & 0xFF, 40u);
  // The buttons, the one under the pointer lit; the pointer itself white.
  EXPECT_EQ(Rgb(efb, 125, 155), 0x283264u);
  EXPECT_EQ(Rgb(efb, 125, 245), 0x6E96C8u);
  EXPECT_EQ(Rgb(efb, 125, 335), 0x283264u);
  EXPECT_EQ(Rgb(efb, 416, 264), 0xFFFFFFu);
  // White letters on the title's line and on each button.
  for (int row : {50, 150, 240, 330}) {
    int white = 0;
    for (int dy = -10; dy <= 10; ++dy)
      for (int x = 0; x < 640; ++x) white += Rgb(efb, x, row + dy) == 0xFFFFFFu;
    EXPECT_GT(white, 100) << row;
  }
}

// The game's frame may leave channel swaps, a depth texture, an indirect stage and fog behind it: the menu
// draws the same over them.
TEST_F(HbmTest, DrawsTheSameWhateverStateTheGameLeft) {
  const std::vector<uint32_t> clean = DrawOverGrey();
  const std::vector<uint32_t> after = DrawOverGrey([] {
    GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_RED);
    GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP1, GX_TEV_SWAP1);
    GXSetTevSwapModeTable(GX_TEV_SWAP0, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE);
    GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z8, 0);
    GXSetNumIndStages(1);
    GXSetFog(GX_FOG_LIN, 0.0f, 1.0f, 0.1f, 500.0f, GXColor{255, 0, 0, 255});
  });
  EXPECT_TRUE(clean == after);
}

// A layout archive whose font draws every letter of its texts as a solid block 10 pixels wide.
std::vector<uint8_t> Layout(const std::vector<std::string>& texts) {
  kitwriter::MovieFont font;
  font.pixelHeight = 16, font.ascent = 12, font.descent = 4, font.width = 16, font.height = 16;
  std::vector<uint32_t> codes;
  for (const std::string& t : texts)
    for (char c : t) codes.push_back(static_cast<uint8_t>(c));
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  for (uint32_t c : codes)
    font.glyphs.push_back({c, 0, 0, uint8_t(c == ' ' ? 0 : 10), uint8_t(c == ' ' ? 0 : 12), 0, 12, 12 * 16});
  font.picture.assign(16 * 16, 0xFF);
  return kitwriter::WriteHomeLayout(texts, font);
}

int WhiteOnRow(const std::vector<uint32_t>& efb, int row) {
  int white = 0;
  for (int dy = -10; dy <= 10; ++dy)
    for (int x = 0; x < 640; ++x) white += Rgb(efb, x, row + dy) == 0xFFFFFFu;
  return white;
}

// With a layout archive the menu's texts are its own, drawn with its font's glyphs: wider texts cover more
// of their rows. A damaged archive leaves the menu with its own texts in dots.
TEST_F(HbmTest, DrawsTheLayoutsTextsWithItsGlyphs) {
  std::vector<uint8_t> layout = Layout({"Title", "A", "BBBBBBBBBBBBBBBBBBBB", "C", "Hint"});
  HBMDataInfo info{};
  info.layoutBuf = layout.data();
  info.layoutBufSize = static_cast<uint32_t>(layout.size());
  HBMDelete();
  HBMCreate(&info);
  std::vector<uint32_t> efb = DrawOverGrey();
  // One block of 10 x 12 font pixels at 0.7 menu units a pixel is about 7.4 x 10 screen pixels: the
  // second button's twenty letters cover far more than the first's one.
  EXPECT_GT(WhiteOnRow(efb, 240), 10 * WhiteOnRow(efb, 150) / 2);
  EXPECT_GT(WhiteOnRow(efb, 150), 40);
  EXPECT_GT(WhiteOnRow(efb, 55), 100);  // the title's five letters
  layout[0] = 'X';
  HBMDelete();
  HBMCreate(&info);
  efb = DrawOverGrey();
  for (int row : {50, 150, 240, 330}) EXPECT_GT(WhiteOnRow(efb, row), 100) << row;
}

// The cross lights a button and A chooses it; once the pointer moves, A chooses only what it points at.
TEST_F(HbmTest, TheCrossLightsTheButtonThatAChooses) {
  EXPECT_EQ(Calc(WPAD_BUTTON_HOME), HBM_SELECT_NULL);
  EXPECT_EQ(Calc(WPAD_BUTTON_DOWN), HBM_SELECT_NULL);
  EXPECT_EQ(Calc(WPAD_BUTTON_DOWN), HBM_SELECT_NULL);
  EXPECT_EQ(Calc(WPAD_BUTTON_A), HBM_SELECT_BTN2);
  EXPECT_EQ(Calc(WPAD_BUTTON_UP), HBM_SELECT_NULL);
  EXPECT_EQ(Calc(WPAD_BUTTON_A), HBM_SELECT_BTN1);
  EXPECT_EQ(Calc(WPAD_BUTTON_UP), HBM_SELECT_NULL);
  EXPECT_EQ(Calc(WPAD_BUTTON_UP), HBM_SELECT_NULL);  // round from the first to the last
  EXPECT_EQ(Calc(WPAD_BUTTON_A), HBM_SELECT_BTN2);
  EXPECT_EQ(Calc(0, 0.0f, 195.0f / 240 - 1), HBM_SELECT_NULL);  // the pointer moves between two buttons
  EXPECT_EQ(Calc(WPAD_BUTTON_A, 0.0f, 195.0f / 240 - 1), HBM_SELECT_NULL);
}

TEST_F(HbmTest, ButtonsAndThePointerChoose) {
  // The press that opened the menu is not a choice.
  EXPECT_EQ(Calc(WPAD_BUTTON_HOME), HBM_SELECT_NULL);
  struct Case {
    uint32_t trig;
    float x, y;
    HBMSelectBtnNum choice;
  };
  // Buttons centred on rows 150, 240 and 330 of 480 lines, 60 rows high (pointer y -1 at the top), x
  // within 0.625 of the centre.
  const Case cases[] = {
      {0, 0.0f, 0.0f, HBM_SELECT_NULL},
      {WPAD_BUTTON_B, 0.0f, 0.0f, HBM_SELECT_HOMEBTN},
      {WPAD_BUTTON_HOME, 0.0f, 0.0f, HBM_SELECT_HOMEBTN},
      {WPAD_BUTTON_1, 0.0f, 0.0f, HBM_SELECT_BTN1},
      {WPAD_BUTTON_2, 0.0f, 0.0f, HBM_SELECT_BTN2},
      {WPAD_BUTTON_A, 0.0f, 150.0f / 240 - 1, HBM_SELECT_HOMEBTN},
      {WPAD_BUTTON_A, 0.0f, 250.0f / 240 - 1, HBM_SELECT_BTN1},
      {WPAD_BUTTON_A, 0.6f, 340.0f / 240 - 1, HBM_SELECT_BTN2},
      {WPAD_BUTTON_A, 0.0f, 195.0f / 240 - 1, HBM_SELECT_NULL},   // between two buttons
      {WPAD_BUTTON_A, -0.7f, 150.0f / 240 - 1, HBM_SELECT_NULL},  // left of them
  };
  for (const Case& c : cases)
    EXPECT_EQ(Calc(c.trig, c.x, c.y), c.choice) << c.trig << " " << c.x << "," << c.y;
}

}  // namespace

// The GX back end of the Flash renderer: texture sizes, tiles, mipmaps and compressed blocks; the blend
// stack; the viewport matrix; mask levels; TEV stage counts per fill style; draw splitting and refusals;
// the draw-sync fence wrap.
#include "ui/GRendererWii.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gx/gx_testing.h"

namespace {

// Fields not set here are zero through the braces. The 640 by 448 size matches the viewport that
// Display passes.
GXRenderModeObj g_Mode = [] {
  GXRenderModeObj m{};
  m.fbWidth = 640;
  m.efbHeight = 448;
  m.xfbHeight = 448;
  return m;
}();

// The last value of a traced call, or -1.
long LastArg(const std::vector<std::string>& lines, const std::string& name) {
  // No traced call being found must differ from a call with argument 0, so the start value is -1.
  // The loop does not stop at a match, so a later call overrides an earlier one.
  long v = -1;
  // The added space keeps a name from matching a longer name that begins with it. stol stops at
  // the first character that is not part of a number, so only the first argument is returned.
  for (const std::string& l : lines)
    if (l.rfind(name + " ", 0) == 0) v = std::stol(l.substr(name.size() + 1));
  return v;
}
// Counts lines by plain prefix, with no space added. "GXBegin" therefore counts draws with any
// arguments, while a prefix ending in a number also matches longer numbers: "GXBegin 128 1 4"
// would count a line with 40 vertices too.
int Count(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// Gives each test a new renderer that already has a video mode, which drawing depends on.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { r.SetDependentVideoMode(&g_Mode, nullptr, 0, 0); }
  // The default background has alpha 0, so a plain Display adds no background quad to a trace.
  void Display(unsigned flags = 0, GColor background = GColor(0)) {
    // The frame bounds go in as left, right, top, bottom. They span 12800 by 8960 units over 640
    // by 448 pixels, which is 20 units to a pixel in both directions.
    r.BeginDisplay(background, GViewport(640, 448, 0, 0, 640, 448, flags), 0, 640 * 20, 0, 448 * 20);
  }
  GRendererWiiImpl r;
};

// Sizes count whole tiles, so a partly covered tile costs as much as a full one. For kind 1 a tile
// is 8 by 4 texels in 32 bytes: 9 by 5 needs 2 by 2 tiles, 128 bytes. For kind 4 a tile is 4 by 4
// in 64 bytes, so even a single texel takes 64.
TEST(GTextureWii, SizesPerTileKind) {
  struct Case {
    int kind, w, h;
    uint32_t bytes;
  } cases[] = {
      {0, 16, 16, 128}, {0, 9, 1, 64},   {1, 9, 5, 16 * 8}, {1, 8, 4, 32},
      {4, 5, 3, 8 * 4 * 4}, {2, 4, 4, 32}, {4, 1, 1, 64},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GTextureWiiImpl::GetTextureSize(c.kind, c.w, c.h), c.bytes) << c.kind << " " << c.w << "x" << c.h;
}

// Checks both where a texel lands and the returned pointer, which is one past the last tile
// written and so lets a caller place the next level directly behind.
TEST(GTextureWii, TilesPlaceTexelsAsGxReadsThem) {
  // A 4 × 4 RGBA image: texel (x, y) = (x, y, 10 + x, 100 + y).
  uint8_t src[4 * 4 * 4];
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = src + (y * 4 + x) * 4;
      // Each channel gets a different value range, so a swapped channel or a swapped x and y shows
      // up in the checks.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(10 + x), p[3] = uint8_t(100 + y);
    }
  uint8_t tile[64] = {};
  EXPECT_EQ(GTextureWiiImpl::LoadTextureTile(tile, src, 4, 4, 4, 16), tile + 64);
  // A kind 4 tile holds 16 alpha and red pairs in its first 32 bytes and 16 green and blue pairs
  // in the next 32. Texel (3, 2) is number 11, so its pairs start at bytes 22 and 54.
  const int at = 2 * (4 * 2 + 3);  // texel (3, 2)
  EXPECT_EQ(tile[at], 102);        // alpha
  EXPECT_EQ(tile[at + 1], 3);      // red
  EXPECT_EQ(tile[32 + at], 2);     // green
  EXPECT_EQ(tile[32 + at + 1], 13);

  // Kind 1: 8 × 4 tiles, texels outside the image are not written.
  uint8_t bytes[9 * 2];
  for (int i = 0; i < 18; ++i) bytes[i] = uint8_t(i + 1);
  uint8_t tiles[64];
  // The filler makes untouched bytes visible. It cannot be confused with image data, whose values
  // run from 1 to 18.
  std::memset(tiles, 0xEE, sizeof tiles);
  // Nine texels across need two tiles of 32 bytes, although the second tile receives only column
  // 8.
  EXPECT_EQ(GTextureWiiImpl::LoadTextureTile(tiles, bytes, 9, 2, 1, 9), tiles + 64);
  EXPECT_EQ(tiles[8 * 1 + 7], 9 + 8);  // texel (7, 1)
  EXPECT_EQ(tiles[32], 9);             // texel (8, 0) starts the second tile
  // This would be texel (9, 0), one column past the image.
  EXPECT_EQ(tiles[33], 0xEE);
  EXPECT_EQ(tiles[8 * 2], 0xEE) << "row 2 lies outside the image";
  // Kind 2: each byte followed by 255.
  uint8_t ia[32] = {};
  // Reads the first 16 bytes as a 4 by 4 image with 4 bytes to a row. Each texel becomes two
  // bytes, so texel 1 sits at bytes 2 and 3.
  GTextureWiiImpl::LoadTextureTile(ia, bytes, 4, 4, 2, 4);
  EXPECT_EQ(ia[2], 2);
  EXPECT_EQ(ia[3], 255);
}

// The next level is written over the start of the source, and width and height are updated through
// the pointers, so the caller's old size is gone after the call.
TEST(GTextureWii, MipLevelsAverage) {
  unsigned char row[4 * 4] = {0, 0, 0, 0, 10, 20, 30, 40, 100, 100, 100, 100, 201, 1, 1, 1};
  unsigned w = 4, h = 1;
  // With a height of 1 there is no second row to average, so only horizontal pairs count and the
  // height stays 1. The first bytes give (0 + 10) / 2 = 5, and the second pair gives (100 + 201) /
  // 2 = 150, rounded down.
  GRendererWiiImpl::MakeNextMiplevel(&w, &h, row, 4);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(row[0], 5);
  EXPECT_EQ(row[3], 20);
  EXPECT_EQ(row[4], 150);
  EXPECT_EQ(row[5], 50);
  unsigned char box[4] = {1, 2, 3, 5};
  w = 2, h = 2;
  GRendererWiiImpl::MakeNextMiplevel(&w, &h, box, 1);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(box[0], 2) << "truncated average of 11 / 4";
}

// An 8-byte block holds two 16-bit colours and then four index bytes, one for each row of texels.
// The bytes inside each colour are swapped, while each index byte stays in place and has its four
// 2-bit entries reversed.
TEST(GTextureWii, CompressedBlocksSwapColoursAndReverseIndices) {
  // An 8 × 4 image: two blocks side by side.
  const uint8_t src[16] = {0x12, 0x34, 0x56, 0x78, 0x1B, 0, 0, 0xE4, 1, 2, 3, 4, 5, 6, 7, 8};
  // Room for one whole group of 2 by 2 blocks, 32 bytes, though the image is only one block high.
  uint8_t dst[32] = {};
  GTextureWiiImpl::ConvertCompressed(dst, src, 8, 4);
  EXPECT_EQ(dst[0], 0x34);
  EXPECT_EQ(dst[1], 0x12);
  EXPECT_EQ(dst[2], 0x78);
  EXPECT_EQ(dst[4], 0xE4);  // 00 01 10 11 reversed
  EXPECT_EQ(dst[7], 0x1B);
  EXPECT_EQ(dst[8], 2) << "the right block follows the left in the group";
}

// Storage sides go up to the next power of two and stop at 1024: 100 becomes 128, 600 becomes
// 1024, and 2000 is brought down to 1024. A side that is already a power of two is kept.
TEST(GTextureWii, ImagesGetPowerOfTwoStorage) {
  struct Case {
    GImageBase::ImageFormat format;
    unsigned w, h;
    int gw, gh;
    bool alphaOnly;
  } cases[] = {
      {GImageBase::Image_ARGB_8888, 100, 60, 128, 64, false},
      {GImageBase::Image_ARGB_8888, 128, 64, 128, 64, false},
      {GImageBase::Image_RGB_888, 64, 64, 64, 64, false},
      {GImageBase::Image_A_8, 16, 8, 16, 8, true},
      {GImageBase::Image_A_8, 600, 4, 1024, 4, true},
      {GImageBase::Image_A_8, 2000, 4, 1024, 4, true},
  };
  // Declared before the textures that point to it, so it is destroyed after them.
  GRendererWiiImpl renderer;
  for (const Case& c : cases) {
    const unsigned bpp = c.format == GImageBase::Image_ARGB_8888 ? 4 : c.format == GImageBase::Image_RGB_888 ? 3 : 1;
    // Exactly the bytes that the pitch and height promise, so these images pass the check that the
    // short one below fails.
    std::vector<uint8_t> pixels(c.w * c.h * bpp, 0x40);
    GImageBase image;
    image.Format = c.format;
    image.Width = c.w, image.Height = c.h, image.Pitch = c.w * bpp;
    image.pData = pixels.data();
    image.DataSize = unsigned(pixels.size());
    GTextureWiiImpl t(&renderer);
    ASSERT_TRUE(t.InitTexture(&image)) << c.w;
    EXPECT_EQ(t.GetTexObj()->width, c.gw) << c.w;
    EXPECT_EQ(t.GetTexObj()->height, c.gh);
    EXPECT_EQ(t.IsAlphaOnly(), c.alphaOnly);
    EXPECT_EQ(t.GetWidth(), int(c.w)) << "the size the kit asked for";
    EXPECT_EQ(t.GetTexObj()->mipmap, GX_FALSE);
  }
  // An image whose rows run past its data is refused.
  std::vector<uint8_t> shortData(10);
  GImageBase bad;
  bad.Format = GImageBase::Image_ARGB_8888;
  // Four rows of 16 bytes need 64 bytes, but only 10 are given.
  bad.Width = 4, bad.Height = 4, bad.Pitch = 16, bad.pData = shortData.data(), bad.DataSize = 10;
  GTextureWiiImpl t(&renderer);
  EXPECT_FALSE(t.InitTexture(&bad));
  EXPECT_FALSE(t.IsDataValid());
}

TEST(GTextureWii, MipmappedAndCompressedImagesGetLevels) {
  GRendererWiiImpl renderer;
  std::vector<uint8_t> pixels(8 * 8 * 4, 0x80);
  GImageBase image;
  image.Format = GImageBase::Image_ARGB_8888;
  // The side of 6 becomes 8 in storage, so the level chain starts from 8 and not from the image's
  // own size.
  image.Width = 6, image.Height = 6, image.Pitch = 24, image.pData = pixels.data();
  image.DataSize = unsigned(pixels.size());
  image.MipMapCount = 3;
  GTextureWiiImpl t(&renderer);
  ASSERT_TRUE(t.InitTexture(&image));
  EXPECT_EQ(t.GetTexObj()->mipmap, GX_TRUE);
  // maxLod is the index of the last level, one less than the number of levels.
  EXPECT_FLOAT_EQ(t.GetTexObj()->maxLod, 3.0f) << "8, 4, 2, 1: four levels";
  // The 8 by 8 level takes four 64-byte tiles. The levels of 4, 2 and 1 take one full tile each,
  // for 448 bytes in all.
  EXPECT_EQ(t.GetStorageBytes(), 256u + 64u + 64u + 64u);

  std::vector<uint8_t> blocks(8, 0);
  GImageBase dxt;
  dxt.Format = GImageBase::Image_DXT1;
  // One 4 by 4 block of 8 bytes is the whole image, so there is a single level and maxLod is 0
  // even with mipmapping on.
  dxt.Width = 4, dxt.Height = 4, dxt.pData = blocks.data(), dxt.DataSize = 8;
  GTextureWiiImpl c(&renderer);
  ASSERT_TRUE(c.InitTexture(&dxt));
  EXPECT_EQ(c.GetTexObj()->format, GX_TF_CMPR);
  EXPECT_EQ(c.GetTexObj()->mipmap, GX_TRUE) << "a compressed image always has a level count";
  EXPECT_FLOAT_EQ(c.GetTexObj()->maxLod, 0.0f);
}

TEST(GTextureWii, UpdatableTexturesKeepAlphaAndRefuseLargeSizes) {
  GRendererWiiImpl renderer;
  GTextureWiiImpl t(&renderer);
  // One texel over the 1024 limit. Here an oversized texture is refused, unlike the wide image
  // above, which is scaled down to fit.
  EXPECT_FALSE(t.InitTexture(1025, 16, GImageBase::Image_RGB_888, 0));
  EXPECT_FALSE(t.IsDataValid());
  ASSERT_TRUE(t.InitTexture(8, 8, GImageBase::Image_RGB_888, 1));
  // Three-byte pixels are stored in the same 64-byte tiles as four-byte ones: 256 bytes for the 8
  // by 8 level and 64 for the 4 by 4 level below it.
  EXPECT_EQ(t.GetStorageSize(), 256u + 64u);
  uint8_t rgb[2 * 3] = {1, 2, 3, 4, 5, 6};
  GImageBase image;
  image.Format = GImageBase::Image_RGB_888;
  image.Width = 2, image.Height = 1, image.Pitch = 6, image.pData = rgb, image.DataSize = 6;
  GTexture::UpdateRect rect;
  // The source is two texels wide, so it covers (5, 6) and (6, 6). The checks look at the second
  // one, whose colour is 4, 5, 6.
  rect.DestX = 5, rect.DestY = 6;
  rect.SrcLeft = 0, rect.SrcTop = 0, rect.SrcRight = 2, rect.SrcBottom = 1;
  t.Update(0, 1, &rect, &image);
  // Texel (6, 6): tile 3 of the 8 × 8 level, place (2, 2).
  const uint8_t* tile = t.GetStorage() + 3 * 64;
  // Texel (6, 6) lies in tile column 1 and tile row 1, which is tile 3 in a row of two. Inside it
  // the texel is number 10, so its pairs start at bytes 20 and 52.
  const int at = 2 * (4 * 2 + 2);
  EXPECT_EQ(tile[at], 255) << "alpha stays as filled";
  EXPECT_EQ(tile[at + 1], 4);
  EXPECT_EQ(tile[32 + at], 5);
  EXPECT_EQ(tile[32 + at + 1], 6);
  // A rectangle reaching outside the level writes only what lies inside.
  rect.DestX = 7;
  // From column 7 the second source texel would fall on column 8, outside a level whose last
  // column is 7.
  t.Update(0, 1, &rect, &image);
}

// The caller's reference keeps the texture alive through Clear. The object must then stay usable
// without a renderer: handlers can still be removed and it can still be released.
TEST(GTextureWii, RendererClearTellsHandlersAndUnlinks) {
  struct Handler : GTexture::ChangeHandler {
    void OnChange(GRenderer*, GTexture::ChangeType type) override { events.push_back(type); }
    bool Recreate(GRenderer*) override { return true; }
    std::vector<int> events;
  } handler;
  auto* r = new GRendererWiiImpl();
  GTexture* t = r->CreateTexture();
  EXPECT_EQ(r->GetTextureCount(), 1u);
  // Added before initialisation, so the recorded events cover both the InitTexture and the Clear
  // calls.
  t->AddChangeHandler(&handler);
  ASSERT_TRUE(t->InitTexture(4, 4, GImageBase::Image_A_8, 0));
  r->Clear();
  EXPECT_EQ(r->GetTextureCount(), 0u);
  EXPECT_EQ(handler.events, (std::vector<int>{0, 2}));
  EXPECT_EQ(t->GetRenderer(), nullptr);
  EXPECT_FALSE(t->IsDataValid());
  t->RemoveChangeHandler(&handler);
  // Removing a handler that is no longer registered must be harmless, so the call is repeated.
  t->RemoveChangeHandler(&handler);
  // Both objects are counted by reference, so they are given up with Release and not with delete.
  t->Release();
  r->Release();
}

TEST_F(RendererTest, WithoutAVideoModeNothingDrawsAndCapsFail) {
  GRenderer::RenderCaps caps;
  ASSERT_TRUE(r.GetRenderCaps(&caps));
  EXPECT_EQ(caps.CapBits, 0x4330Du);
  EXPECT_EQ(caps.MaxTextureSize, 1024u);
  EXPECT_EQ(r.CheckDisplayStatus(), 0);
  // Takes back the mode that SetUp installed. From here on the status is 1 and the capability
  // query fails.
  r.ResetVideoMode();
  EXPECT_FALSE(r.GetRenderCaps(&caps));
  EXPECT_EQ(r.CheckDisplayStatus(), 1);
  // Started only after the mode is gone, so an empty trace proves that neither beginning a frame
  // nor submitting a mask reached GX.
  GXHostTraceStart();
  Display();
  r.BeginSubmitMask(GRenderer::Mask_Clear);
  EXPECT_TRUE(GXHostTraceStop().empty());
}

TEST_F(RendererTest, BlendStackKeepsTheNearestRealBlend) {
  Display();
  r.PushBlendMode(GRenderer::Blend_Layer);
  EXPECT_EQ(r.GetCurrentBlend(), 0u) << "types up to 2 do not change the blend";
  r.PopBlendMode();
  r.PushBlendMode(GRenderer::Blend_Add);
  r.PushBlendMode(GRenderer::Blend_Subtract);
  // The numbers compared are the enum values themselves, 8 for add and 9 for subtract, so
  // renumbering the blend types breaks this test.
  EXPECT_EQ(r.GetCurrentBlend(), 9u);
  r.PopBlendMode();
  EXPECT_EQ(r.GetCurrentBlend(), 8u);
  r.PopBlendMode();
  EXPECT_EQ(r.GetCurrentBlend(), 0u);
  r.PopBlendMode();  // empty: nothing
  // An extra pop must leave the depth at 0. An unsigned depth that went below it would become a
  // huge number.
  EXPECT_EQ(r.GetBlendDepth(), 0u);

  // The traced numbers are the arguments of GXSetBlendMode in order: type, source factor,
  // destination factor and logic operation.
  struct Case {
    uint32_t type;
    std::string blend;
  } cases[] = {{20, "GXSetBlendMode 1 4 5 3"}, {3, "GXSetBlendMode 1 2 5 3"}, {9, "GXSetBlendMode 3 1 1 3"},
               {8, "GXSetBlendMode 1 4 1 3"},  {5, "GXSetBlendMode 0 1 0 3"}};
  for (const Case& c : cases) {
    GXHostTraceStart();
    r.ApplyBlendMode(c.type);
    const std::vector<std::string> lines = GXHostTraceStop();
    ASSERT_FALSE(lines.empty());
    // Only the last line is compared, so ApplyBlendMode may issue other GX calls first, but the
    // blend mode has to come at the end.
    EXPECT_EQ(lines.back(), c.blend) << c.type;
  }
}

// The matrix is built when a display begins, so every change of flags or user matrix is followed
// by a new Display. Transform overwrites its arguments, which is why x and y are set again each
// time.
TEST_F(RendererTest, ViewportMatrixMapsTheFrameToClipSpace) {
  Display();
  float x = 0, y = 0;
  r.GetViewportMatrix().Transform(&x, &y);
  EXPECT_FLOAT_EQ(x, -1.0f);
  EXPECT_FLOAT_EQ(y, -1.0f);
  x = 640 * 20, y = 448 * 20;
  r.GetViewportMatrix().Transform(&x, &y);
  EXPECT_FLOAT_EQ(x, 1.0f);
  EXPECT_FLOAT_EQ(y, 1.0f);
  // Into a texture the second row is negated.
  Display(GViewport::View_IsRenderTexture);
  x = 0, y = 0;
  r.GetViewportMatrix().Transform(&x, &y);
  // The same point gave -1 on screen.
  EXPECT_FLOAT_EQ(y, 1.0f);
  // The user matrix applies first.
  r.SetUserMatrix(GMatrix2D::Translation(640 * 10, 0));
  Display();
  x = 0, y = 0;
  r.GetViewportMatrix().Transform(&x, &y);
  // The shift of 6400 units takes the left edge to the middle of the 12800-unit frame, which is 0
  // in clip space. Applied after the viewport matrix, it would give 6399.
  EXPECT_FLOAT_EQ(x, 0.0f);
}

TEST_F(RendererTest, ViewportIsAlignedToEvenPixelsAndBackgroundDrawnWhenOpaque) {
  GXHostTraceStart();
  // Odd edges grow outwards. Columns 3 to 102 fit inside the 102 columns that start at 2, and rows
  // 5 to 55 inside the 52 rows that start at 4.
  r.BeginDisplay(GColor(0), GViewport(640, 448, 3, 5, 100, 51), 0, 100, 0, 100);
  std::vector<std::string> lines = GXHostTraceStop();
  EXPECT_EQ(r.GetViewport().Left, 2);
  EXPECT_EQ(r.GetViewport().Top, 4);
  EXPECT_EQ(r.GetViewport().Width, 102);
  EXPECT_EQ(r.GetViewport().Height, 52);
  EXPECT_EQ(Count(lines, "GXBegin"), 0) << "a transparent background draws no quad";
  GXHostTraceStart();
  Display(0, GColor(10, 20, 30, 255));
  lines = GXHostTraceStop();
  // One primitive of four vertices covers the background once its alpha is 255.
  EXPECT_EQ(Count(lines, "GXBegin 128 1 4"), 1);
}

TEST_F(RendererTest, MaskLevelsDrawAtTheirOwnDepth) {
  Display();
  r.BeginSubmitMask(GRenderer::Mask_Clear);
  EXPECT_EQ(r.GetMaskLevel(), 1);
  EXPECT_TRUE(r.IsSubmittingMask());
  // The second mask begins without ending the first. Submission stays open and the level rises
  // from 1 to 2.
  r.BeginSubmitMask(GRenderer::Mask_Increment);
  EXPECT_EQ(r.GetMaskLevel(), 2);
  float m[3][4];
  GRendererWiiImpl::BuildPositionMatrix(r.GetViewportMatrix(), GMatrix2D::Translation(20, 0), r.GetMaskLevel(), m);
  EXPECT_FLOAT_EQ(m[2][3], -20.0f);
  EXPECT_FLOAT_EQ(m[0][3], -1.0f + 2.0f * 20 / (640 * 20)) << "the shape's matrix applies before the viewport's";
  GXHostTraceStart();
  // Ending submission keeps the level at 2 and only changes the depth test, so content is drawn
  // against the innermost mask.
  r.EndSubmitMask();
  const std::vector<std::string> lines = GXHostTraceStop();
  EXPECT_FALSE(r.IsSubmittingMask());
  // The last argument turns depth writes off, so drawing content leaves the mask's depths intact
  // for later shapes.
  EXPECT_EQ(Count(lines, "GXSetZMode 1 2 0"), 1) << "content passes where the depth equals its level's";
  r.BeginSubmitMask(GRenderer::Mask_Decrement);
  EXPECT_EQ(r.GetMaskLevel(), 1);
  r.DisableMask();
  EXPECT_EQ(r.GetMaskLevel(), 0);
}

// The stage count depends on fill mode, gouraud type, vertex format, colour transform and blend
// together. Each row sets all of them, and both the value returned by Apply and the count sent to
// GX must agree with it.
TEST_F(RendererTest, TevStageCountsPerFillStyle) {
  GRendererWiiImpl::GFxFillStyle& s = r.GetFillStyle();
  GTexture* tex = r.CreateTexture();
  ASSERT_TRUE(tex->InitTexture(8, 8, GImageBase::Image_ARGB_8888, 0));
  GTexture* alpha = r.CreateTexture();
  ASSERT_TRUE(alpha->InitTexture(8, 8, GImageBase::Image_A_8, 0));
  GRenderer::FillTexture fill;
  fill.pTexture = tex;
  GRenderer::Cxform identity, tinted;
  // One changed factor is enough to make the transform differ from the identity, which costs the
  // textured gouraud styles one more stage.
  tinted.M_[0][0] = 0.5f;

  struct Case {
    const char* what;
    uint32_t mode, gouraud;
    GRenderer::VertexFormat vf;
    bool textured;
    bool tint;
    uint32_t blend;
    uint32_t stages, chans;
  } cases[] = {
      {"colour", 1, 0, GRenderer::Vertex_XY16i, false, false, 0, 1, 1},
      {"colour under multiply", 1, 0, GRenderer::Vertex_XY16i, false, false, 3, 2, 1},
      {"bitmap", 2, 0, GRenderer::Vertex_XY16i, true, false, 0, 1, 1},
      {"gouraud colours, format 3", 3, 0, GRenderer::Vertex_XY16iC32, false, false, 0, 1, 1},
      {"gouraud colours, format 4", 3, 0, GRenderer::Vertex_XY16iCF32, false, false, 0, 2, 2},
      {"gouraud 1 texture, identity", 3, 1, GRenderer::Vertex_XY16iCF32, true, false, 0, 1, 1},
      {"gouraud 1 texture, tinted", 3, 1, GRenderer::Vertex_XY16iCF32, true, true, 0, 2, 1},
      {"gouraud 2, identity", 3, 2, GRenderer::Vertex_XY16iCF32, true, false, 0, 3, 2},
      {"gouraud 2, tinted", 3, 2, GRenderer::Vertex_XY16iCF32, true, true, 0, 4, 2},
      {"gouraud 3 textures, tinted", 3, 3, GRenderer::Vertex_XY16iCF32, true, true, 9, 4, 2},
  };
  // Twelve bytes a vertex fit the largest format in the table: two 16-bit coordinates and two
  // 4-byte colours.
  std::vector<uint8_t> vertices(12 * 3, 0);
  for (const Case& c : cases) {
    Display();
    // The loop does not pop what it pushes, so the blend of one row must not reach the next, which
    // begins with its own Display.
    if (c.blend != 0) r.PushBlendMode(static_cast<GRenderer::BlendType>(c.blend));
    // Set before Apply because the vertex format affects the result: the same gouraud colours need
    // one stage in format 3 and two in format 4.
    r.SetVertexData(vertices.data(), 3, c.vf);
    s.ul_Mode = c.mode;
    s.ul_GouraudType = c.gouraud;
    s.ast_Texture[0].pTexture = c.textured ? tex : nullptr;
    // The second texture is null in every row, so the counts for gouraud types 2 and 3 hold
    // without one.
    s.ast_Texture[1].pTexture = nullptr;
    s.SetCxform(c.tint ? tinted : identity);
    GXHostTraceStart();
    const uint32_t stages = s.Apply(&r, GMatrix2D());
    const std::vector<std::string> lines = GXHostTraceStop();
    EXPECT_EQ(stages, c.stages) << c.what;
    EXPECT_EQ(LastArg(lines, "GXSetNumTevStages"), long(c.stages)) << c.what;
    EXPECT_EQ(LastArg(lines, "GXSetNumChans"), long(c.chans)) << c.what;
  }

  // An alpha-only bitmap takes one (white) as its colour.
  Display();
  fill.pTexture = alpha;
  s.SetBitmap(&fill, identity);
  GXHostTraceStart();
  s.Apply(&r, GMatrix2D());
  const std::vector<std::string> lines = GXHostTraceStop();
  // The numbers are the stage and then inputs a, b, c and d. With a as zero and b as one, the TEV
  // formula d + (1 - c)a + cb comes down to c + d, so the texture's own colour plays no part.
  EXPECT_EQ(Count(lines, "GXSetTevColorIn 0 15 12 4 2"), 1);
  // While a mask is submitted every style is one plain stage.
  r.BeginSubmitMask(GRenderer::Mask_Clear);
  // This mode took up to four stages in the table, so a result of 1 shows that the mask overrides
  // the style.
  s.ul_Mode = 3;
  EXPECT_EQ(s.Apply(&r, GMatrix2D()), 1u);
  tex->Release();
  alpha->Release();
}

// First a draw too long for one GX primitive, then draws that must be refused whole, before any
// GXBegin.
TEST_F(RendererTest, TriangleListsSplitAndRefuseBadInput) {
  Display();
  r.FillStyleColor(GColor(255, 0, 0, 255));
  // These make 90000 indices, more than the 16-bit vertex count of GXBegin can hold. The first
  // piece takes 65535, a multiple of 3, so no triangle is cut in two, and the second takes the
  // remaining 24465.
  const int triangles = 30000;
  std::vector<int16_t> vertices(2 * 3, 0);
  std::vector<uint16_t> indices(size_t(triangles) * 3, 0);
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint16_t(i % 3);
  r.SetVertexData(vertices.data(), 3, GRenderer::Vertex_XY16i);
  r.SetIndexData(indices.data(), int(indices.size()), GRenderer::Index_16);
  GXHostTraceStart();
  r.DrawIndexedTriList(0, 0, 3, 0, triangles);
  std::vector<std::string> lines = GXHostTraceStop();
  EXPECT_EQ(Count(lines, "GXBegin 144 0 65535"), 1);
  EXPECT_EQ(Count(lines, "GXBegin 144 0 24465"), 1);
  GRenderer::Stats stats;
  // Passing true also resets the counters, which lets the refused draws below be checked against
  // 0.
  r.GetRenderStats(&stats, true);
  EXPECT_EQ(stats.Triangles, unsigned(triangles));
  // Counts the draw call and not the pieces it was split into.
  EXPECT_EQ(stats.Primitives, 1u);

  struct Bad {
    const char* what;
    GRenderer::IndexFormat index;
    GRenderer::VertexFormat vertex;
    uint16_t firstIndex;
  } bad[] = {{"32-bit indices", GRenderer::Index_32, GRenderer::Vertex_XY16i, 0},
             {"vertex format 2", GRenderer::Index_16, GRenderer::Vertex_XY32f, 0},
             {"index past the vertices", GRenderer::Index_16, GRenderer::Vertex_XY16i, 3}};
  for (const Bad& b : bad) {
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range. The entry is
    // written on every pass and needs no restoring.
    indices[0] = b.firstIndex;
    // The buffer holds 12 bytes, enough for three vertices of two 16-bit values but not of two
    // floats. That format has to be refused before its vertices are read.
    r.SetVertexData(vertices.data(), 3, b.vertex);
    r.SetIndexData(indices.data(), 3, b.index);
    GXHostTraceStart();
    r.DrawIndexedTriList(0, 0, 3, 0, 1);
    EXPECT_EQ(Count(GXHostTraceStop(), "GXBegin"), 0) << b.what;
    r.GetRenderStats(&stats);
    // A refused draw adds nothing to the statistics, so they need no reset between cases.
    EXPECT_EQ(stats.Triangles, 0u) << b.what;
  }
}

// The hardware reports 16-bit tokens while fence numbers are wider, so a wrap count supplies the
// upper part when the two are compared.
TEST(GRenderSyncWii, FencesWrapAt16Bits) {
  GRenderSyncWii_DrawSync sync;
  for (int i = 0; i < 3; ++i) sync.SetFence();
  EXPECT_EQ(sync.GetFenceCounter(), 3u);
  GRenderSyncWii_DrawSync::OnDrawSync(0xFFF0);
  EXPECT_FALSE(GRenderSyncWii_DrawSync::FencePending(0xFFF0));
  EXPECT_TRUE(GRenderSyncWii_DrawSync::FencePending(0x10002)) << "beyond the first wrap";
  // A token lower than the previous 0xFFF0 means the 16-bit value has wrapped. One wrap and token
  // 2 make 65536 + 2 = 0x10002, so that fence is now reached.
  GRenderSyncWii_DrawSync::OnDrawSync(2);
  EXPECT_EQ(GRenderSyncWii_DrawSync::GetWrapCount(), 1u);
  EXPECT_FALSE(GRenderSyncWii_DrawSync::FencePending(0x10002));
  sync.BeginFrame();
  EXPECT_EQ(sync.GetFenceCounter(), 0u) << "a wrap restarts the counter at the next frame";
  EXPECT_EQ(GRenderSyncWii_DrawSync::GetWrapCount(), 0u);
  // The token state is reached through static functions and outlives the local object, so it is
  // not left at 2.
  GRenderSyncWii_DrawSync::OnDrawSync(0);
}

}  // namespace

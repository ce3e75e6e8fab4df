// Transforms, lights and mesh drawing through the GX device: a lit, textured mesh drawn from its stored
// draw command into the EFB and the shown frame, the projection's fit and border, the view stack, the
// light budget and the ambient colour.
#include "graphics/gx/GXItransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/gx/GXIhwstates.h"
#include "graphics/gx/GXImaterial.h"
#include "graphics/gx/GXItexture.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "platform/os/os_report_testing.h"
#include "platform/vi/vi.h"
#include "tests/graphics/gx_device_fixture.h"

namespace {

// Puts a camera, an object matrix, lights and texture state into the GX device, draws, and reads
// the result back from the embedded frame buffer, the GX state or the shared globals. The fixture
// makes a new device for each test, but the view matrix and its stack live in globals that outlast
// it, so they are put back separately. One drawing path hands a raw stored command to the free
// functions, the other binds kit vertex and index buffers and goes through the device's own
// methods. Both use the same quad and an equivalent camera, so the same pixel positions can be
// sampled in either. Projection, view matrix, lighting and texture blending are set before the
// draw that depends on them.
MATH_tdst_Matrix_ Identity() {
  MATH_tdst_Matrix_ m = {};
  m.I.x = m.J.y = m.K.z = 1.0f;
  m.Sx = m.Sy = m.Sz = 1.0f;
  m.w = 1.0f;
  return m;
}

// The field is a quarter turn (pi / 2). With a screen ratio of 0.75, a display height of 448 asks
// for a picture 448 / 0.75 = 597.33 pixels wide, which is less than the 640 available; the
// expected left edges and quad extents below follow from that.
GXI_tdst_Projection Camera(int32_t w, int32_t h) {
  GXI_tdst_Projection c = {};
  c.ul_Perspective = 1;
  c.f_FieldOfVision = 1.5707964f;
  c.f_Near = 1.0f, c.f_Far = 1000.0f;
  c.f_YoverX = 1.0f;
  c.f_ViewportWidth = c.f_ViewportHeight = c.f_ViewportRatio = 1.0f;
  c.ul_FitFlags = 4, c.f_PixelYoverX = 1.0f, c.f_ScreenYoverX = 0.75f, c.ul_RatioMode = 2;
  c.l_DisplayWidth = w, c.l_DisplayHeight = h;
  return c;
}

class GXItransformTest : public gx_test::DeviceTest<> {
 protected:
  // These are globals, not device members, so deleting the device does not reset them. The stack
  // test leaves pushing switched on with a full stack; without this reset the next test's view
  // matrix would be pushed and not loaded. It runs from TearDown, so a test that stops at a fatal
  // assertion is covered too.
  void AfterDevice() override {
    gs_st_Globals.ul_PushViewMatrix = 0;
    gs_st_Globals.ul_ViewStackCount = 0;
  }
};

// An 8 x 8 RGBA8 texture: the left half white, the right half green (source texels blue, green, red,
// alpha).
void LoadHalfAndHalf(GXInterface* d) {
  // Static, so the pointer placed in the descriptor still refers to live storage after this
  // function returns.
  static uint8_t texels[8 * 8 * 4];
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* t = &texels[(y * 8 + x) * 4];
      const bool left = x < 4;
      t[0] = left ? 255 : 0, t[1] = 255, t[2] = left ? 255 : 0, t[3] = 255;
    }
  // A fatal assertion here leaves only this helper. The calling test carries on, so a failed load
  // also shows up as wrong pixel colours further down.
  ASSERT_EQ(GXI_l_Texture_Init(d, 2, 0), 1);
  GXI_tdst_TextureDesc desc = {8, 8, 32, 0, 0, 0.0f, texels, sizeof texels, nullptr, 0};
  ASSERT_EQ(GXI_Texture_Load(d, &desc, 1), 1);
}

// A quad of 10 x 10 units facing the camera, 10 units ahead, drawn from its stored quad command with
// 8-bit indices of position, normal and first coordinates.
struct Mesh {
  // The buffer descriptions and the element hold pointers into this same object, so a Mesh must
  // stay where it was built and outlive the draw. A copy would still point at the arrays of the
  // original.
  float positions[4][3] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
  float normals[1][3] = {{0, 0, -1}};
  float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  alignas(32) uint8_t list[32] = {};
  GXI_tdst_MeshBuffers buffers = {};
  GXI_tdst_Element element = {};
  Mesh() {
    // The command is an opcode byte, then the vertex count as a big-endian 16-bit value (0, 4),
    // then three index bytes a vertex.
    list[0] = static_cast<uint8_t>(GX_QUADS), list[1] = 0, list[2] = 4;
    // Vertex 2, for example, fills bytes 9 to 11 with 2, 0, 2: position 2, the single shared
    // normal 0, coordinates 2. The command ends after 3 + 4 x 3 = 15 bytes; the rest of the 32
    // stays zero, which GX reads as no-operation, and keeps the list at the 32-byte multiple GX
    // requires.
    for (int v = 0; v < 4; ++v) list[3 + v * 3] = static_cast<uint8_t>(v), list[4 + v * 3] = 0, list[5 + v * 3] = static_cast<uint8_t>(v);
    buffers.st_Position = {positions, sizeof positions, 12};
    buffers.st_Normal = {normals, sizeof normals, 12};
    buffers.st_UV0 = {uvs, sizeof uvs, 8};
    buffers.b_HasUV0Buffer = true;
    element = {list, sizeof list, 0, 0, 255, 0, 255, {}};
  }
};

using gx_test::Channel;
using gx_test::EfbAt;

TEST_F(GXItransformTest, ALitTexturedMeshReachesTheFrame) {
  GXInterface* d = device_;
  d->Clear(3, 0xFF000000u);  // black; the first clear shows two frames
  d->BeforeDisplay();
  LoadHalfAndHalf(d);
  GXI_tdst_Projection camera = Camera(640, 448);
  GXI_SetProjectionMatrix(d, &camera);
  MATH_tdst_Matrix_ object = Identity();
  // At distance 10 the half-width 5 gives 0.5; times the horizontal scale 1.3333 and half the
  // screen, 320, that is 213 pixels each side of x = 320, hence 107 to 533.
  object.T.z = 10.0f;
  const uint32_t drawMask = GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  GXI_SetViewMatrix(&object, drawMask, 0);
  GXI_SetTexGen(d, 0, nullptr);

  // Ambient a quarter grey; one white directional light 60 degrees off the normal: 0.25 + 0.5.
  d->i_LightingEnabled = 1;
  d->uc_LightCount = 0, d->ul_LightMask = 0;
  GXI_SetAmbientColor(d, 0xFF404040u);
  MATH_tdst_Matrix_ light = Identity();
  light.T = {0, 0, 0};
  // J is a unit vector (0.75 + 0.25 = 1), and its dot product with the quad's normal (0, 0, -1) is
  // 0.5, the cosine of 60 degrees.
  light.J = {0.8660254f, 0.0f, -0.5f};
  ASSERT_EQ(GXI_SetLight(d, GXI_Cul_LightDirect, 0xFFFFFFFFu, &light, nullptr, 0.0f), 0);
  GXI_SetTextureBlending(d, 1, 0, 0, false);
  EXPECT_EQ(d->i_Texturing, 1);

  Mesh mesh;
  GXI_tdst_DrawState state = {drawMask, 0, 0, 0, 0, 0};
  GXI_DrawTriangles(d, &state, &mesh.buffers, &mesh.element, 1, false);

  // The quad spans about x 107..533, y 25..423; left half of the texture white, right half green.
  const uint32_t left = EfbAt(200, 224), right = EfbAt(440, 224), outside = EfbAt(20, 224);
  // 0x40 is 64, so the sum is 0.251 + 0.5 = 0.751 and the expected channel is 191.
  const int lit = static_cast<int>(255 * (64.0f / 255 + 0.5f));
  EXPECT_NEAR(Channel(left, 16), lit, 5);
  EXPECT_NEAR(Channel(left, 8), lit, 5);
  EXPECT_NEAR(Channel(left, 0), lit, 5);
  EXPECT_NEAR(Channel(right, 16), 0, 5);
  EXPECT_NEAR(Channel(right, 8), lit, 5);
  EXPECT_EQ(outside & 0xFFFFFFu, 0u);

  // Without the light only the ambient quarter remains.
  d->i_LightingEnabled = 1;
  d->ul_LightMask = 0;
  // Nothing is cleared in between and the matrices are unchanged, so the darker value can appear
  // only if this draw replaces the pixels of the first one at equal depth.
  GXI_DrawTriangles(d, &state, &mesh.buffers, &mesh.element, 1, false);
  EXPECT_NEAR(Channel(EfbAt(200, 224), 16), 64, 5);

  // The flip shows what was drawn last: the right half green at the ambient quarter.
  VIHostRetrace();
  d->Flip();
  VIHostRetrace();
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> rgb = VIHostLastFrameRgb(&w, &h);
  ASSERT_EQ(w, 640u);
  // Three bytes a pixel, row by row. The index relies on the width just asserted.
  const uint8_t* px = &rgb[(224u * w + 440u) * 3];
  EXPECT_NEAR(px[0], 0, 8);
  EXPECT_NEAR(px[1], 64, 8);
  EXPECT_NEAR(px[2], 0, 8);
}

TEST_F(GXItransformTest, TheDeviceDrawsTheBoundGeometryBuffers) {
  GXInterface* d = device_;
  d->Clear(3, 0xFF000000u);
  d->BeforeDisplay();
  LoadHalfAndHalf(d);
  gx_test::SetPerspectiveCamera(d);
  d->SetProjectionMatrix(&d->st_Camera);
  // The 597.33 pixel picture is centred in 640: (640 - 597.33) / 2 = 21.33, cut to 21.
  EXPECT_EQ(d->st_Camera.l_ViewportRealLeft, 21);
  d->ul_DrawMask = GXI_Cul_DM_NormalMatrix | GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  MATH_tdst_Matrix_ object = Identity();
  object.T.z = 10.0f;
  d->SetViewMatrix(&object);
  d->EnableLighting(1);
  d->ResetLights();
  // Full white ambient with no lights leaves the texture's colours undimmed, so the samples below
  // can be compared with nearly full channels.
  d->SetAmbientColor(0xFFFFFFFFu);
  d->SetTextureBlending(1, 0, 0, 0);

  GEO_VertexBuffer vb;
  vb.Create(GEO_VertexBuffer::Usage_Default, 4, 1, 0, 4, 0);
  const MATH_tdst_Vector_ corners[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
  const GEO_tdst_UV_ uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (uint32_t i = 0; i < 4; ++i) vb.SetPosition(i, corners[i]), vb.SetTexCoord0(i, uvs[i]);
  vb.SetNormal(0, MATH_tdst_Vector_{0, 0, -1});
  vb.Unlock();
  GEO_IndexBuffer ib;
  ASSERT_TRUE(ib.Create(GEO_IndexBuffer::Usage_Mem2, 6, vb, 0, 0));
  // Two triangles sharing the diagonal from corner 0 to corner 2. Indices 1 and 3 occur once each,
  // so leaving out either triangle would lose half of the quad.
  const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t v = 0; v < 6; ++v) {
    ib.SetPositionIndex(v, order[v]);
    ib.SetNormalIndex(v, 0);
    ib.SetTexCoord0Index(v, order[v]);
    ib.SetColorIndex(v, 0);
  }
  ib.SyncVertexFormat(vb);
  d->apst_BoundVertexBuffers[0] = &vb;
  d->ul_BoundVertexBufferCount = 1;
  d->pst_IndexBuffer = &ib;
  d->DrawTriangles();
  // Both buffers are locals destroyed when the test body ends, while the device lives until
  // TearDown. Unbinding keeps it from holding dangling pointers.
  d->pst_IndexBuffer = nullptr;
  d->ul_BoundVertexBufferCount = 0;
  const uint32_t left = EfbAt(200, 224), right = EfbAt(440, 224);
  EXPECT_GT(left & 0xFF, 240u);
  EXPECT_LT((right >> 16) & 0xFF, 10u);
  EXPECT_GT((right >> 8) & 0xFF, 240u);
}

TEST_F(GXItransformTest, WithoutVertexColoursTheMeshTakesTheConstantColour) {
  GXInterface* d = device_;
  gx_test::SetPerspectiveCamera(d);
  d->SetProjectionMatrix(&d->st_Camera);
  d->ul_DrawMask = GXI_Cul_DM_NoCull | GXI_Cul_DM_ZTest;
  MATH_tdst_Matrix_ object = Identity();
  object.T.z = 10.0f;
  d->SetViewMatrix(&object);
  d->EnableLighting(0);
  d->SetTextureBlending(0xFFFFFFFFu, 0, 0, 0);
  // A red quad with a colour a vertex, and its stored command (position and colour indices).
  GEO_VertexBuffer vb;
  vb.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default, 4, 0, 4, 0, 0);
  const MATH_tdst_Vector_ corners[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
  // Colour words here carry red in the lowest byte: 0xFF0000FF reads back as 0xFF0000 from the
  // frame buffer, and the constant 0xFFFF0000 in the cases as blue, 0x0000FF.
  for (uint32_t i = 0; i < 4; ++i) vb.SetPosition(i, corners[i]), vb.SetColor(i, 0xFF0000FFu);
  vb.Unlock();
  GEO_IndexBuffer ib;
  ASSERT_TRUE(ib.Create(GEO_IndexBuffer::Usage_Mem2, 6, vb, 0, 0));
  const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t v = 0; v < 6; ++v) ib.SetPositionIndex(v, order[v]), ib.SetColorIndex(v, order[v]);
  ib.SyncVertexFormat(vb);
  d->apst_BoundVertexBuffers[0] = &vb;
  d->ul_BoundVertexBufferCount = 1;
  d->pst_IndexBuffer = &ib;
  struct Case {
    uint32_t vertexColors, constantColor, colour, mask;
    uint32_t expected;  // 0xRRGGBB in the EFB
  } cases[] = {
      {1, 0, 0xFF00FF00u, 0, 0xFF0000u},           // the vertex colours
      {0, 0, 0xFF00FF00u, 0, 0x00FF00u},           // the constant colour, engine order
      {1, 1, 0xFFFF0000u, 0, 0x0000FFu},           // the constant-colour switch wins, once
      {1, 0, 0, 0x00FFFF00u, 0xFFFFFFu},           // the colour mask on a copy of the vertex colours
      {1, 0, 0, 0, 0xFF0000u},                     // ... which stay as they were loaded
  };
  // The order of the cases matters. The mask case turns red into white, 0x0000FF with 0xFFFF00
  // filled in, and the last case draws the same buffer without a mask to prove that the loaded
  // colours were not overwritten.
  for (const Case& c : cases) {
    d->Clear(3, 0xFF000000u);
    d->ul_UseVertexColors = c.vertexColors;
    d->ul_UseConstantColor = c.constantColor;
    d->pul_ComputeArea[1] = c.colour;
    d->pul_ComputeArea[2] = c.mask;
    d->DrawTriangles();
    EXPECT_EQ(EfbAt(320, 224) & 0xFFFFFFu, c.expected) << std::hex << c.colour << " " << c.mask;
    // The draw itself clears the switch, so constant colour applies to one draw and has to be
    // requested again for the next.
    EXPECT_EQ(d->ul_UseConstantColor, 0u);
  }
  d->pul_ComputeArea[2] = 0;
  d->pst_IndexBuffer = nullptr;
  d->ul_BoundVertexBufferCount = 0;
}

TEST_F(GXItransformTest, TheTextureListsPalettesKeepTheirColoursInBothTlutFormats) {
  ASSERT_EQ(GXI_l_Texture_Init(device_, 4, 0), 1);
  // Words 0xAARRGGBB: entry 1 a red, entry 2 a blue; without alpha RGB565, with it RGB5A3.
  std::vector<uint32_t> words(256, 0u);
  words[1] = 0x80F80000u;
  words[2] = 0x800000F8u;
  struct Case {
    uint8_t flags;
    // RGB565 keeps the top five bits of 0xF8, 31, giving 31 << 11 = 0xF800 for red and 0x001F for
    // blue. RGB5A3 with alpha 0x80 keeps three alpha bits (4, so 0x4000) and four bits a colour
    // (15), giving 0x4F00 and 0x400F.
    uint16_t red, blue;
  } cases[] = {{0, 0xF800, 0x001F}, {TEX_Cuc_Pal_32Bits, 0x4F00, 0x400F}};
  for (const Case& c : cases) {
    TEX_tdst_Palette_ palette = {};
    palette.pul_Color = words.data();
    palette.uc_Flags = c.flags;
    device_->LoadPalette(&palette, 3);
    const uint8_t* tlut = gs_st_Textures.dst_Palettes[3].p_Data;
    ASSERT_NE(tlut, nullptr);
    // Entries are big-endian 16-bit values, so entry 1 is bytes 2 and 3. Joining them by hand
    // keeps the check independent of the host's byte order.
    EXPECT_EQ(tlut[2] << 8 | tlut[3], c.red) << int(c.flags);
    EXPECT_EQ(tlut[4] << 8 | tlut[5], c.blue) << int(c.flags);
  }
}

TEST_F(GXItransformTest, AStoredCommandWithoutPositionsDrawsNothing) {
  Mesh mesh;
  // Only the position buffer is emptied. The element still has its valid command, so the empty
  // trace shows that the missing positions alone stop the draw before it sends anything to GX.
  mesh.buffers.st_Position = {};
  GXI_tdst_DrawState state = {GXI_Cul_DM_NoCull, 0, 0, 0, 0, 0};
  GXHostTraceStart();
  GXI_DrawTriangles(device_, &state, &mesh.buffers, &mesh.element, 1, false);
  EXPECT_TRUE(GXHostTraceStop().empty());
}

TEST_F(GXItransformTest, TheProjectionFitsTheCameraAndASubViewGetsABorder) {
  struct Case {
    float ratio;
    uint32_t tv;
    uint32_t frameW, frameH;
    int32_t border;
    bool negated;
  };
  // For the half-size view, 597.33 x 0.5 = 298.67 is cut to 298 and 448 x 0.5 is 224. The
  // full-size views take the whole frame instead, 528 lines high under PAL.
  const Case cases[] = {
      {1.0f, VI_NTSC, 640, 448, 0, false},
      {0.5f, VI_NTSC, 298, 224, 1, true},
      {1.0f, VI_PAL, 640, 528, 0, false},
  };
  for (const Case& c : cases) {
    VIHostSetTvFormat(c.tv);
    // The device from SetUp was made for the earlier TV format. The frame buffer size is computed
    // in MakeDevice, so the format must be set first and the device made again.
    DeleteDevice();
    ASSERT_NE(MakeDevice(), nullptr);
    GXI_tdst_Projection cam = Camera(640, 448);
    cam.f_ViewportWidth = cam.f_ViewportHeight = c.ratio;
    GXI_SetProjectionMatrix(device_, &cam);
    EXPECT_EQ(device_->ul_FrameWidth, c.frameW) << c.ratio;
    EXPECT_EQ(device_->ul_FrameHeight, c.frameH) << c.ratio;
    EXPECT_EQ(device_->i_Border, c.border);
    float v[6];
    GXGetViewportv(v);
    EXPECT_EQ(v[2], static_cast<float>(c.frameW));
    EXPECT_EQ(v[3], static_cast<float>(c.frameH));
    uint32_t sx, sy, sw, sh;
    GXGetScissor(&sx, &sy, &sw, &sh);
    EXPECT_EQ(sx, c.border != 0 ? 2u : 0u);
    // The border takes 2 pixels off each side of the scissor, 298 - 4 = 294 wide, while the
    // viewport keeps the full 298.
    EXPECT_EQ(sw, c.frameW - (c.border != 0 ? 4u : 0u));
    EXPECT_EQ(cam.st_Matrix[1][1] < 0.0f, c.negated);
    // Height drives: 448 / 0.75 = 597 pixels wide, centred.
    EXPECT_EQ(cam.l_RealLeft, 21);
    // The scale comes to 1.3333 for all three cases: neither the view ratio nor the TV format
    // changes it.
    EXPECT_NEAR(cam.st_Matrix[0][0], 1.0f / 0.5625f * 0.75f, 1e-5f);
  }
}

TEST_F(GXItransformTest, TheViewMatrixIsScaledAndFlippedOrPushedUntilTheStackIsFull) {
  MATH_tdst_Matrix_ m = Identity();
  m.T = {1, 2, 3};
  GXI_SetViewMatrix(&m, 0, 0);
  // World units are scaled by 20, and the y and z rows are negated: the translation z of 3 becomes
  // -60. With the no-conversion flag the matrix goes in as given, so y keeps its 1 and its
  // translation 2.
  EXPECT_EQ(gs_st_Globals.st_ViewMatrix[0][0], 20.0f);
  EXPECT_EQ(gs_st_Globals.st_ViewMatrix[1][1], -20.0f);
  EXPECT_EQ(gs_st_Globals.st_ViewMatrix[2][3], -60.0f);
  GXI_SetViewMatrix(&m, 0, GXI_Cul_ODF_NoConversion);
  EXPECT_EQ(gs_st_Globals.st_ViewMatrix[1][1], 1.0f);
  EXPECT_EQ(gs_st_Globals.st_ViewMatrix[1][3], 2.0f);

  gs_st_Globals.ul_PushViewMatrix = 1;
  // One place is left, so the first call below fills the stack and the second is refused. The
  // message must therefore appear exactly once and the count must stop at the stack size.
  gs_st_Globals.ul_ViewStackCount = GXI_Cul_ViewStackSize - 1;
  OSHostBeginReportCapture();
  GXI_SetViewMatrix(&m, 0, 0);
  GXI_SetViewMatrix(&m, 0, 0);
  EXPECT_EQ(OSHostEndReportCapture(), "\nMatrix stack full\n");
  EXPECT_EQ(gs_st_Globals.ul_ViewStackCount, GXI_Cul_ViewStackSize);
  // Pushed matrices are not loaded.
  EXPECT_EQ(gs_st_Globals.st_ViewMatrix[1][1], 1.0f);
}

TEST_F(GXItransformTest, AFifthLightIsIgnoredAndTheColourIsRaised) {
  MATH_tdst_Matrix_ lp = Identity();
  device_->uc_LightCount = 0, device_->ul_LightMask = 0;
  // The return value is the slot the light took, 0 to 3, and -1 once the four slots are used. A
  // refused light changes neither the count nor the mask.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GXI_SetLight(device_, GXI_Cul_LightOmni, 0x00102030u, &lp, &lp, 5.0f), i);
  EXPECT_EQ(GXI_SetLight(device_, GXI_Cul_LightOmni, 0x00102030u, &lp, &lp, 5.0f), -1);
  EXPECT_EQ(device_->uc_LightCount, 4);
  EXPECT_EQ(device_->ul_LightMask, 0xFu);
  GXColor c;
  GXGetLightColor(&device_->ast_Lights[0], &c);
  // Stored order: alpha forced to 255, the other bytes raised by 20.
  EXPECT_EQ(c.r, 255);
  EXPECT_EQ(c.g, 0x24);
  EXPECT_EQ(c.b, 0x34);
  EXPECT_EQ(c.a, 0x44);
  // Range 5 world units: k2 = 4 / (5 x 20)^2.
  EXPECT_NEAR(device_->ast_Lights[0].k[2], 4.0f / 10000.0f, 1e-7f);

  GXI_SetAmbientColor(device_, 0x80FF4020u);
  EXPECT_EQ(device_->ul_AmbientColor, 0x80FF4020u);
  // The modulated value goes to the hardware state only, and the base colour stays as set. Were
  // the base overwritten, repeating the call would darken it each time, 0xFF to 0x80 and then to
  // 0x40.
  GXI_ModulateLightsAndAmbientWithColor(device_, 0xFF808080u);
  EXPECT_EQ(device_->ul_AmbientColor, 0x80FF4020u);
  EXPECT_EQ(g_GXI_HW_States.auc_AmbColor[1], 0x80);  // 0xFF x 0x80 / 255
  GXGetLightColor(&device_->ast_Lights[0], &c);
  EXPECT_EQ(c.g, 0x24);  // the light object keeps its own colour
}

TEST_F(GXItransformTest, TexGenSourcesOfTheDisplayReachGX) {
  // The texture-coordinate case sits between the two geometry ones, so the flag has to be cleared
  // and then set again; a flag that was only ever raised would fail.
  const struct {
    GDI_TexGenSource source;
    int32_t fromGeometry;
  } cases[] = {{GDI_TexGenSource_Position, 1}, {GDI_TexGenSource_TexCoord, 0}, {GDI_TexGenSource_Normal, 1}};
  for (const auto& c : cases) {
    device_->SetTexGen(c.source, nullptr);
    EXPECT_EQ(device_->i_TexGenFromGeometry, c.fromGeometry) << c.source;
  }
}

}  // namespace

// A fixed GX program drawn whole and held against a reference picture and its call trace: a clear,
// quads in every texture format the renderer uses (textures made by EFB copies and by hand), a lit and
// fogged display-list mesh in perspective, blended quads and a copy drawn back. On a mismatch the
// picture and trace drawn are left beside the test binary for inspection.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gx/gx.h"
#include "platform/gx/gx_testing.h"
#include "tests/platform/gx/gx_scene.h"

namespace {

// References are read from the source tree, while a failing run writes its own picture and trace
// to the working directory, so a run never replaces them.
const std::string kGolden = std::string(TAVELIN_SOURCE_DIR) + "/tests/platform/gx/golden/";

// Decodes through libpng's simplified API into packed 8-bit RGB. Returns false if the file cannot
// be opened or decoded; in the first case the outputs are left untouched.
bool ReadPng(const std::string& path, std::vector<uint8_t>* rgb, uint32_t* w, uint32_t* h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE, which derives the byte count from it: 640 x 480
  // x 3 = 921600 here.
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  *w = image.width, *h = image.height;
  return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

void WritePng(const std::string& path, const std::vector<uint8_t>& rgb, uint32_t w, uint32_t h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w, image.height = h, image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
}

// Each slot has room for RGBA8, the largest of the six copy formats at 4 bytes a texel; the
// smaller formats fill only the front of theirs.
alignas(32) uint8_t g_copies[6][32 * 32 * 4];
alignas(32) uint8_t g_cmpr[32 * 32 / 2];
alignas(32) uint8_t g_c4[32 * 32 / 2];
alignas(32) uint8_t g_c8[32 * 32];
alignas(32) uint16_t g_tlut16[16];
alignas(32) uint16_t g_tlut256[256];
// The recorded vertices take 12 strips x 26 vertices x 28 bytes (position, normal, colour) = 8736
// bytes, which leaves room for the draw commands.
alignas(32) uint8_t g_list[16384];
alignas(32) uint8_t g_back[64 * 64 * 4];

// Stores the high byte first whatever the host's byte order, as GX texture and palette data
// require: 0xF800 becomes F8 00.
void Be16(uint8_t* p, uint16_t v) { p[0] = static_cast<uint8_t>(v >> 8), p[1] = static_cast<uint8_t>(v); }

// Rewrites every texel and palette entry, so a second DrawScene in the same process starts from
// the same bytes.
void MakeHandTextures() {
  // CMPR: 64 blocks, each a ramp between two colours that change with the block.
  for (int b = 0; b < 64; ++b) {
    uint8_t* blk = g_cmpr + b * 8;
    // The first colour (at least 0xF800) is always above the second (at most 0x079F), and that
    // order selects CMPR's mode of four opaque colours; the other order would bring in a
    // transparent index.
    Be16(blk, static_cast<uint16_t>(0xF800 | ((b & 31) << 6)));
    Be16(blk + 2, static_cast<uint16_t>(0x001F | ((b & 15) << 7)));
    // 0x1B holds the 2-bit indices 0, 1, 2, 3 and the shifted 0x36 holds 0, 3, 1, 2, so every row
    // uses all four colours and neighbouring rows differ.
    for (int r = 0; r < 4; ++r) blk[4 + r] = static_cast<uint8_t>(0x1B << (r & 1));
  }
  for (int i = 0; i < 16; ++i) {
    // The top bit marks an opaque entry with five bits a channel. For i = 3: red 6, green 25, blue
    // 16, giving 0x9B30.
    const uint16_t v =
        static_cast<uint16_t>(0x8000 | (i * 2) << 10 | (31 - i * 2) << 5 | 16);  // RGB5A3 opaque
    Be16(reinterpret_cast<uint8_t*>(&g_tlut16[i]), v);
  }
  for (int i = 0; i < 256; ++i) {
    const uint16_t v =
        static_cast<uint16_t>(((i >> 3) << 11) | ((63 - (i >> 2)) << 5) | ((i * 7) & 31));  // 565
    Be16(reinterpret_cast<uint8_t*>(&g_tlut256[i]), v);
  }
  // Tiled index data: C4 8 x 8 tiles, C8 8 x 4 tiles; the pattern is a function of the texel position.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Both cell numbers run from 0 to 7, so their XOR does too, and only the first eight palette
      // entries are seen.
      const int c4 = ((x / 4) ^ (y / 4)) & 15;
      // Tiles are 32 bytes, four to a row. Texel (13, 10) is in tile 5 at position 21: byte 5 * 32
      // + 10 = 170, low nibble because 21 is odd.
      const int tile4 = (y / 8) * 4 + x / 8, in4 = (y % 8) * 8 + x % 8;
      uint8_t& b4 = g_c4[tile4 * 32 + in4 / 2];
      // Two texels share a byte, the even one in the high nibble, so each write must keep its
      // neighbour's half.
      b4 = static_cast<uint8_t>(in4 & 1 ? (b4 & 0xF0) | c4 : (b4 & 0x0F) | (c4 << 4));
      const int tile8 = (y / 4) * 4 + x / 8, in8 = (y % 4) * 8 + x % 8;
      // The index wraps past 255: texel (31, 31) gives 279, stored as 23.
      g_c8[tile8 * 32 + in8] = static_cast<uint8_t>(x * 8 + y);
    }
  }
}

void TexturedQuadAt(float x, float y, float size, const GXTexObj& t) {
  gxtest::UseTexture(t, GX_MODULATE);
  gxtest::Quad(x, y, x + size, y + size, 0xFFFFFFFF, true);
}

// Both tests draw this scene, so changing a call here can move the trace, the picture and the
// exact hash together.
void DrawScene() {
  gxtest::Setup2D({20, 30, 60, 255});
  GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
  MakeHandTextures();

  // A colourful source at the bottom right, copied into a texture of each copy format.
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  gxtest::Emit({576, 416, 0, 0xFF2010FF, 0, 0}, false);
  gxtest::Emit({608, 416, 0, 0x20FF10C0, 0, 0}, false);
  gxtest::Emit({608, 448, 0, 0x1020FF80, 0, 0}, false);
  gxtest::Emit({576, 448, 0, 0xFFFFFF40, 0, 0}, false);
  GXEnd();
  const GXTexFmt copyFormats[6] = {GX_TF_RGBA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_I4, GX_TF_I8, GX_TF_IA8};
  GXSetTexCopySrc(576, 416, 32, 32);
  for (int i = 0; i < 6; ++i) {
    GXSetTexCopyDst(32, 32, copyFormats[i], GX_FALSE);
    // No clear here: all six copies read the same source quad, which must survive until the last.
    GXCopyTex(g_copies[i], GX_FALSE);
  }
  for (int i = 0; i < 6; ++i) {
    GXTexObj t;
    GXInitTexObj(&t, g_copies[i], 32, 32, copyFormats[i], GX_CLAMP, GX_CLAMP, GX_FALSE);
    TexturedQuadAt(16.0f + 70 * i, 16, 64, t);
  }
  GXTexObj cmpr, c4, c8;
  GXInitTexObj(&cmpr, g_cmpr, 32, 32, GX_TF_CMPR, GX_REPEAT, GX_REPEAT, GX_FALSE);
  TexturedQuadAt(436, 16, 64, cmpr);
  GXTlutObj t16, t256;
  GXInitTlutObj(&t16, g_tlut16, GX_TL_RGB5A3, 16);
  GXInitTlutObj(&t256, g_tlut256, GX_TL_RGB565, 256);
  // The palette slots, 17 and 1, must match the last argument of the GXInitTexObjCI calls that use
  // them.
  GXLoadTlut(&t16, 17);
  GXLoadTlut(&t256, 1);
  GXInitTexObjCI(&c4, g_c4, 32, 32, GX_TF_C4, GX_CLAMP, GX_CLAMP, GX_FALSE, 17);
  GXInitTexObjCI(&c8, g_c8, 32, 32, GX_TF_C8, GX_MIRROR, GX_MIRROR, GX_FALSE, 1);
  TexturedQuadAt(506, 16, 64, c4);
  gxtest::UseTexture(c8, GX_MODULATE);
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  gxtest::Emit({576, 16, 0, 0xFFFFFFFF, 0, 0}, true);
  // Coordinates reach 2 so that the mirrored half of the wrap is drawn as well.
  gxtest::Emit({632, 16, 0, 0xFFFFFFFF, 2, 0}, true);
  gxtest::Emit({632, 80, 0, 0xFFFFFFFF, 2, 2}, true);
  gxtest::Emit({576, 80, 0, 0xFFFFFFFF, 0, 2}, true);
  GXEnd();

  // A lit, fogged mesh in perspective, recorded as a display list of triangle strips.
  GXSetNumTexGens(0);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  // Up to GXEndDisplayList the vertices are recorded, not drawn. The matrices, lights and fog set
  // afterwards therefore still apply, since they are in place when the list is called.
  GXBeginDisplayList(g_list, sizeof g_list);
  const int n = 12;
  for (int row = 0; row < n; ++row) {
    // The count must equal what the loops emit: 13 columns of two vertices, 26 in all.
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT1, static_cast<uint16_t>(2 * (n + 1)));
    for (int col = 0; col <= n; ++col) {
      for (int k = 0; k < 2; ++k) {
        const float u = static_cast<float>(col) / n, v = static_cast<float>(row + k) / n;
        const float hgt = 0.3f * std::sin(u * 6.0f) * std::cos(v * 5.0f);
        // dx and dz are the derivatives of hgt by u and v. The 1 under the root keeps len at 1 or
        // more, so the divisions below are never by zero.
        const float dx = 0.3f * 6.0f * std::cos(u * 6.0f) * std::cos(v * 5.0f);
        const float dz = -0.3f * 5.0f * std::sin(u * 6.0f) * std::sin(v * 5.0f);
        const float len = std::sqrt(dx * dx + 1 + dz * dz);
        GXPosition3f32(u * 4 - 2, hgt, -v * 4);
        GXNormal3f32(-dx / len, 1 / len, -dz / len);
        GXColor1u32(0xC0C0C0FF);
      }
    }
    GXEnd();
  }
  const uint32_t listSize = GXEndDisplayList();
  EXPECT_GT(listSize, 0u);
  Mtx44 p;
  C_MTXPerspective(p, 50, 640.0f / 480.0f, 0.5f, 20);
  GXSetProjection(p, GX_PERSPECTIVE);
  Mtx view, rot, trans;
  PSMTXRotRad(rot, 'x', 0.5f);
  PSMTXTrans(trans, 0, -1.2f, -2.5f);
  // The rotation applies first, then the translation.
  PSMTXConcat(trans, rot, view);
  GXLoadPosMtxImm(view, GX_PNMTX0);
  Mtx nrm;
  PSMTXInvXpose(view, nrm);
  GXLoadNrmMtxImm(nrm, GX_PNMTX0);
  GXSetViewport(0, 100, 640, 380, 0, 1);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT0 | GX_LIGHT1, GX_DF_CLAMP, GX_AF_SPOT);
  GXSetChanAmbColor(GX_COLOR0A0, {40, 40, 50, 255});
  GXLightObj sun, lamp;
  GXInitLightColor(&sun, {255, 230, 180, 255});
  GXInitLightPos(&sun, 1e5f, 1e5f, 1e5f);
  GXInitLightDir(&sun, 0, 0, -1);
  // The channel uses spot attenuation for both lights; these coefficients make the sun's factor a
  // constant 1 at any angle or distance.
  GXInitLightAttn(&sun, 1, 0, 0, 1, 0, 0);
  GXLoadLightObjImm(&sun, GX_LIGHT0);
  GXInitLightColor(&lamp, {60, 120, 255, 255});
  GXInitLightPos(&lamp, -1, 0.5f, -3);
  GXInitLightDir(&lamp, 0, -1, 0);
  GXInitLightSpot(&lamp, 60, GX_SP_COS);
  GXInitLightDistAttn(&lamp, 2, 0.5f, GX_DA_MEDIUM);
  GXLoadLightObjImm(&lamp, GX_LIGHT1);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetCullMode(GX_CULL_NONE);
  // The fog colour equals the clear colour, so far parts of the mesh fade into the background; 0.5
  // and 20 repeat the projection's near and far planes.
  GXSetFog(GX_FOG_PERSP_LIN, 3, 6, 0.5f, 20, {20, 30, 60, 255});
  GXCallDisplayList(g_list, listSize);
  GXSetFog(GX_FOG_NONE, 0, 0, 0, 0, {0, 0, 0, 0});

  // Blended quads over the top in 2D.
  gxtest::Setup2DState();
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_COPY);
  gxtest::Quad(40, 120, 200, 220, 0xFF000080);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
  gxtest::Quad(120, 160, 280, 260, 0x00408080);
  GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_LO_COPY);
  gxtest::Quad(200, 200, 360, 300, 0x40404080);
  // The inverting logic op ignores the quad's colour and flips the bits already in the EFB.
  GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_INV);
  gxtest::Quad(440, 120, 600, 200, 0xFFFFFFFF);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_COPY);

  // A half-size copy of the top left drawn back, and the copy source cleared.
  GXSetTexCopySrc(0, 0, 128, 128);
  // The last argument asks for the 2 x 2 reduction, so the size given is the halved one, 64 for a
  // source of 128.
  GXSetTexCopyDst(64, 64, GX_TF_RGBA8, GX_TRUE);
  GXCopyTex(g_back, GX_FALSE);
  GXTexObj back;
  GXInitTexObj(&back, g_back, 64, 64, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  TexturedQuadAt(16, 400, 64, back);
  GXSetTexCopySrc(576, 416, 32, 32);
  GXSetTexCopyDst(32, 32, GX_TF_RGBA8, GX_FALSE);
  GXCopyTex(g_copies[0], GX_TRUE);
}

TEST(GXGolden, FixedProgramMatchesItsReferencePictureAndTrace) {
  GXHostTraceStart();
  DrawScene();
  // The trace stops before the EFB is read back, so it covers the scene's calls alone.
  const std::vector<std::string> trace = GXHostTraceStop();
  const std::vector<uint32_t> efb = gxtest::Efb();
  std::vector<uint8_t> rgb(640 * 480 * 3);
  for (int i = 0; i < 640 * 480; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(efb[i] >> 16), rgb[3 * i + 1] = static_cast<uint8_t>(efb[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(efb[i]);
  }
  std::vector<uint8_t> want;
  uint32_t w = 0, h = 0;
  const bool haveRef = ReadPng(kGolden + "scene.png", &want, &w, &h);
  int off = 0, worst = 0;
  // The size check also keeps want[i] within bounds.
  if (haveRef && w == 640 && h == 480) {
    for (size_t i = 0; i < rgb.size(); ++i) {
      const int d = std::abs(static_cast<int>(rgb[i]) - static_cast<int>(want[i]));
      off += d > 2;
      worst = d > worst ? d : worst;
    }
  }
  // A missing trace file leaves wantTrace empty, which then fails the comparison.
  std::ifstream traceFile(kGolden + "scene.trace");
  std::vector<std::string> wantTrace;
  for (std::string line; std::getline(traceFile, line);) wantTrace.push_back(line);
  // The limit counts channels, not pixels: at most 921 of 921600 may differ by more than 2. The
  // size of the worst difference is reported but does not decide the result.
  const bool pictureOk = haveRef && w == 640 && h == 480 && off <= 640 * 480 * 3 / 1000;
  if (!pictureOk || trace != wantTrace) {
    WritePng("gx_golden_scene.png", rgb, 640, 480);
    std::ofstream out("gx_golden_scene.trace");
    for (const std::string& line : trace) out << line << "\n";
  }
  EXPECT_TRUE(haveRef) << "no reference picture";
  EXPECT_TRUE(pictureOk) << off << " channels differ by more than 2, at most by " << worst;
  EXPECT_EQ(trace, wantTrace);
}

// The reference picture allows small differences; the exact colours and depths are held by a hash.
TEST(GXGolden, FixedProgramKeepsItsExactColoursAndDepths) {
  DrawScene();
  std::vector<uint32_t> depth(640 * 528);
  GXHostReadEfbDepth(depth.data(), 640, 528);
  const std::vector<uint32_t> efb = gxtest::Efb();
  // The colour hash seeds the depth hash, so one value covers both, including the alpha that the
  // picture drops.
  const uint64_t h = gxtest::Hash(depth.data(), depth.size() * 4, gxtest::Hash(efb.data(), efb.size() * 4));
  EXPECT_EQ(h, 0xf03ac5b7c7e04ae1ull) << std::hex << "0x" << h;
}

}  // namespace

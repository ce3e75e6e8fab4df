// texturewriter TEXTURES MATERIALS: writes a sample of every texture file kind and of every material
// record version into the two folders (the fuzz targets' seed corpora).
#include <cstdio>
#include <string>

#include "tools/bigwriter.h"
#include "tools/materialwriter.h"
#include "tools/texturewriter.h"

using namespace tools;

// Builds each sample in memory and writes it under a fixed name in one of the two folders, the
// textures first and the material records after them. One pixel buffer is cut to the length each
// picture needs, and one OTX description is changed from sample to sample, so the order of those
// steps matters. The exit code is 2 for a wrong argument count, 1 when at least one write failed
// and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: texturewriter TEXTURES MATERIALS\n");
    return 2;
  }
  const std::string tex = argv[1], mat = argv[2];
  bool ok = true;
  // The write stands to the left of `&&`, so it still runs after an earlier failure, and one
  // failure keeps `ok` false to the end.
  auto put = [&](const std::string& path, const std::string& bytes) { ok = WriteWholeFile(path, bytes) && ok; };
  std::string px;
  // 256 bytes: 128 threes, then 128 to 255 rising. As 32-bit pixels that is 32 equal ones and 32
  // different ones, which gives the run-length coder both a repeat and a literal stretch.
  for (int i = 0; i < 8 * 8 * 4; ++i) px.push_back(static_cast<char>(i < 128 ? 3 : i));
  put(tex + "/tga32_rle", TextureFile({.kind = 1, .format = 0x10}, TgaPayload(8, 8, 32, px, true)));
  // 4 x 4 pixels of 3 bytes take 48 bytes, and two map entries of 24 bits take the six letters.
  put(tex + "/tga24_map", TextureFile({.kind = 1, .format = 0x20}, TgaPayload(4, 4, 24, px.substr(0, 48), false, 2, 24, "abcdef")));
  put(tex + "/bmp8", TextureFile({.kind = 2, .format = 0x40}, BmpPayload(8, 4, 8, px.substr(0, 32))));
  put(tex + "/raw16", TextureFile({.kind = 6, .format = 0x30, .width = 4, .height = 4}, px.substr(0, 32)));
  put(tex + "/rawpal12", TextureFile({.kind = 7, .format = 0x40, .width = 8, .height = 8}, RawPalettePayload(1, 2, 3)));
  OtxHeader o;
  o.width = o.height = 16;
  o.levels = 2;
  put(tex + "/otx0_mips", TextureFile({.kind = 10, .format = 0x10}, OtxPayload(o, std::string(OtxLevelBytes(0, 16, 16, 2), 'o'))));
  o.format = 12;
  o.levels = 1;
  // Format 12 has two planes, hence twice the level bytes.
  put(tex + "/otx12", TextureFile({.kind = 10, .format = 0x60}, OtxPayload(o, std::string(2 * OtxLevelBytes(12, 16, 16, 1), 'b'))));
  // Size and level count carry over from the sample before: 16 x 16, one level.
  o.format = 2;
  o.version = 2;
  o.paletteKey = 0x44;
  put(tex + "/otx2_v2", TextureFile({.kind = 10, .format = 0x50}, OtxPayload(o, std::string(OtxLevelBytes(2, 16, 16, 1), 'i'))));
  put(tex + "/procedural", TextureFile({.kind = 5, .format = 0x10}, ProceduralPayload(1, 16, 16, 1)));
  put(tex + "/animated", TextureFile({.kind = 9, .format = 0x10}, AnimatedPayload(3, {{5, 2}, {6, 2}, {7, 2}}, false)));
  put(tex + "/animated_stream", TextureStreamFile(0x1000, {.kind = 9, .format = 0x10}, AnimatedPayload(3, {{5, 2}}, true)));
  put(tex + "/spritegen", TextureFile({.kind = 4, .format = 0x10}, SpriteGenPayload({})));
  put(tex + "/tga_stream", TextureStreamFile(0x1000, {.kind = 1, .format = 0x20}, TgaPayload(2, 2, 24, px.substr(0, 12), false)));
  put(tex + "/palette48", PaletteFile(std::vector<uint32_t>(16, 0x123456), 3));
  // 256 colours of 4 bytes make 1024 bytes; zeros fill the file up to 2176.
  put(tex + "/palette2176", PaletteFile(std::vector<uint32_t>(256, 0x80123456), 4, 2176));

  for (uint32_t v : {1u, 3u, 4u, 5u, 7u, 9u, 10u, 11u}) {
    MultiTextureDesc d;
    d.version = v;
    d.constantColor = 0x66E5E5E5;
    MatLevel a;
    a.flags = 0x3 | 1u << 16 | 5u << 24;
    a.uvU = 0x3F800000;
    a.uvV = 0x3F810001;
    a.textureKey = 0x100;
    // The second level starts as a copy, so it keeps the coordinates and texture key and differs
    // in its flags alone.
    MatLevel b = a;
    b.flags = 0x800 | 4u << 16 | 13u << 20;
    d.levels = {a, b};
    // The first byte chooses the multi-texture record and its version.
    put(mat + "/multitexture_v" + std::to_string(v), std::string(1, static_cast<char>(v)) + MultiTextureRecord(d));
  }
  put(mat + "/multitexture_binary", std::string(1, 7) + MultiTextureRecord({.version = 7, .levels = {MatLevel{}}}, DataForm::kBinary));
  // Here the first byte is 0x80 in place of a version number.
  put(mat + "/multi", std::string(1, static_cast<char>(0x80)) + MultiMaterialRecord({0xFFFFFFFFu, 0x200, 0xFFFFFFFFu}));
  return ok ? 0 : 1;
}

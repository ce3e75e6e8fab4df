// Texture decoding: a texture file's pixels read into a description (TGA run-length packets, plain TGA,
// OTX with its mipmap levels), read and put into the console's tiled and block layouts, and palettised
// pixels widened to 32 bits, in bytes of picture per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/gx/GXItexture.h"
#include "graphics/kit/TEXfile.h"
#include "tools/texturewriter.h"

namespace {

// Bytes repeat every four within a stretch of 64, so sixteen pixels in a row are equal: the first
// sixteen are 0, 1, 2, 3 and the next sixteen 7, 8, 9, 10. That gives the run-length packets real
// runs to encode. The size is widened before multiplying so that it cannot overflow 32 bits.
std::string Picture(uint32_t w, uint32_t h) {
  std::string px(static_cast<size_t>(w) * h * 4, '\0');
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<char>((i / 64) * 7 + (i % 4));  // runs and changes
  return px;
}

// Reads the description once, outside the timing, then times only the content pass. A refused read
// marks the benchmark as skipped and ends it.
void Decode(benchmark::State& state, const std::string& file) {
  TEX_tdst_File_Desc_ info = {};
  info.uw_DescFlags = TEX_Cuw_DF_Info;
  if (TEX_l_File_ReadBuffer(1, &info, file.data(), static_cast<uint32_t>(file.size()), false) == 0) {
    state.SkipWithError("description refused");
    return;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    // Works on a fresh copy, so each iteration starts from the description alone and not from the
    // previous one's bitmap.
    TEX_tdst_File_Desc_ d = info;
    d.uw_DescFlags = TEX_Cuw_DF_Content;
    if (TEX_l_File_ReadBuffer(1, &d, file.data(), static_cast<uint32_t>(file.size()), false) == 0) {
      state.SkipWithError("content refused");
      return;
    }
    // The size is taken before the description is freed. The free belongs inside the loop, or each
    // iteration would leave one more picture in memory.
    bytes += d.ul_BitmapSize;
    benchmark::DoNotOptimize(d.p_Bitmap);
    TEX_File_FreeDescription(&d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_TgaRle32(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  Decode(state, tools::TextureFile({.kind = 1, .format = 0x10}, tools::TgaPayload(w, w, 32, Picture(w, w), true)));
}
BENCHMARK(BM_TgaRle32)->Arg(64)->Arg(256)->Arg(512);

void BM_TgaPlain24(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  // 24-bit pixels need only the first three quarters of the picture: 256 * 256 * 3 = 196,608 of
  // its 262,144 bytes.
  Decode(state, tools::TextureFile({.kind = 1, .format = 0x20},
                                   tools::TgaPayload(w, w, 24, Picture(w, w).substr(0, w * w * 3), false)));
}
BENCHMARK(BM_TgaPlain24)->Arg(256);

void BM_OtxMipmaps(benchmark::State& state) {
  tools::OtxHeader h;
  h.width = h.height = 256;
  h.levels = 5;
  // The filler's size is computed from the same width, height and level count as the header, and
  // must change with them.
  Decode(state, tools::TextureFile({.kind = 10, .format = 0x10},
                                   tools::OtxPayload(h, std::string(tools::OtxLevelBytes(0, 256, 256, 5), 'x'))));
}
BENCHMARK(BM_OtxMipmaps);

// Reads a texture file's content and loads it into the console's layout (`bitsPerPixel`, `sourceFormat`),
// as the hardware load does it, once an iteration.
void LoadToConsole(benchmark::State& state, const std::string& file, uint8_t bitsPerPixel, uint8_t sourceFormat) {
  // The texture table has to be set up before any load; UnloadAll after the loop is its
  // counterpart.
  if (GXI_l_Texture_Init(nullptr, 4, 4) == 0) {
    state.SkipWithError("no texture table");
    return;
  }
  TEX_tdst_File_Desc_ info = {};
  info.uw_DescFlags = TEX_Cuw_DF_Info;
  TEX_l_File_ReadBuffer(1, &info, file.data(), static_cast<uint32_t>(file.size()), false);
  uint64_t bytes = 0;
  for (auto _ : state) {
    TEX_tdst_File_Desc_ d = info;
    d.uw_DescFlags = TEX_Cuw_DF_Content;
    if (TEX_l_File_ReadBuffer(1, &d, file.data(), static_cast<uint32_t>(file.size()), false) == 0) {
      state.SkipWithError("content refused");
      return;
    }
    GXI_tdst_TextureDesc gx = {};
    gx.w_Width = d.uw_Width;
    gx.w_Height = d.uw_Height;
    gx.uc_BitsPerPixel = bitsPerPixel;
    gx.uc_SourceFormat = sourceFormat;
    gx.f_LodBias = -2.0f;
    // gx only borrows the bitmap that d owns, so the texture is unloaded before the description is
    // freed.
    gx.p_Data = static_cast<const uint8_t*>(d.p_Bitmap);
    gx.ul_DataSize = d.ul_BitmapSize;
    if (GXI_Texture_Load(nullptr, &gx, 1) == 0) {
      state.SkipWithError("load refused");
      return;
    }
    // Counts the bytes read from the file's picture, whatever size the console layout takes.
    bytes += d.ul_BitmapSize;
    GXI_Texture_Unload(nullptr, 1);
    TEX_File_FreeDescription(&d);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  GXI_Texture_UnloadAll(nullptr);
}

// A run-length TGA read and tiled into the console's RGBA8 layout.
void BM_TgaToConsoleTiles(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  LoadToConsole(state, tools::TextureFile({.kind = 1, .format = 0x10}, tools::TgaPayload(w, w, 32, Picture(w, w), true)),
                32, 0);
}
BENCHMARK(BM_TgaToConsoleTiles)->Arg(256)->Arg(512);

// An OTX picture of 8-byte blocks read and reordered into the console's block layout (CMPR).
void BM_OtxBlocksToConsoleBlocks(benchmark::State& state) {
  const auto w = static_cast<uint32_t>(state.range(0));
  tools::OtxHeader h;
  // Eight bytes for a block of 4 x 4 pixels is 4 bits a pixel, the depth passed to LoadToConsole
  // below; a 256 x 256 picture takes 32,768 bytes.
  h.format = 5;
  h.width = h.height = w;
  std::string blocks(tools::OtxLevelBytes(5, w, w, 0), '\0');
  // i * 37 alone would repeat every 256 bytes; the added i >> 5 shifts each repeat, so byte 256 is
  // 8 where byte 0 is 0.
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = static_cast<char>(i * 37 + (i >> 5));
  LoadToConsole(state, tools::TextureFile({.kind = 10, .format = 0x60}, tools::OtxPayload(h, blocks)), 4,
                GXI_Cuc_SourceDXT1);
}
BENCHMARK(BM_OtxBlocksToConsoleBlocks)->Arg(256)->Arg(512);

void BM_Convert8To32(benchmark::State& state) {
  std::vector<uint32_t> pal(256);
  // Opaque greys, entry 0x12 being 0xFF121212. Red and blue are equal, so swapping them leaves the
  // value unchanged.
  for (uint32_t i = 0; i < 256; ++i) pal[i] = 0xFF000000u | i * 0x10101u;
  std::vector<uint8_t> src(256 * 256);
  // 13 is odd, so each 256 pixels in a row use every palette entry exactly once.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 13);
  std::vector<uint32_t> dst(src.size());
  for (auto _ : state) {
    TEX_Convert_8To32SwapRB(dst.data(), src.data(), pal.data(), 256, static_cast<uint32_t>(src.size()));
    benchmark::DoNotOptimize(dst.data());
  }
  // Counts the widened output, four bytes a pixel: 262,144 bytes an iteration from 65,536 source
  // bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dst.size() * 4));
}
BENCHMARK(BM_Convert8To32);

}  // namespace

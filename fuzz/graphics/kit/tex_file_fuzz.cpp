// Reads a mutated texture file in both forms (archive and load stream), as a description and then its
// content (also at the 32 bits a 24-bit picture may be raised to), and the same bytes as a palette file;
// everything the reads made is freed again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/MEMdyn.h"
#include "graphics/kit/TEXfile.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXprocedural.h"

namespace {

void FreeKindData(TEX_tdst_File_Desc_* d) {
  void* k = d->st_Tex.p_KindData;
  if (k == nullptr) return;
  if (d->st_Tex.uc_Type == TEX_FP_Animated) _MEM_Free(k);
  if (d->st_Tex.uc_Type == TEX_FP_Procedural && d->st_Tex.ul_FontDesc < TEX_Cl_ProceduralTypes) {
    TEX_tdst_Procedural_ p = {};
    p.p_Data = k;
    TEX_gast_ProceduralInterface[d->st_Tex.ul_FontDesc].pfn_Free(&p);
  }
  // Sprite generators live as long as the program: one per key, so the fuzzer's one key makes one.
  d->st_Tex.p_KindData = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    TEX_List_Init();
    TEX_Procedural_Init();
    return true;
  }();
  (void)once;
  const std::vector<char> bytes(data, data + size);
  const auto n = static_cast<uint32_t>(bytes.size());
  for (bool speed : {false, true}) {
    TEX_tdst_File_Desc_ d = {};
    d.uw_DescFlags = TEX_Cuw_DF_Info;
    // Contents are read only for pictures of up to 256 x 256: the reader sizes its output by the
    // declared dimensions, and larger ones only cost time.
    if (TEX_l_File_ReadBuffer(0x1000, &d, bytes.data(), n, speed) != 0 &&
        static_cast<uint32_t>(d.uw_Width) * d.uw_Height <= 256u * 256u) {
      d.uw_DescFlags = TEX_Cuw_DF_Content;
      TEX_l_File_ReadBuffer(0x1000, &d, bytes.data(), n, speed);
      if (d.p_Bitmap != nullptr && d.ul_BitmapSize != 0) {
        volatile uint8_t last = static_cast<uint8_t*>(d.p_Bitmap)[d.ul_BitmapSize - 1];
        (void)last;
      }
      // The depth decision may raise a 24-bit picture to 32 bits before its content is read.
      if (d.uc_BPP == 24) {
        d.uc_BPP = 32;
        d.uw_DescFlags = TEX_Cuw_DF_Content;
        if (TEX_l_File_ReadBuffer(0x1000, &d, bytes.data(), n, speed) != 0 && d.ul_BitmapSize != 0) {
          volatile uint8_t last = static_cast<uint8_t*>(d.p_Bitmap)[d.ul_BitmapSize - 1];
          (void)last;
        }
      }
    }
    FreeKindData(&d);
    TEX_File_FreeDescription(&d);
  }
  TEX_tdst_Palette_ p = {};
  if (TEX_File_LoadPaletteBuffer(&p, bytes.data(), n, 0) != 0) _MEM_Free(p.pul_Color);
  return 0;
}

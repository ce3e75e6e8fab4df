// Reads a mutated material record: the first byte chooses the type (multi-material or multi-texture)
// and the version, the rest is the record; the material made is released again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "graphics/kit/MATstruct.h"
#include "graphics/kit/TEXlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    TEX_List_Init();
    MAT_Init();
    LOA_InitModule();
    return true;
  }();
  (void)once;
  if (size < 1) return 0;
  const uint8_t head = data[0];
  std::vector<char> record(data + 1, data + size);
  char* cursor = record.data();
  const char* end = record.data() + record.size();
  LOA_ClearReadError();
  MAT_gul_GroFileSize = (head & 0x40) != 0 ? 64 : 0;
  if ((head & 0x80) != 0) {
    MAT_tdst_Multi_* m = MAT_pst_CreateMultiFromBuffer(nullptr, &cursor, end, nullptr, 0);
    if (m != nullptr) {
      // No archive knows the keys: resolving the references writes nothing, and the entries stay empty.
      LOA_Resolve();
      for (int32_t i = 0; i < m->l_NumberOfSubMaterials; ++i) m->dpst_SubMaterial[i] = nullptr;
      m->st_Id.l_NbRef = 1;
      MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(m));
    }
  } else {
    MAT_tdst_MultiTexture_* m = MAT_pst_CreateMultiTextureFromBuffer(nullptr, &cursor, end, nullptr, head & 0x0F);
    if (m != nullptr) {
      m->st_Id.l_NbRef = 1;
      MAT_Release(reinterpret_cast<MAT_tdst_Material_*>(m));
    }
  }
  return 0;
}

// The multi-material's record: the count of sub-materials, then one graphic-object key per entry, each
// a deferred reference the loader resolves into the entry.
#include <cstring>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/MATstruct.h"

MAT_tdst_Multi_* MAT_pst_CreateMultiFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, void*,
                                               uint32_t) {
  // Host: the world being loaded is the loader's own record of it (the console stored it here again).
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || *cursor > end) return nullptr;
  if (end - *cursor < 4) return nullptr;
  const uint32_t count = _LOA_ReadULong(cursor, end);
  // Every entry is one key: a count the record cannot hold is damage.
  if (static_cast<uint64_t>(count) * 4 > static_cast<uint64_t>(end - *cursor) || count > 0x7FFFFFFF) return nullptr;
  MAT_tdst_Multi_* m = MAT_pst_CreateMulti(nullptr);
  if (m == nullptr) return nullptr;
  MAT_AllocMultiMaterial(reinterpret_cast<MAT_tdst_Material_*>(m), static_cast<int32_t>(count));
  if (count != 0 && m->dpst_SubMaterial == nullptr) {
    MAT_FreeMultiMaterial(reinterpret_cast<MAT_tdst_Material_*>(m));
    return nullptr;
  }
  for (uint32_t i = 0; i < count; ++i) {
    m->dpst_SubMaterial[i] = nullptr;
    const uint32_t key = _LOA_ReadULong(cursor, end);
    if (key != 0xFFFFFFFFu)
      _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(&m->dpst_SubMaterial[i]), GEO_ul_Load_ObjectCallback, 1);
  }
  return m;
}

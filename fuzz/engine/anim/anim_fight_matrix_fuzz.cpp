// Fight-matrix files: every byte string is read into the database, whose matrices are read through.
#include <cstddef>
#include <cstdint>

#include "engine/anim/AGfightmatrix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AG_FightMatrixDB* db = AG_FightMatrixDB::Get();
  db->Unload();
  if (db->LoadBin(data, static_cast<uint32_t>(size))) {
    volatile uint32_t sink = db->ul_DefaultWord + db->aul_Extra[2];
    for (uint32_t i = 0; i < db->ul_Count; ++i)
      sink = sink + db->pst_Matrices[i].ul_Word6 + db->pst_Matrices[i].uc_Byte1;
    (void)sink;
  }
  db->Unload();
  return 0;
}

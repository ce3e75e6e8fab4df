// Reads a mutated grass field record: the first byte is the record version, bit 0 of the second says
// whether it is read as a pre-built load stream, the rest is the record's body. A field that is read is
// checked for the links its render follows, its blades are built for every patch, and it is released.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "graphics/effects/GrassField.h"
#include "graphics/kit/GEOStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    LOA_InitModule();
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  std::vector<char> record(data + 2, data + size);
  // A pattern of more than 256 blades (the loader takes up to 65,536) is made smaller: its generation
  // draws a dozen locked random numbers per blade, and the builder walks it for every patch, which cost
  // far more than reading the record. Larger counts still reach the loader's refusal.
  const uint32_t v = data[0];
  const size_t slot = 16 + (v >= 2 ? 4 : 0) + (v >= 3 ? 4 : 0) + (v >= 4 ? 4 : 0);
  const size_t count = 20 + (v >= 4 ? 48 : 0) + GRA_Cul_NbSlots * slot + 8 + (v >= 3 ? 12 : 0) + 4;
  if (record.size() >= count + 4) {
    auto* at = reinterpret_cast<uint8_t*>(record.data() + count);
    uint32_t blades = at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
    if (blades > 256 && blades <= 65536) blades &= 255;
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(blades >> (8 * i));
  }
  char* cursor = record.data();
  const char* end = record.data() + record.size();
  LOA_gb_SpeedMode = data[1] & 1u;
  BIG_gi_ReadMode = (data[1] & 1u) != 0 ? 2 : 0;
  auto* f = static_cast<GRA_tdst_GrassField*>(
      GRA_GrassField_CreateFromBuffer(nullptr, &cursor, end, nullptr, data[0]));
  LOA_gb_SpeedMode = 0;
  BIG_gi_ReadMode = 0;
  if (cursor < record.data() || cursor > end) __builtin_trap();
  LOA_Resolve();
  LOA_ClearReadError();
  if (f == nullptr) return 0;
  const GRA_GrassTree& t = *f->pst_Tree;
  for (size_t i = 0; i < t.nodes.size(); ++i) {
    const GRA_GrassNode& n = t.nodes[i];
    if (n.uw_Second == GRA_Cuw_Leaf ? n.uw_First >= t.patches.size()
                                    : (n.uw_First <= i || n.uw_Second <= i || n.uw_Second >= t.nodes.size()))
      __builtin_trap();
  }
  if (f->pst_Options->ul_LevelCount > GRA_Cul_MaxLevels) __builtin_trap();
  // Every slot takes blades from some object, so the builder walks the whole pattern over every patch.
  static uint8_t stand_in;
  for (GRA_GrassMeshSlot& s : f->ast_Slots) s.pst_Object = reinterpret_cast<OBJ_tdst_GameObject_*>(&stand_in);
  GRA_GrassField_UpdateNormalizedProb(f);
  for (size_t i = 0; i < t.patches.size() && i < 4; ++i) {
    GRA_PatchStreams streams{};
    GRA_CreatePatchInstanceBuffers(f, &f->pst_Tree->patches[i], &streams);
    for (GEO_cl_InstanceStream* s : streams.apst_Streams) delete s;
  }
  for (GRA_GrassMeshSlot& s : f->ast_Slots) s.pst_Object = nullptr;
  f->st_Id.l_NbRef = 0;
  GRA_GrassField_Free(f);
  return 0;
}

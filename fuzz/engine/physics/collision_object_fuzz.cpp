// Reads the input as a collision object file; a mesh gets its neighbours and its box partition built
// (rebuilt when the file held one), and a game material looked up for each element; then it is freed.
#include "collision_fuzz.h"
#include "engine/physics/COL.h"

namespace {
constexpr uint32_t kMaxProximityTriangles = 128;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return col_fuzz::Run(data, size, [](const char* file, uint32_t length) {
    COL_tdst_Cob_* cob = COL_pst_LoadCob(file, length);
    if (cob == nullptr) return;
    if (cob->uc_Type == COL_C_Zone_Triangles) {
      // The neighbour search compares every triangle with every other: a mesh of a few hundred takes all
      // of an input's time, and a small one runs the same code.
      auto* triangles = static_cast<COL_tdst_IndexedTriangles_*>(cob->p_Data);
      uint32_t count = 0;
      for (uint32_t e = 0; e < triangles->ul_NbElements; ++e)
        count += triangles->dst_Element[e].uw_NbTriangles;
      if (count <= kMaxProximityTriangles) COL_ComputeProximity(cob);
      // A partition the file held is kept, then rebuilt; one built here would only be built again.
      const bool held = triangles->pst_OK3 != nullptr;
      COL_OK3_BuildMesh(cob, 0);
      if (held) COL_OK3_BuildMesh(cob, 1);
      for (uint32_t e = 0; e < triangles->ul_NbElements; ++e)
        COL_pst_GMat_Get(cob, &triangles->dst_Element[e]);
    }
    COL_FreeCob(cob);
  });
}

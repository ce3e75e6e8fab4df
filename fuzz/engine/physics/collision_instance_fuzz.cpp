// Reads the input as a collision instance file, resolves it against a set of three zones on an object,
// duplicates and reinitialises it, and frees both objects' collision data.
#include <cstring>

#include "collision_fuzz.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "framework/MEMdyn.h"

namespace {

struct Object {
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_ExtraParts_ x{};
  MATH_tdst_Matrix_ m{};
  Object() {
    o.ul_IdentityFlags = OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_Extended;
    o.pst_Extended = &x;
    o.pst_GlobalMatrix = &m;
    MATH_SetIdentityMatrix(&m);
    x.pst_Col = COL_pst_AllocBase();
  }
};

COL_tdst_ColSet_* ThreeZones() {
  COL_tdst_ColSet_* set = COL_AllocColSet();
  set->ast_Zones = static_cast<COL_tdst_ZDx_*>(_MEM_p_Alloc(3 * sizeof(COL_tdst_ZDx_), nullptr));
  for (uint8_t i = 0; i < 3; ++i) {
    void* shape = _MEM_p_Alloc(COL_Cul_ShapeBlockSize, nullptr);
    std::memset(shape, 0, COL_Cul_ShapeBlockSize);
    set->ast_Zones[i] = {0, static_cast<uint8_t>(i + 1), 0, 0, shape};
  }
  set->uc_NbZones = 3;
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return col_fuzz::Run(data, size, [](const char* file, uint32_t length) {
    COL_tdst_Instance_* instance = COL_pst_LoadInstance(file, length);
    if (instance == nullptr) return;
    COL_tdst_ColSet_* set = ThreeZones();
    instance->pst_ColSet = set;
    Object a, b;
    a.x.pst_Col->pst_Instance = instance;
    COL_ResolveRefs(&a.o);
    // The set stays with its holders; one more hold keeps it to the end here.
    ++set->uw_RefCount;
    if ((a.o.ul_IdentityFlags & OBJ_IdFlag_ColInstance1) != 0) {
      COL_DuplicateInstance(&b.o, &a.o, 0);
      COL_Reinit(&b.o);
    }
    COL_Reinit(&a.o);
    COL_Free(&a.o);
    COL_Free(&b.o);
    if (--set->uw_RefCount == 0) COL_FreeColSet(set);
  });
}

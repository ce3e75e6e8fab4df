// Reads the input as a collision map file with its event objects and line elements, reinitialises and
// turns the lines on an object holding the map, and frees it.
#include "collision_fuzz.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLevent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return col_fuzz::Run(data, size, [](const char* file, uint32_t length) {
    COL_tdst_ColMap_* map = COL_pst_LoadColMap(file, length);
    if (map == nullptr) return;
    OBJ_tdst_GameObject_ o{};
    OBJ_tdst_ExtraParts_ x{};
    COL_tdst_Base_ base{};
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    o.ul_IdentityFlags = OBJ_IdFlag_ColMap | OBJ_IdFlag_Extended;
    o.pst_Extended = &x;
    o.pst_GlobalMatrix = &m;
    x.pst_Col = &base;
    base.pst_ColMap = map;
    // The map's collision objects are keys not loaded here: only its own event objects are reached.
    map->uc_Flags |= 1;
    m.I = {0, 0, 1};
    m.K = {-1, 0, 0};
    m.lType |= MATH_Ci_Rotation;
    const MATH_tdst_Vector_ point{1, 2, 3};
    EvtObj_FlipForZOnTop(&o, &m, &point);
    EvtObj_Reinit(map->pst_EventObject);
    COL_FreeColMap(&base);
  });
}

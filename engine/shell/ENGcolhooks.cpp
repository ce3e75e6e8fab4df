// What the collision module asks of the geometry kit, filled at start-up: the geometric object of an
// object's visual, and a triangle collision mesh made from a geometry (points scaled by the object's
// matrix scale; elements and triangles from the index buffers with compressed vertices, else from the
// element triangle arrays); and what ray casts ask of the shell: the object flag filter and the main actor.
#include "engine/shell/ENGcolhooks.h"

#include <cstring>

#include "engine/anim/ANIplay.h"
#include "engine/base/MATHmatrix.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_Wind.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/COL.h"
#include "engine/physics/COLMain.h"
#include "engine/physics/COLray.h"
#include "engine/physics/WIND.h"
#include "engine/shell/OBJload.h"
#include "engine/script/AI.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJorient.h"
#include "engine/shell/WORinit.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOobject.h"

namespace {

void* Zeroed(uint64_t size) {
  if (size == 0 || size > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(size), nullptr);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
  return p;
}

void* GetGeometry(OBJ_tdst_GameObject_* object) {
  auto* g = static_cast<GRO_tdst_Struct_*>(OBJ_p_GetGro(object));
  return g != nullptr && g->i_Type == GEO_C_TypeGeometric ? g : nullptr;
}

bool MeshFromGeometry(OBJ_tdst_GameObject_* object, void* geometry, COL_tdst_IndexedTriangles_* mesh) {
  const auto* geo = static_cast<const GEO_tdst_Object_*>(geometry);
  if (geo == nullptr || geo->st_Id.i_Type != GEO_C_TypeGeometric) return false;
  const bool compressed = (geo->ul_Flags & GEO_C_Flag_CompressedPoints) != 0;
  const uint32_t nbPoints = compressed ? geo->st_VertexBuffer.GetNumPosition()
                                       : static_cast<uint32_t>(geo->l_NbPoints > 0 ? geo->l_NbPoints : 0);
  if (nbPoints == 0 || (!compressed && geo->dst_Point == nullptr)) return false;
  if (geo->l_NbElements <= 0 || geo->dst_Element == nullptr) return false;
  MATH_tdst_Vector_ scale{1.0f, 1.0f, 1.0f};
  if (object != nullptr && object->pst_GlobalMatrix != nullptr)
    MATH_GetScale(&scale, object->pst_GlobalMatrix);

  mesh->dst_Point = static_cast<MATH_tdst_Vector_*>(Zeroed(uint64_t{nbPoints} * sizeof(MATH_tdst_Vector_)));
  const uint32_t nbElements = static_cast<uint32_t>(geo->l_NbElements);
  mesh->dst_Element = static_cast<COL_tdst_ElementIndexedTriangles_*>(
      Zeroed(uint64_t{nbElements} * sizeof(COL_tdst_ElementIndexedTriangles_)));
  if (mesh->dst_Point == nullptr || mesh->dst_Element == nullptr) return false;
  mesh->ul_NbPoints = nbPoints;
  mesh->ul_NbElements = nbElements;
  for (uint32_t i = 0; i < nbPoints; ++i) {
    MATH_tdst_Vector_ p = {0.0f, 0.0f, 0.0f};
    if (compressed)
      geo->st_VertexBuffer.GetPositionCmpr(i, &p);
    else
      p = geo->dst_Point[i];
    mesh->dst_Point[i] = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
  }
  for (uint32_t e = 0; e < nbElements; ++e) {
    const GEO_tdst_ElementIndexedTriangles_& from = geo->dst_Element[e];
    COL_tdst_ElementIndexedTriangles_& to = mesh->dst_Element[e];
    const GEO_IndexBuffer& ib = from.st_IndexBuffer;
    const uint32_t count = compressed ? ib.GetNumTriangles() : from.l_NbTriangles;
    // Host: a triangle count the element's 16-bit field cannot hold, or an array that is missing, makes
    // no mesh (the console truncated the count).
    if (count > 0xFFFF || (!compressed && count != 0 && from.dst_Triangle == nullptr)) return false;
    to.ul_MaterialId = static_cast<uint32_t>(static_cast<int32_t>(from.l_MaterialId));
    if (count == 0) continue;
    to.dst_Triangle =
        static_cast<COL_tdst_IndexedTriangle_*>(Zeroed(uint64_t{count} * sizeof(COL_tdst_IndexedTriangle_)));
    if (to.dst_Triangle == nullptr) return false;
    to.uw_NbTriangles = static_cast<uint16_t>(count);
    for (uint32_t t = 0; t < count; ++t) {
      COL_tdst_IndexedTriangle_& tri = to.dst_Triangle[t];
      for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t index = compressed ? ib.GetPositionIndex(ib.IsStrip() ? t + k : 3 * t + k)
                                          : from.dst_Triangle[t].auw_Index[k];
        // Host: a point index beyond the points makes no mesh, as a damaged collision file is refused.
        if (index >= nbPoints) return false;
        tri.auw_Point[k] = static_cast<uint16_t>(index);
        tri.aw_Neighbour[k] = -1;
      }
    }
  }
  return true;
}

const COL_tdst_GeometryHooks_ kCollisionHooks = {&GetGeometry, &MeshFromGeometry};

int32_t IsUsingModifier(OBJ_tdst_GameObject_* object, uint32_t type) {
  if (type == 0 || object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Extended) == 0 ||
      object->pst_Extended == nullptr)
    return 0;
  for (const MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next)
    if (m->GetType() == type) return 1;
  return 0;
}

const COL_tdst_EngineHooks_ kEngineHooks = {
    &OBJ_ComputeGlobalWhenHie,
    &OBJ_ComputeLocalWhenHie,
    &ANI_UpdateFlashAfterMagicBoxTranslation,
    &IsUsingModifier,
    [] { return AI_gpst_MainActors[0]; },
    [] { return WOR_gpst_CurrentWorld; },
};
OBJ_tdst_GameObject_* MainActor() { return AI_gpst_MainActors[0]; }
const COL_tdst_RayHooks_ kRayHooks = {&OBJ_b_TestFlag, &MainActor};
// A static current wind binds to the wind source of its source object's wind modifier.
const WIND_tdst_Hooks_ kWindHooks = {&GAO_ModifierWind_GetSource, &OBJ_ul_GameObjectCallback};

}  // namespace

void ENG_FillCollisionHooks() {
  COL_SetGeometryHooks(&kCollisionHooks);
  COL_SetEngineHooks(&kEngineHooks);
  COL_SetRayHooks(&kRayHooks);
  WIND_SetHooks(&kWindHooks);
}

/*
 * Implements a graphic object that holds several others and forwards calls to them. A record is
 * read into a zeroed object whose level slots fill as their file references resolve, so the walks
 * over the slots skip null ones. Drawing takes two steps: HasSomethingToRender stores the
 * display's level-of-detail byte in the object, and Render picks the level from that byte. The
 * byte lives in the object, not in the visual, so where visuals share one object each Render has
 * to follow its own HasSomethingToRender.
 */
#include "graphics/kit/GEOstaticLOD.h"

#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/GEOdisplay.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOread.h"

namespace {

// A level gained through a file reference takes a reference.
void LevelLoaded(uintptr_t object) { GRO_AddRef(reinterpret_cast<GRO_tdst_Struct_*>(object)); }

GRO_tdst_Visu_* Visual(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
}

}  // namespace

// With three levels and thresholds 200, 100, 50, value 120 passes level 0 (200 >= 120) and stops
// at level 1 (100 < 120). Value 10 ends at level 2: the last level's threshold is never compared.
uint32_t GEO_ul_StaticLOD_ChooseLevel(const GEO_tdst_StaticLOD_* lod, uint8_t value) {
  uint32_t i = 0;
  while (i + 1 < lod->uc_NbLOD && lod->auc_EndDistance[i] >= value) ++i;
  return i;
}

// Null until the reference of level 0 resolves. The type is not checked, so the caller must pass a
// type 8 object.
GEO_tdst_Object_* GEO_pst_StaticLOD_FirstLevel(GRO_tdst_Struct_* object) {
  return reinterpret_cast<GEO_tdst_Object_*>(reinterpret_cast<GEO_tdst_StaticLOD_*>(object)->dpst_Id[0]);
}

void* GEO_p_StaticLOD_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                                       uint32_t) {
  GEO_Reader r(*cursor, end);
  uint8_t count = r.U8();
  if (count > GEO_C_MaxLOD) count = GEO_C_MaxLOD;
  r.U8(LOA_eBinFlags_NotInBin);
  uint8_t thresholds[GEO_C_MaxLOD];
  // The record holds all six thresholds whatever the count; only the keys after them depend on it.
  for (uint8_t& t : thresholds) t = r.U8();
  uint32_t keys[GEO_C_MaxLOD] = {};
  for (uint32_t i = 0; i < count; ++i) keys[i] = r.U32();
  // Nothing is allocated or referenced yet, so a short record needs no undoing and the caller's
  // cursor stays put.
  if (r.bad) return nullptr;
  auto* lod = static_cast<GEO_tdst_StaticLOD_*>(_MEM_p_Alloc(sizeof(GEO_tdst_StaticLOD_), "GEO_StaticLOD"));
  if (lod == nullptr) return nullptr;
  std::memset(lod, 0, sizeof(*lod));
  lod->st_Id.i_Type = GEO_C_TypeStaticLOD;
  lod->uc_NbLOD = count;
  std::memcpy(lod->auc_EndDistance, thresholds, sizeof(thresholds));
  for (uint32_t i = 0; i < count; ++i)
    _LOA_MakeFileRef(keys[i], reinterpret_cast<uintptr_t*>(&lod->dpst_Id[i]), GEO_ul_Load_ObjectCallback,
                     LOA_C_MustExist, LevelLoaded);
  *cursor = r.at;
  return lod;
}

void GEO_StaticLOD_AddRef(void* object) {
  auto* lod = static_cast<GEO_tdst_StaticLOD_*>(object);
  ++lod->st_Id.l_NbRef;
  for (uint32_t i = 0; i < lod->uc_NbLOD; ++i)
    if (lod->dpst_Id[i] != nullptr) GRO_AddRef(lod->dpst_Id[i]);
}

void GEO_StaticLOD_Free(void* object) {
  auto* lod = static_cast<GEO_tdst_StaticLOD_*>(object);
  if (lod == nullptr || GEO_TypeOf(&lod->st_Id) != GEO_C_TypeStaticLOD) return;
  // Take a level with no other owner, resolved before the first AddRef: loading makes its count 1
  // and AddRef 2. This loop brings it back to 1, and the loop after the object's last reference
  // brings it to 0. The loading reference keeps the level alive between the two loops.
  for (uint32_t i = 0; i < lod->uc_NbLOD; ++i)
    if (lod->dpst_Id[i] != nullptr) GRO_Release(lod->dpst_Id[i]);
  if (--lod->st_Id.l_NbRef > 0) return;
  // Host: the reference each level took when the level of detail gained it goes back with it too; the
  // console kept it, so the levels of a freed level of detail were never freed.
  for (uint32_t i = 0; i < lod->uc_NbLOD; ++i)
    if (lod->dpst_Id[i] != nullptr) GRO_Release(lod->dpst_Id[i]);
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(lod));
  _MEM_Free(lod);
}

void GEO_StaticLOD_GetTexturesUsed(GRO_tdst_Struct_* object, char* used, GRO_tdst_Struct_* material) {
  auto* lod = reinterpret_cast<GEO_tdst_StaticLOD_*>(object);
  for (uint32_t i = 0; i < lod->uc_NbLOD; ++i) {
    if (lod->dpst_Id[i] == nullptr) continue;
    if (auto get = GRO_pst_Interface(lod->dpst_Id[i])->pfn_GetTexturesUsed) get(lod->dpst_Id[i], used, material);
  }
}

int32_t GEO_l_StaticLOD_HasSomethingToRender(GRO_tdst_Visu_* visual, GEO_tdst_Object_** geometry) {
  auto* lod = reinterpret_cast<GEO_tdst_StaticLOD_*>(visual->pst_Object);
  const uint32_t flags = GEO_ul_DisplaySetRenderFlags(visual->ul_DrawMask);
  lod->uc_CurrentLOD = GEO_uc_DisplayObjectLOD();
  GRO_tdst_Struct_* level = lod->uc_NbLOD != 0 ? lod->dpst_Id[GEO_ul_StaticLOD_ChooseLevel(lod, lod->uc_CurrentLOD)] : nullptr;
  // Written before the null test, so the caller's pointer is set to null when there is no level to
  // draw.
  if (geometry != nullptr) *geometry = reinterpret_cast<GEO_tdst_Object_*>(level);
  if (level == nullptr) return 0;
  return static_cast<int32_t>(flags & 0x8);
}

void GEO_StaticLOD_Render(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* visual = Visual(object);
  if (visual == nullptr) return;
  auto* lod = reinterpret_cast<GEO_tdst_StaticLOD_*>(visual->pst_Object);
  if (lod->uc_NbLOD == 0) return;
  GRO_tdst_Struct_* level = lod->dpst_Id[GEO_ul_StaticLOD_ChooseLevel(lod, lod->uc_CurrentLOD)];
  if (level == nullptr) return;
  auto render = GRO_pst_Interface(level)->pfn_Render;
  if (render == nullptr) return;
  // The level's renderer looks up its geometry through the visual, so the visual must point at the
  // level during the call. It is put back afterwards, or later calls would bypass the level
  // choice.
  visual->pst_Object = level;
  render(object);
  visual->pst_Object = &lod->st_Id;
}

void GEO_StaticLOD_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_GeoStaticLOD];
  row.pfnp_CreateFromBuffer = GEO_p_StaticLOD_CreateFromBuffer;
  row.pfn_Destroy = GEO_StaticLOD_Free;
  row.pfn_AddRef = GEO_StaticLOD_AddRef;
  row.pfn_GetTexturesUsed = GEO_StaticLOD_GetTexturesUsed;
  row.pfnl_HasSomethingToRender = GEO_l_StaticLOD_HasSomethingToRender;
  row.pfn_Render = GEO_StaticLOD_Render;
}

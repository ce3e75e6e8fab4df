/*
 * Turns an archive record into a projector and plugs its functions into the table of
 * graphic-object types. Loading checks the length, reads the fields in the order the version sets,
 * turns texture keys into indices and queues the target references. It then overwrites several
 * fields it has just read and derives the volume from the angles and distances. The tangents must
 * be stored before a corner is asked for, because the corner helper reads them from the projector.
 */
#include "graphics/visibility/PROprojector.h"

#include <cmath>
#include <new>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/visibility/VIShooks.h"

namespace {

uint16_t TextureIndex(uint32_t key) {
  if (key == 0xFFFFFFFFu) return 0xFFFF;
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  // A missing hook gives -1, which the cast turns into 0xFFFF, the same value as for a key that
  // names no texture.
  const int16_t index = h.pfn_AddTexture != nullptr ? h.pfn_AddTexture(key) : -1;
  return static_cast<uint16_t>(index);
}

// Bytes of a record of that version before its target entries.
uint32_t FixedSize(uint32_t version) { return version == 0 ? 24u : (version == 1 ? 96u : 108u); }

}  // namespace

void PRO_ProjectorInit() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_Projector];
  row.pfnp_CreateFromBuffer = &PRO_p_Projector_CreateFromBuffer;
  row.pfn_Destroy = &PRO_Projector_Free;
  row.pfn_GetTexturesUsed = &PRO_GetTexturesUsed;
  row.pfnl_HasSomethingToRender = &PRO_l_Projector_HasSomethingToRender;
  row.pfn_Render = &PRO_Projector_Render;
}

void PRO_CloseModule() {}

void* PRO_p_Projector_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                                       uint32_t version) {
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || *cursor > end) return nullptr;
  const uint64_t left = static_cast<uint64_t>(end - *cursor);
  // Checking the fixed part once lets the reads below run without a test each. Version 0 reads six
  // 4-byte words, 24 bytes; version 1 adds eighteen, giving 96; version 2 adds three more, giving
  // 108.
  if (left < FixedSize(version)) return nullptr;
  char* at = *cursor;
  auto u32 = [&] { return _LOA_ReadULong(&at, end, LOA_eBinFlags_Normal); };
  auto f32 = [&] { return _LOA_ReadFloat(&at, end, LOA_eBinFlags_Normal); };

  auto* p = new (std::nothrow) PRO_tdst_Projector_{};
  if (p == nullptr) return nullptr;
  GRO_Struct_Init(&p->st_Id, GRO_Projector);
  // What a version-0 record leaves out.
  p->f_ParamF = p->f_ParamG = 1.0f;
  for (uint32_t& f : p->aul_Flags) f = 1;
  p->f_ParamE = p->f_ParamH = 0.5f;
  uint32_t firstKey = 0xFFFFFFFFu, secondKey = 0xFFFFFFFFu, n = 0;

  if (version >= 1) p->ul_Orthographic = u32();
  p->f_Far = f32();
  p->f_Near = f32();
  p->f_HorizontalAngle = f32();
  p->f_VerticalAngle = f32();
  if (version >= 1) {
    p->f_Width = f32();
    p->f_Height = f32();
    p->af_Params[0] = f32();
    p->af_Params[1] = f32();
    p->f_ParamF = f32();
    p->f_ParamG = f32();
    for (uint32_t& f : p->aul_Flags) f = u32();
    p->f_ParamE = f32();
    p->f_ParamH = f32();
  }
  p->f_ParamD = f32();
  if (version >= 1) {
    firstKey = u32();
    secondKey = u32();
    p->ul_WordA = u32();
  }
  p->ul_WordB = u32();
  if (version >= 2) {
    p->ul_WordC = u32();
    (void)u32();
    n = u32();
    // Host: the announced count must fit in what is left, so a damaged count allocates nothing huge.
    if (static_cast<uint64_t>(n) * 8u > static_cast<uint64_t>(end - at)) {
      delete p;
      return nullptr;
    }
  }
  p->uw_FirstTexture = TextureIndex(firstKey);
  p->uw_SecondTexture = TextureIndex(secondKey);
  // This keeps the announced number, not the number stored: with 5 announced and 2 skipped below,
  // the count is 5 and the table holds 3. Walk the table by its own bounds.
  p->ul_TargetCount = n;
  TAB_PFtable_Init(&p->st_Targets, n, 1.0f);
  const VIS_tdst_Hooks_& h = VIS_Hooks();
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t flag = u32();
    const uint32_t key = u32();
    // A skipped entry has still had its eight bytes read, so the cursor stays in step with the
    // record.
    if (flag != 0 || key == 0 || key == 0xFFFFFFFFu) continue;
    TAB_PFtable_AddElemWithData(&p->st_Targets, nullptr, flag);
    // The entry just added is the one before next. Its address goes to the loader, so the table
    // must not move its entries while a reference is still to be resolved.
    TAB_tdst_PFelem_* entry = p->st_Targets.next - 1;
    if (h.pfn_GameObjectCallback != nullptr)
      _LOA_MakeFileRef(key, reinterpret_cast<uintptr_t*>(&entry->p), h.pfn_GameObjectCallback, 1, nullptr);
  }
  *cursor = at;
  // From here on fixed values replace what the record held. The reads above are still needed,
  // since they move the cursor past those fields.
  p->ul_Orthographic = 0;
  p->aul_Flags[0] = 1;
  for (int i = 1; i < 6; ++i) p->aul_Flags[i] = 0;
  p->ul_WordA = 1;
  p->f_ParamF = p->f_ParamG = 1.0f;
  p->f_ParamH = 0.5f;
  p->ul_RenderMark = 0;
  CreateFreeShapeBoundingBoxForProjector(p);
  return p;
}

void PRO_Projector_Free(void* object) {
  auto* p = static_cast<PRO_tdst_Projector_*>(object);
  if (p == nullptr || p->st_Id.i_Type != GRO_Projector) return;
  // While other uses remain, only the count changes. The type test above reads the object, so the
  // pointer must still be live.
  if (--p->st_Id.l_NbRef > 0) return;
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(p));
  TAB_PFtable_Close(&p->st_Targets);
  delete p;
}

void PRO_Projector_Render(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || object->pst_Base == nullptr || object->pst_Base->pst_Visu == nullptr) return;
  auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  if (visual->pst_Object == nullptr || visual->pst_Object->i_Type != GRO_Projector) return;
  auto* p = reinterpret_cast<PRO_tdst_Projector_*>(visual->pst_Object);
  // Only a zero mark is raised, so another non-zero value is left as it is.
  if (p->ul_RenderMark == 0) p->ul_RenderMark = 1;
}

int32_t PRO_l_Projector_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  return 0;
}

void PRO_GetTexturesUsed(GRO_tdst_Struct_*, char*, GRO_tdst_Struct_*) {}

void PRO_Projector_GetFourVertexByDistance(const PRO_tdst_Projector_* p, float distance, float depth,
                                           MATH_tdst_Vector_* c0, MATH_tdst_Vector_* c1,
                                           MATH_tdst_Vector_* c2, MATH_tdst_Vector_* c3) {
  // Distance sets the half extents and depth sets the place along negative y, independently. With
  // a tangent of 1, distance 10 and depth 9, the quad spans -10 to 10 in x and z at y = -9.
  const float hx = p->f_HorizontalTangent * distance, hz = p->f_VerticalTangent * distance;
  *c0 = {-hx, -depth, -hz};
  *c1 = {hx, -depth, -hz};
  *c2 = {hx, -depth, hz};
  *c3 = {-hx, -depth, hz};
}

void CreateFreeShapeBoundingBoxForProjector(PRO_tdst_Projector_* p) {
  for (PRO_tdst_Vector4_& c : p->ast_Corners) c = {0.0f, 0.0f, 0.0f, 0.0f};
  // The factor converts degrees to radians and halves the angle: 90 degrees becomes 0.7854, whose
  // tangent is 1.
  p->f_HorizontalTangent = std::tan(p->f_HorizontalAngle * 0.008726646f);
  p->f_VerticalTangent = std::tan(p->f_VerticalAngle * 0.008726646f);
  MATH_tdst_Vector_ c[8];
  PRO_Projector_GetFourVertexByDistance(p, p->f_Near, 0.0f, &c[0], &c[1], &c[2], &c[3]);
  // The near quad lies at y = 0, so the far one is far minus near away, while its size still uses
  // the full far distance.
  PRO_Projector_GetFourVertexByDistance(p, p->f_Far, p->f_Far - p->f_Near, &c[4], &c[5], &c[6], &c[7]);
  MATH_tdst_Vector_ min = c[0], max = c[0];
  for (int i = 0; i < 8; ++i) {
    p->ast_Corners[i] = {c[i].x, c[i].y, c[i].z, 0.0f};
    min = {std::fmin(min.x, c[i].x), std::fmin(min.y, c[i].y), std::fmin(min.z, c[i].z)};
    max = {std::fmax(max.x, c[i].x), std::fmax(max.y, c[i].y), std::fmax(max.z, c[i].z)};
  }
  p->st_Center = {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f, (min.z + max.z) * 0.5f};
  const float dx = max.x - min.x, dy = max.y - min.y, dz = max.z - min.z;
  // The radius is half the box diagonal. With both angles 90, near 1 and far 10, the box runs from
  // (-10, -9, -10) to (10, 0, 10), so the centre is (0, -4.5, 0) and the radius about 14.84.
  p->f_Radius = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
}

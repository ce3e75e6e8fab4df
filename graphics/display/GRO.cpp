/*
 * Routes creation, loading, duplication, release and drawing of graphic objects through one table
 * of function pointers, indexed by the type id in the object's header. A type that has no
 * operation of its own falls back on the unknown-type default in its row. Visuals sit on top: they
 * hold counted references to a graphic object and a material, plus buffers they own. GRO_Render
 * takes a game object's visual, finds the row of its graphic object, and works on the shared
 * device instance, whose matrix stack it leaves balanced.
 */
#include "graphics/display/GRO.h"

#include <cstring>

#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHmatrixRot.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDIhelpers.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"

int32_t g_bOnlyPosChanged = 0;

namespace {

// The two null entries are pfn_GetTexturesUsed and pfn_Render. With a null pfn_Render, GRO_Render
// returns before it touches the device, so a type stays undrawn until its row gets a render
// function.
constexpr GRO_tdst_Interface_ DefaultRow(uint32_t type) {
  return GRO_tdst_Interface_{type,
                             GRO_p_UnknowCreateDefault,
                             GRO_p_UnknowCreateFromBuffer,
                             GRO_p_UnknowDuplicate,
                             GRO_UnknownRelease,
                             nullptr,
                             GRO_l_UnknowHasSomethingToRender,
                             nullptr,
                             GRO_UnknowAddRef,
                             GRO_UnknowReinit,
                             GRO_Unknow_User_0};
}

constexpr GRO_tdst_Interface_ LightRow() {
  GRO_tdst_Interface_ r = DefaultRow(GRO_Light);
  // The lambda only adapts the returned pointer type to the table's signature.
  // GRO_pst_Struct_Create writes the count through that pointer, so the light record has to begin
  // with the common header.
  r.pfnp_CreateDefault = [] { return reinterpret_cast<GRO_tdst_Struct_*>(LIGHT_pst_Create()); };
  r.pfnp_CreateFromBuffer = LIGHT_p_CreateFromBuffer;
  r.pfnp_Duplicate = LIGHT_p_Duplicate;
  r.pfn_Destroy = LIGHT_Free;
  r.pfnl_HasSomethingToRender = LIGHT_l_HasSomethingToRender;
  return r;
}

constexpr GRO_tdst_Interface_ CameraRow() {
  GRO_tdst_Interface_ r = DefaultRow(GRO_Camera);
  r.pfnp_CreateFromBuffer = CAM_p_CreateFromBuffer;
  r.pfn_Destroy = CAM_Free;
  r.pfnl_HasSomethingToRender = CAM_l_HasSomethingToRender;
  return r;
}

constexpr GRO_tdst_Interface_ WaypointRow() {
  GRO_tdst_Interface_ r = DefaultRow(GRO_Waypoint);
  r.pfn_Destroy = WAY_Free;
  return r;
}

// The count is left at 0, so a caller that wants to own the object sets it, as
// GRO_pst_Struct_Create does with 1.
GRO_tdst_Struct_* BareHeader(uint32_t type) {
  auto* g = static_cast<GRO_tdst_Struct_*>(_MEM_p_Alloc(sizeof(GRO_tdst_Struct_), "GRO_Struct"));
  if (g == nullptr) return nullptr;
  std::memset(g, 0, sizeof(*g));
  GRO_Struct_Init(g, type);
  return g;
}

}  // namespace

// The row builders are constexpr, so the table is filled before dynamic initializers run and their
// order does not matter. A row's position must equal its type id, because lookups index by it.
GRO_tdst_Interface_ GRO_gast_Interface[GRO_Cul_NbTypes] = {
    DefaultRow(0),  DefaultRow(1),  LightRow(),     DefaultRow(3),  DefaultRow(4),  DefaultRow(5),
    CameraRow(),    WaypointRow(),  DefaultRow(8),  DefaultRow(9),  DefaultRow(10), DefaultRow(11),
    DefaultRow(12), DefaultRow(13), DefaultRow(14), DefaultRow(15)};

void GRO_Struct_InitInterfaces() {
  // This also overwrites the light, camera and waypoint rows, so WAY_Init and the other modules'
  // setup must come after it.
  for (uint32_t i = 0; i < GRO_Cul_NbTypes; ++i) GRO_gast_Interface[i] = DefaultRow(i);
}

// The result is never null, so callers use the row directly and check only the function pointer
// they want. Null objects get row 0 too.
const GRO_tdst_Interface_* GRO_pst_Interface(const GRO_tdst_Struct_* object) {
  if (object == nullptr || object->i_Type >= GRO_Cul_NbTypes) return &GRO_gast_Interface[0];
  return &GRO_gast_Interface[object->i_Type];
}

// ---- Unknown-type defaults -----------------------------------------------------------------------

GRO_tdst_Struct_* GRO_p_UnknowCreateDefault() { return BareHeader(GRO_Unknown); }

// Nothing is read from the cursor, which stays just after the record header. The object made is of
// type 0, whatever id the record carried.
void* GRO_p_UnknowCreateFromBuffer(GRO_tdst_Struct_*, char**, const char*, WOR_tdst_World_*, uint32_t) {
  return BareHeader(GRO_Unknown);
}

void* GRO_p_UnknowDuplicate(GRO_tdst_Struct_*, char*, uint32_t) { return nullptr; }

void GRO_UnknownRelease(void* object) {
  auto* g = static_cast<GRO_tdst_Struct_*>(object);
  if (g == nullptr) return;
  // The decrement comes before the test: a count of 2 drops to 1 and the object stays, while 1
  // drops to 0 and it is freed. A freshly loaded object with count 0 goes to -1 and is freed as
  // well, which GRO_p_CreateFromBuffer relies on when it drops a bad record.
  if (--g->l_NbRef > 0) return;
  GDI_ForgetLoadedAddress(g);
  _MEM_Free(g);
}

int32_t GRO_l_UnknowHasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr && (d->ul_DisplayFlags & GDI_Cul_DF_ShowUnknown) != 0 ? 1 : 0;
}

void GRO_UnknowAddRef(void* object) {
  if (object != nullptr) ++static_cast<GRO_tdst_Struct_*>(object)->l_NbRef;
}

void GRO_UnknowReinit(GRO_tdst_Struct_*) {}

uint32_t GRO_Unknow_User_0(GRO_tdst_Struct_*, uint32_t) { return 0; }

// ---- Headers ---------------------------------------------------------------------------------------

void GRO_Struct_Init(GRO_tdst_Struct_* object, uint32_t type) {
  object->l_NbRef = 0;
  object->i_Type = type < GRO_Cul_NbTypes ? type : GRO_Unknown;
}

void GRO_Struct_Free(GRO_tdst_Struct_*) {}

uint32_t GRO_l_Struct_Load(GRO_tdst_Struct_* object, const char* record, const char* end, uint32_t* version) {
  // Reading moves a local cursor, so the caller's position is unchanged and the caller advances it
  // by the returned size.
  char* cursor = const_cast<char*>(record);
  if (record == nullptr || end == nullptr || end - record < 8) return 0;
  const uint32_t type = _LOA_ReadULong(&cursor, end);
  const uint32_t v = _LOA_ReadULong(&cursor, end);
  if (object != nullptr) GRO_Struct_Init(object, type);
  if (version != nullptr) *version = v;
  return 8;
}

void* GRO_p_CreateFromBuffer(char** cursor, const char* end, WOR_tdst_World_* world) {
  if (cursor == nullptr || *cursor == nullptr) return nullptr;
  GRO_tdst_Struct_ header{};
  uint32_t version = 0;
  const uint32_t used = GRO_l_Struct_Load(&header, *cursor, end, &version);
  if (used == 0) return nullptr;
  *cursor += used;
  // The read-error flag is shared by all loading code. An earlier error is set aside and the flag
  // cleared, so that the test after the call sees only errors from this record. The earlier error
  // is put back at the end, so the flag finishes set if either one occurred.
  const bool hadError = LOA_ReadError();
  LOA_ClearReadError();
  void* made = GRO_pst_Interface(&header)->pfnp_CreateFromBuffer(&header, cursor, end, world, version);
  // A record shorter than its content is refused whole.
  if (made != nullptr && LOA_ReadError()) {
    GRO_Release(static_cast<GRO_tdst_Struct_*>(made));
    made = nullptr;
  }
  if (hadError) LOA_detail::gb_ReadError = true;
  return made;
}

GRO_tdst_Struct_* GRO_pst_Struct_Create(uint32_t type) {
  if (type >= GRO_Cul_NbTypes) return nullptr;
  GRO_tdst_Struct_* g = nullptr;
  const auto create = GRO_gast_Interface[type].pfnp_CreateDefault;
  // The unknown default is recognised by its address and bypassed, because it would make an object
  // of type 0. Asking for type 7, for example, reaches BareHeader(7) and keeps its id.
  if (create != nullptr && create != GRO_p_UnknowCreateDefault) g = create();
  else g = BareHeader(type);
  if (g != nullptr) g->l_NbRef = 1;
  return g;
}

void GRO_Struct_AddRef(GRO_tdst_Struct_* object) {
  if (object != nullptr) ++object->l_NbRef;
}

void GRO_Struct_Release(GRO_tdst_Struct_* object) {
  // The count stops at 0, so a surplus release has no effect here, unlike in GRO_UnknownRelease.
  if (object != nullptr && object->l_NbRef > 0) --object->l_NbRef;
}

void GRO_Release(GRO_tdst_Struct_* object) {
  if (object == nullptr) return;
  if (auto release = GRO_pst_Interface(object)->pfn_Destroy) release(object);
}

void GRO_AddRef(GRO_tdst_Struct_* object) {
  if (object == nullptr) return;
  if (auto add = GRO_pst_Interface(object)->pfn_AddRef) add(object);
}

// ---- Visuals -------------------------------------------------------------------------------------

GRO_tdst_Visu_* _GRO_AllocVisu(const char* tag) {
  auto* v = static_cast<GRO_tdst_Visu_*>(_MEM_p_Alloc(sizeof(GRO_tdst_Visu_), tag));
  if (v != nullptr) std::memset(v, 0, sizeof(*v));
  return v;
}

void GRO_FreeVisuContent(GRO_tdst_Visu_* visual, int32_t) {
  if (visual == nullptr) return;
  // A borrowed colour array belongs to the object's loader, so only the pointer is dropped. Fields
  // are reset after freeing, which makes a second call harmless.
  if ((visual->st_VertexColors.ul_Flags & GEO_C_VertexColorsBorrowed) == 0) _MEM_Free(visual->st_VertexColors.dul_Colors);
  visual->st_VertexColors = {};
  _MEM_Free(visual->puw_Blocks);
  visual->puw_Blocks = nullptr;
  visual->uw_NbBlocks = 0;
}

void GRO_FreeVisu(GRO_tdst_Visu_** visual) {
  if (visual == nullptr || *visual == nullptr) return;
  // The content goes first, then the separately owned records, then the visual itself. References
  // to the graphic object, material and texture are not given back here.
  GRO_FreeVisuContent(*visual, 1);
  LIGHT_FreeLightMix(*visual);
  _MEM_Free((*visual)->pul_Occlusion);
  _MEM_Free((*visual)->pst_LightingInfo);
  _MEM_Free(*visual);
  *visual = nullptr;
}

void GRO_CopyVisu(const GRO_tdst_Visu_* source, GRO_tdst_Visu_* target, int32_t copyBuffer, int32_t duplicateMaterial) {
  if (source == nullptr || target == nullptr || source == target) return;
  const GDI_tdst_TextureHooks_* tex = GDI_pst_TextureHooks();
  // Without copyBuffer the target's colours are neither freed nor replaced; they survive the
  // structure assignment through the saved copy below.
  if (copyBuffer != 0) {
    if ((target->st_VertexColors.ul_Flags & GEO_C_VertexColorsBorrowed) == 0) _MEM_Free(target->st_VertexColors.dul_Colors);
    target->st_VertexColors = {};
  }
  _MEM_Free(target->puw_Blocks);
  GRO_Release(target->pst_Object);
  GRO_Release(target->pst_Material);
  if (target->w_TextureIndex != -1 && tex != nullptr && tex->pfn_DestroyTexture != nullptr)
    tex->pfn_DestroyTexture(target->w_TextureIndex);
  LIGHT_FreeLightMix(target);
  _MEM_Free(target->pul_Occlusion);
  _MEM_Free(target->pst_LightingInfo);

  // The whole-structure assignment overwrites every field, so what the target must keep is saved
  // first and restored afterwards.
  const GEO_tdst_VertexColors_ colours = target->st_VertexColors;
  GRO_tdst_VisuExtra_* const extra = target->pst_Extra;
  *target = *source;
  target->st_VertexColors = colours;
  target->pst_Extra = extra;
  // These pointers now equal the source's. Clearing them keeps two visuals from owning, and later
  // freeing, the same blocks.
  target->pul_Occlusion = nullptr;
  target->pst_LightMix = nullptr;
  target->pst_LightingInfo = nullptr;
  target->ul_ValidityMask = 0;  // a duplicated material is asked again
  target->puw_Blocks = nullptr;
  target->uw_NbBlocks = 0;
  // The copy holds one reference on the texture, the one its release gives back. (The console took a
  // second one here that nothing gave back, so every copied texture leaked.)
  if (source->w_TextureIndex != -1 && tex != nullptr && tex->pfn_AddRefTexture != nullptr)
    tex->pfn_AddRefTexture(source->w_TextureIndex);
  GRO_AddRef(target->pst_Object);
  if (source->pst_Material != nullptr) {
    void* copy = nullptr;
    // A type without a duplicate operation, or one that returns null as the unknown default does,
    // leaves the copy sharing the source's material. Either way the copy takes one reference.
    if (duplicateMaterial != 0)
      if (auto dup = GRO_pst_Interface(source->pst_Material)->pfnp_Duplicate) copy = dup(source->pst_Material, nullptr, 0);
    if (copy != nullptr) {
      target->pst_Material = static_cast<GRO_tdst_Struct_*>(copy);
      GRO_AddRef(target->pst_Material);
    } else {
      GRO_AddRef(target->pst_Material);
    }
  }
  if (copyBuffer != 0 && source->st_VertexColors.dul_Colors != nullptr && source->st_VertexColors.ul_Count != 0) {
    const uint32_t n = source->st_VertexColors.ul_Count;
    auto* c = static_cast<uint32_t*>(_MEM_p_Alloc(n * static_cast<uint32_t>(sizeof(uint32_t)), "GRO_Colors"));
    if (c != nullptr) {
      std::memcpy(c, source->st_VertexColors.dul_Colors, n * sizeof(uint32_t));
      // The new array is owned, so its flags are 0 even when the source only borrowed its colours.
      // If the allocation failed, the target is left with none.
      target->st_VertexColors = {n, c, 0};
    }
  }
  target->uc_CopiedByte = source->uc_CopiedByte;
}

// ---- Drawing -------------------------------------------------------------------------------------

namespace {

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// Pushes the object's matrix as the draw mask and its flags choose.
void PushObjectMatrix(GDInterface* d, OBJ_tdst_GameObject_* o) {
  // Each path pushes exactly one matrix, identity when the object has none, so the caller can
  // always pop once.
  MATH_tdst_Matrix_* m = o->pst_GlobalMatrix;
  if (m == nullptr) {
    SOFT_l_MatrixStack_Push(&d->st_MatrixStack, const_cast<MATH_tdst_Matrix_*>(&MATH_gst_IdentityMatrix));
    return;
  }
  if ((d->ul_DrawMask & GRO_Cul_DM_CameraRelative) != 0) {
    MATH_tdst_Matrix_ copy = *m;
    MATH_tdst_Matrix_ rel;
    MATH_MulMatrixMatrix(&rel, &copy, &d->st_Camera.st_Matrix);
    SOFT_l_MatrixStack_Push(&d->st_MatrixStack, &rel);
  } else if ((o->ul_IdentityFlags & GRO_Cul_IdFlag_LookAt) != 0) {
    GRO_PushLookAtMatrix(d, o);
  } else {
    SOFT_l_MatrixStack_Push(&d->st_MatrixStack, m);
  }
}

void LoadTop(GDInterface* d) {
  // The device keeps the stack's current pointer, so this must run after the push and before the
  // pop.
  d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
}

}  // namespace

void GRO_PushLookAtMatrix(GDInterface* display, OBJ_tdst_GameObject_* object) {
  MATH_tdst_Matrix_* om = object->pst_GlobalMatrix;
  MATH_tdst_Vector_ sight;
  MATH_SubVector(&sight, &om->T, &display->st_Camera.st_Matrix.T);
  MATH_tdst_Vector_ up;
  MATH_NegVector(&up, &display->st_Camera.st_Matrix.J);
  MATH_tdst_Matrix_ m;
  MATH_SetIdentityMatrix(&m);
  MATH_MakeRotationMatrix_UsingSight(&m, &sight, &up, true);
  const MATH_tdst_Vector_ j = m.J;
  // The rotated axes are exchanged as a quarter turn about I: the new J is the old K and the new K
  // is the negated old J. The sign change keeps the handedness.
  m.J = m.K;
  MATH_NegVector(&m.K, &j);
  m.T = om->T;
  m.lType |= MATH_Ci_Translation | MATH_Ci_Rotation;
  // The matrix was rebuilt from identity, so the object's own scale has to be put back last.
  if ((om->lType & MATH_Ci_Scale) != 0) {
    MATH_tdst_Vector_ s;
    MATH_GetScale(&s, om);
    MATH_SetScale(&m, &s);
  }
  SOFT_l_MatrixStack_Push(&display->st_MatrixStack, &m);
}

void GRO_Render(OBJ_tdst_GameObject_* object) {
  GDInterface* d = GDInterface::pst_Instance;
  GRO_tdst_Visu_* v = VisualOf(object);
  if (d == nullptr || v == nullptr || v->pst_Object == nullptr) return;
  const GRO_tdst_Interface_* row = GRO_pst_Interface(v->pst_Object);
  if (row->pfn_Render == nullptr) return;

  d->ul_ObjectDrawFlags &= GDI_Cul_ODF_KeptPerObject;
  // A bit normally needs both sides; those in GRO_Cul_DM_EitherSide need only one. With a default
  // mask of 0x1FF and a visual mask of 0xA01, the AND gives 0x001, the OR part adds 0xA00, and the
  // result is 0xA01.
  d->ul_DrawMask = (d->ul_DefaultDrawMask & v->ul_DrawMask) |
                   ((d->ul_DefaultDrawMask | v->ul_DrawMask) & GRO_Cul_DM_EitherSide);
  d->pst_CurrentObject = object;
  d->pst_CurrentGraphicObject = nullptr;
  if (d->pul_ComputeArea != nullptr) d->pul_ComputeArea[0] = 0;

  GEO_tdst_Object_* geometry = nullptr;
  const bool draws = row->pfnl_HasSomethingToRender != nullptr && row->pfnl_HasSomethingToRender(v, &geometry) != 0;
  // With nothing to render, the object's matrix is still loaded into the device, but neither the
  // display callback nor the type's render runs.
  if (!draws) {
    PushObjectMatrix(d, object);
    LoadTop(d);
    SOFT_l_MatrixStack_Pop(&d->st_MatrixStack);
  } else if ((d->ul_DisplayFlags & GDI_Cul_DF_NoDisplay) == 0) {
    // The callback runs before the matrix is pushed, so a change it makes to the object's matrix
    // is used in this draw.
    GDI_RunDisplayCallback(object);
    PushObjectMatrix(d, object);
    LoadTop(d);
    if (g_bOnlyPosChanged == 0) row->pfn_Render(object);
    SOFT_l_MatrixStack_Pop(&d->st_MatrixStack);
  }
  d->ul_ObjectDrawFlags &= ~GDI_Cul_ODF_Drawn;
}

// ---- Waypoints -------------------------------------------------------------------------------------

void WAY_Init() {
  GRO_gast_Interface[GRO_Waypoint].pfn_Destroy = WAY_Free;
}

void WAY_Free(void*) {}

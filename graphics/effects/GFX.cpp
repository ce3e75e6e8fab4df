// The effect lists of the worlds and the shared scratch object and geometry the effects draw through.
#include "graphics/effects/GFX.h"
#include "platform/host/hook_table.h"

#include <cstring>

#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATDraw.h"

// Keeps one scratch game object with its geometry for the effects to draw through, and runs the
// linked lists of those effects. An add makes the type's record through the type table, wraps it
// in a node and links it; GFX_Render then ages each node, frees the finished ones and calls the
// type's render for those to be drawn. The setters find their node through GFX_gpst_Current, so
// operations that free from a list clear it afterwards. The shell hooks must be installed before
// the scratch pair can be made, and GFX_End releases the pair and the shared colour array.
OBJ_tdst_GameObject_* GFX_gpst_GO = nullptr;
GEO_tdst_Object_* GFX_gpst_Geo = nullptr;
uint32_t GFX_ul_MaxPoints = 0;
uint32_t GFX_ul_MaxUVs = 0;
uint32_t GFX_ul_MaxElements = 0;
// Allocated triangles per element, as opposed to l_NbTriangles, the count of the current draw. A
// smaller request changes only the count and reuses the array.
uint32_t GFX_aul_MaxTriangles[GFX_Cul_MaxElements] = {};
// Points inside its block, so it is never given to the allocator directly; RLIBlock finds the
// start.
uint32_t* GFX_pul_RLI = nullptr;
uint32_t GFX_ul_MaxRLI = 0;

namespace {

host::HookTable<GFX_tdst_ShellHooks_> s_ShellHooks("effect shell");

// The colour array sits 12 bytes into its block.
constexpr uint32_t kRLIOffset = 12;
uint8_t* RLIBlock() {
  return GFX_pul_RLI != nullptr ? reinterpret_cast<uint8_t*>(GFX_pul_RLI) - kRLIOffset : nullptr;
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || o->pst_Base == nullptr) return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// Needs GFX_gpst_Geo to exist. The geometry only borrows the shared array, so this runs again
// whenever a reallocation may have moved it.
void AttachColours(uint32_t points) {
  GFX_gpst_Geo->dul_PointColors = GFX_pul_RLI;
  GFX_gpst_Geo->ul_NbPointColors = GFX_pul_RLI != nullptr ? points : 0;
}

// Element triangle arrays hold one triangle more than their count, as the geometry's own allocation does.
GEO_tdst_IndexedTriangle_* AllocTriangles(uint32_t count) {
  return static_cast<GEO_tdst_IndexedTriangle_*>(_MEM_p_AllocAlign(
      (count + 1u) * static_cast<uint32_t>(sizeof(GEO_tdst_IndexedTriangle_)), 16, "GFX_Tri"));
}

// Makes the pair. False when the shell has no object maker yet or memory ran out (nothing is kept).
bool CreatePair(uint32_t points, uint32_t uvs, uint32_t elements, uint32_t triangles) {
  if (s_ShellHooks.Get() == nullptr || s_ShellHooks.Get()->pfnp_CreateObject == nullptr) return false;
  // The capacities describe the geometry made below. Zero for the elements beyond the first makes
  // their first GFX_NeedGeomExElem allocate.
  std::memset(GFX_aul_MaxTriangles, 0, sizeof GFX_aul_MaxTriangles);
  GEO_tdst_Object_* geo = GEO_pst_Create(static_cast<int32_t>(points), static_cast<int32_t>(uvs),
                                         static_cast<int32_t>(elements), 0, 0, 0, 0);
  if (geo == nullptr) return false;
  if (geo->l_NbElements > 0) {
    // The count goes in first because the allocation is given only the element.
    geo->dst_Element[0].l_NbTriangles = static_cast<uint16_t>(triangles);
    GEO_AllocElementContent(&geo->dst_Element[0]);
  }
  OBJ_tdst_GameObject_* go = s_ShellHooks.Get()->pfnp_CreateObject(OBJ_IdFlag_Base | OBJ_IdFlag_Visual);
  GRO_tdst_Visu_* visual = VisualOf(go);
  // An object without a visual cannot carry the geometry, so both halves are undone and the
  // globals keep their null values for a later try.
  if (visual == nullptr) {
    if (go != nullptr && s_ShellHooks.Get()->pfn_RemoveObject != nullptr) s_ShellHooks.Get()->pfn_RemoveObject(go, 0);
    GEO_FreeObject(geo);
    return false;
  }
  visual->pst_Object = &geo->st_Id;
  GRO_AddRef(&geo->st_Id);
  GFX_gpst_GO = go;
  GFX_gpst_Geo = geo;
  if (GDInterface* d = GDInterface::GetCurrent()) d->pst_CurrentObject = go;
  // Taken from the geometry itself, since this bounds the loops over dst_Element.
  GFX_ul_MaxElements = static_cast<uint32_t>(geo->l_NbElements);
  GFX_ul_MaxPoints = points;
  GFX_ul_MaxUVs = uvs;
  GFX_aul_MaxTriangles[0] = geo->l_NbElements > 0 ? triangles : 0;
  return true;
}

}  // namespace

void GFX_SetShellHooks(const GFX_tdst_ShellHooks_* hooks) { s_ShellHooks.Install(hooks); }
const GFX_tdst_ShellHooks_* GFX_pst_GetShellHooks() { return s_ShellHooks.Get(); }

// The colour array is sized first, then the pair is made or its arrays are grown one by one.
// Growing points, coordinates or the triangles of element 0 discards their contents, so the caller
// fills them after this call. Asking for 4, 10, then 6 points leaves a capacity of 10 and a count
// of 6. A failed growth sets capacity and count to 0, so no draw runs over a missing array.
void GFX_NeedGeomEx(uint32_t P, uint32_t U, uint32_t E, uint32_t T, uint32_t C) {
  if (P == 0) return;
  if (C != 0 && GFX_ul_MaxRLI < P) {
    // For P = 4 this is 36 bytes: 12 before the array, 4 for the count word, 16 for the colours
    // and 4 to spare.
    const uint32_t bytes = 4u * P + 20u;
    uint8_t* old = RLIBlock();
    auto* block =
        static_cast<uint8_t*>(old != nullptr ? _MEM_p_Realloc(old, bytes) : _MEM_p_Alloc(bytes, "GFX_RLI"));
    if (block == nullptr) return;  // host: an allocation failure leaves the pair as it was
    GFX_pul_RLI = reinterpret_cast<uint32_t*>(block + kRLIOffset);
    GFX_ul_MaxRLI = P;
  }
  // The array exists here: P is not 0, so either the capacity already covered it or the block was
  // just made. The count word follows each request, even a smaller one.
  if (C != 0) GFX_pul_RLI[0] = P;
  // Element indices stay below 64.
  if (E > GFX_Cul_MaxElements) E = GFX_Cul_MaxElements;

  if (GFX_gpst_GO == nullptr) {
    if (!CreatePair(P, U, E, T)) return;
    if (C != 0) AttachColours(P);
    return;
  }

  GEO_tdst_Object_* geo = GFX_gpst_Geo;
  if (C != 0) {
    AttachColours(P);
  } else {
    // Without this the colours of the previous effect would stay on the shared geometry.
    geo->dul_PointColors = nullptr;
    geo->ul_NbPointColors = 0;
  }

  if (P > GFX_ul_MaxPoints) {
    _MEM_Free(geo->dst_Point);
    _MEM_Free(geo->dst_PointNormal);
    geo->dst_Point = static_cast<MATH_tdst_Vector_*>(_MEM_p_AllocAlign(P * 12u, 32, "GFX_Points"));
    geo->dst_PointNormal = static_cast<MATH_tdst_Vector_*>(_MEM_p_AllocAlign(P * 12u, 32, "GFX_Normals"));
    // Points and normals share one capacity. If either allocation fails it becomes 0, and the next
    // request replaces both.
    GFX_ul_MaxPoints = geo->dst_Point != nullptr && geo->dst_PointNormal != nullptr ? P : 0;
  }
  geo->l_NbPoints = static_cast<int32_t>(P <= GFX_ul_MaxPoints ? P : 0);

  if (U > GFX_ul_MaxUVs) {
    _MEM_Free(geo->dst_UV);
    geo->dst_UV = static_cast<GEO_tdst_UV_*>(_MEM_p_AllocAlign(U * 8u, 32, "GFX_UVs"));
    GFX_ul_MaxUVs = geo->dst_UV != nullptr ? U : 0;
  }
  geo->l_NbUVs = static_cast<int32_t>(U <= GFX_ul_MaxUVs ? U : 0);

  if (E > GFX_ul_MaxElements) {
    GEO_tdst_ElementIndexedTriangles_* grown = GEO_pst_NewElements(E, false);
    if (grown != nullptr) {
      // The existing elements move over with their triangle arrays; the old array goes empty-handed.
      for (uint32_t i = 0; i < GFX_ul_MaxElements; ++i) {
        grown[i].l_NbTriangles = geo->dst_Element[i].l_NbTriangles;
        grown[i].l_MaterialId = geo->dst_Element[i].l_MaterialId;
        grown[i].dst_Triangle = geo->dst_Element[i].dst_Triangle;
        geo->dst_Element[i].dst_Triangle = nullptr;
      }
      GEO_DeleteElements(geo->dst_Element, GFX_ul_MaxElements);
      geo->dst_Element = grown;
      // The added elements have no triangles yet and their capacity entries are still 0, so
      // GFX_NeedGeomExElem must size them before they are filled.
      GFX_ul_MaxElements = E;
    }
  }
  // When the growth failed, the count stops at the elements that exist. A smaller request hides
  // the upper elements but keeps their triangle arrays for later.
  geo->l_NbElements = static_cast<int32_t>(E <= GFX_ul_MaxElements ? E : GFX_ul_MaxElements);

  if (GFX_ul_MaxElements > 0) {
    GEO_tdst_ElementIndexedTriangles_& e0 = geo->dst_Element[0];
    if (T > GFX_aul_MaxTriangles[0]) {
      _MEM_Free(e0.dst_Triangle);
      e0.dst_Triangle = AllocTriangles(T);
      GFX_aul_MaxTriangles[0] = e0.dst_Triangle != nullptr ? T : 0;
    }
    e0.l_NbTriangles = static_cast<uint16_t>(T <= GFX_aul_MaxTriangles[0] ? T : 0);
  }
}

void GFX_NeedGeom(uint32_t P, uint32_t U, uint32_t T, uint32_t C) { GFX_NeedGeomEx(P, U, 1, T, C); }

void GFX_NeedGeomExElem(uint32_t i, uint32_t T) {
  // The index is widened to 64 bits because it is unsigned and the count signed; a huge index is
  // then refused instead of turning negative.
  if (GFX_gpst_Geo == nullptr || static_cast<int64_t>(i) >= GFX_gpst_Geo->l_NbElements) return;
  GEO_tdst_ElementIndexedTriangles_& e = GFX_gpst_Geo->dst_Element[i];
  if (T > GFX_aul_MaxTriangles[i]) {
    // Allocated before the old array is freed, so a failure leaves element and capacity as they
    // were. Unlike the growth of element 0 in GFX_NeedGeomEx, the triangles are carried over:
    // going from 2 to 5 makes 6 slots and copies 2.
    GEO_tdst_IndexedTriangle_* grown = AllocTriangles(T);
    if (grown == nullptr) return;
    if (GFX_aul_MaxTriangles[i] != 0 && e.dst_Triangle != nullptr)
      std::memcpy(grown, e.dst_Triangle, GFX_aul_MaxTriangles[i] * sizeof(GEO_tdst_IndexedTriangle_));
    _MEM_Free(e.dst_Triangle);
    e.dst_Triangle = grown;
    GFX_aul_MaxTriangles[i] = T;
  }
  e.l_NbTriangles = static_cast<uint16_t>(T);
}

void GFX_End() {
  if (GFX_gpst_GO != nullptr) {
    // The material was only lent by the last effect drawn, so it leaves the visual before the
    // object is removed.
    if (GRO_tdst_Visu_* visual = VisualOf(GFX_gpst_GO)) visual->pst_Material = nullptr;
    GEO_tdst_Object_* geo = GFX_gpst_Geo;
    // The colour array is borrowed and its address lies inside a block, so the geometry must let
    // go of it before its own release; the block is freed at the end.
    geo->dul_PointColors = nullptr;
    geo->ul_NbPointColors = 0;
    // The last draw may have used fewer elements than exist, say 2 of 5. The full count lets the
    // release cover them all.
    geo->l_NbElements = static_cast<int32_t>(GFX_ul_MaxElements);
    // Host: the geometry's release leaves the per-point arrays and the triangle arrays to whoever filled
    // them, so the pair's own go here.
    _MEM_Free(geo->dst_Point);
    _MEM_Free(geo->dst_PointNormal);
    _MEM_Free(geo->dst_UV);
    geo->dst_Point = geo->dst_PointNormal = nullptr;
    geo->dst_UV = nullptr;
    for (uint32_t i = 0; i < GFX_ul_MaxElements; ++i) {
      _MEM_Free(geo->dst_Element[i].dst_Triangle);
      geo->dst_Element[i].dst_Triangle = nullptr;
    }
    if (GDInterface* d = GDInterface::GetCurrent(); d != nullptr && d->pst_CurrentObject == GFX_gpst_GO)
      d->pst_CurrentObject = nullptr;
    // Host: removing an object only drops its visual's use of a graphic object, which stays with its
    // maker, so the geometry leaves the visual first and is freed here (a delayed visual free cannot then
    // reach it).
    if (GRO_tdst_Visu_* visual = VisualOf(GFX_gpst_GO)) visual->pst_Object = nullptr;
    if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_RemoveObject != nullptr)
      s_ShellHooks.Get()->pfn_RemoveObject(GFX_gpst_GO, 0);
    GEO_FreeObject(geo);
    GFX_gpst_GO = nullptr;
    GFX_gpst_Geo = nullptr;
  }
  // Stands outside the test of the pair because GFX_NeedGeomEx allocates the colours before
  // CreatePair, which can fail and leave the array alone.
  if (uint8_t* block = RLIBlock()) {
    _MEM_Free(block);
    GFX_pul_RLI = nullptr;
    GFX_ul_MaxRLI = 0;
  }
}

// ---- The effect lists ----------------------------------------------------------------------------

uint16_t GFX_sguw_Id = GFX_Cuw_FirstAutoId;
uint16_t GFX_sguw_IdTrans = GFX_Cuw_FirstTransparentId;
GFX_tdst_List_* GFX_gpst_Current = nullptr;
GFX_tdst_List_** GFX_ppst_CurrentList = nullptr;

namespace {

// Near this magnitude a frame's time is far below the float's precision, so subtracting it changes
// nothing: an effect does not run out until something gives it a shorter life.
float NewLife() {
  float f;
  std::memcpy(&f, &GFX_Cul_NewLifeBits, sizeof f);
  return f;
}

void NeedScratch() {
  // Enough for one quad: 4 points, 4 coordinates, 2 triangles, with colours. If the shell is not
  // ready the pair stays null, the add goes on, and the next add tries again.
  if (GFX_gpst_GO == nullptr) GFX_NeedGeomEx(4, 4, 1, 2, 1);
}

// A node for a made record; null when the node cannot be allocated (the record is then destroyed).
GFX_tdst_List_* NewNode(const GFX_tdst_Type_& t, int8_t type, void* data, OBJ_tdst_GameObject_* owner) {
  auto* node = static_cast<GFX_tdst_List_*>(_MEM_p_Alloc(sizeof(GFX_tdst_List_), "GFX_List"));
  if (node == nullptr) {
    // The type's destroy takes a node, so a temporary one carries the record to it. The record is
    // freed after it, in the same order as in GFX_FreeOne.
    GFX_tdst_List_ temp{type, 0, 0, data, nullptr, owner, nullptr, 0.0f};
    if (t.pfn_Destroy != nullptr) t.pfn_Destroy(&temp);
    _MEM_Free(data);
    return nullptr;
  }
  *node = GFX_tdst_List_{type, t.uw_Flags, 0, data, nullptr, owner, nullptr, NewLife()};
  // Still has id 0 and no successor; the caller numbers and links it.
  return node;
}

// The record of an accepted type, or null.
void* CreateRecord(const GFX_tdst_Type_* t, OBJ_tdst_GameObject_* owner, int8_t type) {
  if (t == nullptr || t->pfnp_Create == nullptr) return nullptr;
  // The time effects are always made without an object.
  return t->pfnp_Create(type == GFX_VelmoraEffects ? nullptr : owner);
}

int32_t AddAuto(GFX_tdst_List_** list, int8_t type, OBJ_tdst_GameObject_* owner, uint8_t op,
                uint16_t* counter, uint16_t floor) {
  NeedScratch();
  const GFX_tdst_Type_* t = GFX_pst_Type(type);
  // Tested before anything is made for the effect, so a refused type leaves no record behind and
  // uses no id.
  if (list == nullptr || t == nullptr || (t->uc_Adds & op) == 0) return -1;
  void* data = CreateRecord(t, owner, type);
  if (data == nullptr) return -1;
  // The 16-bit counter wraps to 0 after 65535; this lifts it back to its floor, so that automatic
  // ids stay out of the range of the sorted ones.
  if (*counter < floor) *counter = floor;
  GFX_tdst_List_* node = NewNode(*t, type, data, owner);
  if (node == nullptr) return -1;
  node->id = (*counter)++;
  node->next = *list;
  *list = node;
  // The setters that usually follow an add find the effect here without walking the list.
  GFX_gpst_Current = node;
  return node->id;
}

// Unlinks the first node with the id; null when none has it.
GFX_tdst_List_* Unlink(GFX_tdst_List_** list, uint16_t id) {
  // Walks the links rather than the nodes, so removing the head needs no special case. The list
  // pointer itself must not be null.
  for (GFX_tdst_List_** link = list; *link != nullptr; link = &(*link)->next) {
    if ((*link)->id != id) continue;
    GFX_tdst_List_* node = *link;
    *link = node->next;
    return node;
  }
  return nullptr;
}

// The node is the current effect while its destroy runs. The cache is cleared afterwards, or the
// next setter could match an id in freed memory.
void KillNow(GFX_tdst_List_** list, GFX_tdst_List_* node) {
  GFX_gpst_Current = node;
  if (GFX_tdst_List_* found = Unlink(list, node->id)) GFX_FreeOne(found);
  GFX_gpst_Current = nullptr;
}

// The find of the setters: the current effect when it has the id, else the first node with it.
GFX_tdst_List_* FindForSet(GFX_tdst_List_* list, uint16_t id) {
  // The id alone decides a hit. On a miss the cache itself is the cursor of the walk, so it ends
  // on the node found or on null.
  if (GFX_gpst_Current != nullptr && GFX_gpst_Current->id == id) return GFX_gpst_Current;
  for (GFX_gpst_Current = list; GFX_gpst_Current != nullptr; GFX_gpst_Current = GFX_gpst_Current->next)
    if (GFX_gpst_Current->id == id) break;
  return GFX_gpst_Current;
}

}  // namespace

int32_t GFX_i_Add(GFX_tdst_List_** list, int8_t type, OBJ_tdst_GameObject_* owner) {
  return AddAuto(list, type, owner, GFX_Cuc_AddAuto, &GFX_sguw_Id, GFX_Cuw_FirstAutoId);
}

int32_t GFX_i_AddTransparent(GFX_tdst_List_** list, int8_t type, OBJ_tdst_GameObject_* owner) {
  return AddAuto(list, type, owner, GFX_Cuc_AddTransparent, &GFX_sguw_IdTrans, GFX_Cuw_FirstTransparentId);
}

int32_t GFX_i_AddSorted(GFX_tdst_List_** list, int8_t type, uint16_t id, OBJ_tdst_GameObject_* owner) {
  NeedScratch();
  if (list == nullptr || id >= GFX_Cuw_FirstAutoId) return -1;
  GFX_tdst_List_* before = nullptr;
  // Stops at the first smaller id, leaving in before the last larger one. Adding 60 to 90, 50, 20
  // stops at 50 and links after 90; adding 50 is refused as a duplicate. With no larger id the new
  // node becomes the head.
  for (GFX_tdst_List_* n = *list; n != nullptr && n->id >= id; n = n->next) {
    if (n->id == id) return -1;
    before = n;
  }
  const GFX_tdst_Type_* t = GFX_pst_Type(type);
  if (t == nullptr || (t->uc_Adds & GFX_Cuc_AddSorted) == 0) return -1;
  void* data = CreateRecord(t, owner, type);
  if (data == nullptr) return -1;
  GFX_tdst_List_* node = NewNode(*t, type, data, owner);
  if (node == nullptr) return -1;
  node->id = id;
  GFX_tdst_List_** link = before != nullptr ? &before->next : list;
  node->next = *link;
  *link = node;
  GFX_gpst_Current = node;
  return id;
}

// Leaves GFX_gpst_Current alone, unlike the find of the setters.
GFX_tdst_List_* GFX_pst_FindById(GFX_tdst_List_** list, uint16_t id) {
  if (list == nullptr) return nullptr;
  for (GFX_tdst_List_* n = *list; n != nullptr; n = n->next)
    if (n->id == id) return n;
  return nullptr;
}

int32_t GFX_i_SetDeath(GFX_tdst_List_** list, GFX_tdst_List_* node) {
  if (node == nullptr || list == nullptr) return 0;
  // A result of 1 means the node is still linked and valid; after KillNow the caller must not use
  // it again.
  if (GFX_b_FadesOut(node)) return 1;
  KillNow(list, node);
  return 0;
}

void GFX_Del(GFX_tdst_List_** list, uint16_t id) {
  if (list == nullptr) return;
  if (GFX_tdst_List_* node = Unlink(list, id)) GFX_FreeOne(node);
  GFX_gpst_Current = nullptr;
}

// The node must be out of its list already. Destroy runs first because it may still need the
// record; clearing GFX_gpst_Current is left to the callers.
void GFX_FreeOne(GFX_tdst_List_* node) {
  if (node == nullptr) return;
  const GFX_tdst_Type_* t = GFX_pst_Type(node->type);
  if (t != nullptr && t->pfn_Destroy != nullptr) t->pfn_Destroy(node);
  _MEM_Free(node->data);
  _MEM_Free(node);
}

void GFX_Free(GFX_tdst_List_** list, int32_t mode) {
  if (list == nullptr) return;
  GFX_tdst_List_** link = list;
  while (*link != nullptr) {
    GFX_tdst_List_* node = *link;
    // With mode 20 an effect stays only while it has an owner that is not marked killed; one made
    // without an owner is freed too.
    const bool keep = mode == GFX_Cl_FreeKeepLiving && node->owner != nullptr &&
                      (node->owner->ul_StatusAndControlFlags & GFX_Cul_OwnerKilled) == 0;
    if (keep) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    GFX_FreeOne(node);
  }
  GFX_gpst_Current = nullptr;
}

// Saves the draw mask and object flags, draws with the base matrix of the stack as the view, then
// puts back the flags and the nested matrix. A render may therefore be called in the middle of
// nested drawing.
void GFX_Render(GFX_tdst_List_** list, int32_t kind) {
  if (list == nullptr || *list == nullptr) return;
  GDInterface* d = GDInterface::GetCurrent();
  if (d == nullptr) return;
  GFX_ppst_CurrentList = list;
  const uint32_t savedMask = d->ul_DrawMask;
  const uint32_t savedDrawFlags = d->ul_ObjectDrawFlags;
  d->ul_DrawMask = d->ul_DefaultDrawMask & ~0x10000u;
  // Must precede the two lines below, which read the current matrix: the camera's pointer and the
  // device's view then both use the base.
  SOFT_MatrixStack_PopAll(&d->st_MatrixStack);
  d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
  d->pst_CurrentObject = GFX_gpst_GO;
  MAT_gst_DrawState.pst_OverrideMaterial = nullptr;
  const uint32_t worldFlags = savedDrawFlags | GEO_C_ODF_DrawAtOnce;
  d->EnableLighting(0);
  GRO_tdst_Visu_* scratch = VisualOf(GFX_gpst_GO);
  // Without a time manager no effect ages in this pass.
  const float dt = CTimeManager::GetInstance() != nullptr ? CTimeManager::GetInstance()->GetDT() : 0.0f;

  GFX_tdst_List_* next = nullptr;
  for (GFX_tdst_List_* node = *list; node != nullptr; node = next) {
    // Read first, because the node may be freed below, by KillNow or by its own render.
    next = node->next;
    node->life -= dt;
    // A life of 0.02 s with a 0.03 s frame falls below 0 and the effect is freed now. A flare that
    // fades out instead stays in the list and goes on to the tests below.
    if (node->life <= 0.0f && !GFX_b_FadesOut(node)) {
      KillNow(list, node);
      continue;
    }
    // A dead effect without the second flag stays in the list but is skipped by the next test, so
    // its owner can still find it by id.
    if ((node->flags & GFX_Cuw_Flag_Dead) != 0 && (node->flags & GFX_Cuw_Flag_FreeWhenDead) != 0) {
      KillNow(list, node);
      continue;
    }
    if ((node->flags & GFX_Cuw_Flag_Drawn) == 0 || (node->flags & GFX_Cuw_Flag_Dead) != 0) continue;
    if (scratch != nullptr) scratch->pst_Material = node->material;
    // Each case starts from the saved flags, so no effect inherits those of the one before. A
    // non-zero kind ignores the effect's own flags; in the world pass the transparent flag counts
    // only together with GFX_Cuw_Flag_OwnDrawFlags.
    if (kind != 0)
      d->ul_ObjectDrawFlags = savedDrawFlags | GDI_Cul_ODF_DrawNow;
    else if ((node->flags & GFX_Cuw_Flag_OwnDrawFlags) == 0)
      d->ul_ObjectDrawFlags = worldFlags & ~0x200u;
    else if ((node->flags & GFX_Cuw_Flag_Transparent) != 0)
      d->ul_ObjectDrawFlags = worldFlags | GDI_Cul_ODF_DrawNow;
    else
      d->ul_ObjectDrawFlags = worldFlags | 0x200u;
    GFX_gpst_Current = node;
    // Copied because the type is needed again after the render, when the node may be gone.
    const int8_t type = node->type;
    const GFX_tdst_Type_* t = GFX_pst_Type(type);
    if (t == nullptr || t->pfni_Render == nullptr) continue;
    // A render whose result does not count may delete its own effect (a flare faded out): the node is
    // not read after it.
    const int32_t result = t->pfni_Render(node);
    // The type's own setting is tested first, so the node is touched only for types whose result
    // counts. One marked here is freed at the next pass if it has GFX_Cuw_Flag_FreeWhenDead.
    if (t->uc_ResultUsed != 0 && result == 0) node->flags |= GFX_Cuw_Flag_Dead;
    // The object draws of a line of objects and of a pillar leave the view matrix on their object: the
    // effects after them draw in world space again.
    if (type == GFX_Gao || type == GFX_Pillar) {
      d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
      d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
    }
  }

  d->ul_DrawMask = savedMask;
  d->ul_ObjectDrawFlags = savedDrawFlags;
  // The depth comes back before the matrix is read, so camera and device return to the nested
  // object's matrix.
  SOFT_MatrixStack_UnPopAll(&d->st_MatrixStack);
  d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
}

int32_t GFX_FlagSet(GFX_tdst_List_* list, uint16_t id, int32_t bit, int32_t on) {
  GFX_tdst_List_* node = FindForSet(list, id);
  if (node == nullptr) return 0;
  // The parameter is a bit number, not a mask: 7 gives 0x80, GFX_Cuw_Flag_Dead. Outside 0 to 15
  // the mask is 0 and the flags stay as they are.
  const uint16_t mask = bit >= 0 && bit < 16 ? static_cast<uint16_t>(1u << bit) : 0;
  node->flags =
      on != 0 ? static_cast<uint16_t>(node->flags | mask) : static_cast<uint16_t>(node->flags & ~mask);
  return 0;
}

void GFX_Seti(GFX_tdst_List_* list, uint16_t id, int32_t number, int32_t value) {
  GFX_tdst_List_* node = FindForSet(list, id);
  if (node == nullptr) return;
  const GFX_tdst_Type_* t = GFX_pst_Type(node->type);
  if (t == nullptr) return;
  // Integer parameters are numbered from 100 above the first float. With a first float of 4000,
  // number 4102 is entry 2 of pst_Ints.
  const int32_t first = t->l_FirstFloat + 100;
  if (number < first || number >= first + t->uc_NbInts || t->pst_Ints == nullptr) {
    GFX_IgnoreParameter(number);
    return;
  }
  const GFX_tdst_Param_& e = t->pst_Ints[number - first];
  auto* field = static_cast<uint8_t*>(node->data) + e.uw_Offset;
  switch (e.e_Kind) {
    case GFX_Param_Own:
      if (t->pfn_Seti != nullptr) t->pfn_Seti(node->data, number, field, value);
      break;
    case GFX_Param_Int32:
    case GFX_Param_Float:  // an integer entry is never a float; stored whole like a 32-bit entry
      std::memcpy(field, &value, 4);
      break;
    case GFX_Param_Int16: {
      // Keeps the low 16 bits, so 70000 is stored as 4464, and leaves the neighbouring field
      // untouched.
      const auto v = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
      std::memcpy(field, &v, 2);
      break;
    }
    case GFX_Param_Int8:
      *field = static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu);
      break;
    case GFX_Param_None:
      break;
  }
}

void GFX_Setf(GFX_tdst_List_* list, uint16_t id, int32_t number, float value) {
  GFX_tdst_List_* node = FindForSet(list, id);
  if (node == nullptr) return;
  const GFX_tdst_Type_* t = GFX_pst_Type(node->type);
  if (t == nullptr) return;
  // The pillar takes every float number through its own setter, without the table: no range test
  // is made here and no field is passed.
  if (node->type == GFX_Pillar) {
    if (t->pfn_Setf != nullptr) t->pfn_Setf(node->data, number, nullptr, value);
    return;
  }
  const int32_t first = t->l_FirstFloat;
  if (number < first || number >= first + t->uc_NbFloats || t->pst_Floats == nullptr) {
    GFX_IgnoreParameter(number);
    return;
  }
  const GFX_tdst_Param_& e = t->pst_Floats[number - first];
  auto* field = static_cast<uint8_t*>(node->data) + e.uw_Offset;
  if (e.e_Kind == GFX_Param_Own) {
    if (t->pfn_Setf != nullptr) t->pfn_Setf(node->data, number, field, value);
  } else if (e.e_Kind != GFX_Param_None) {
    std::memcpy(field, &value, 4);
  }
}

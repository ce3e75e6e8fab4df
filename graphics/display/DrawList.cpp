/*
 * Holds back transparent and glowing objects and draws them later under the device state they were
 * met with. Adding an object captures that state into an element and inserts it into one of two
 * lists; a flush replays each element's state, calls its renderer and then restores the device.
 * Both lists keep their memory block between flushes.
 */
#include "graphics/display/DrawList.h"
#include "platform/host/hook_table.h"

#include <cstring>
#include <new>

#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDIhelpers.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"

DrawListManager* DrawListManager::sm_pInstance = nullptr;

namespace {

host::HookTable<DrawListHooks> s_Hooks("draw lists");

// Without installed hooks this is false, and AddTransparent then sorts by distance alone.
bool ParticleGroup(OBJ_tdst_GameObject_* o, uint32_t* group, int32_t* key) {
  return s_Hooks.Get() != nullptr && s_Hooks.Get()->pfnb_ParticleGroup != nullptr && s_Hooks.Get()->pfnb_ParticleGroup(o, group, key);
}

}  // namespace

void DrawListManager::SetHooks(const DrawListHooks* hooks) { s_Hooks.Install(hooks); }
const DrawListHooks* DrawListManager::GetHooks() { return s_Hooks.Get(); }

// Returns null when memory runs out; a later call tries again.
DrawListManager* DrawListManager::CreateInstance() {
  if (sm_pInstance == nullptr) sm_pInstance = new (std::nothrow) DrawListManager;
  return sm_pInstance;
}

// Returns false, leaving the element unfilled, when there is no device or object.
bool DrawListManager::Capture(OBJ_tdst_GameObject_* object, Element* e) const {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr || object == nullptr) return false;
  e->pst_Object = object;
  const MATH_tdst_Vector_ c = GDI_st_BVCenter(object);
  MATH_tdst_Vector_ v;
  MATH_SubVector(&v, &c, &d->st_Camera.st_Matrix.T);
  e->f_Distance = MATH_f_NormVector(&v);
  // Copied by value, since the stack will hold other matrices by the time of the flush.
  e->st_Matrix = *d->st_MatrixStack.pst_CurrentMatrix;
  e->pst_PreDepthPass =
      s_Hooks.Get() != nullptr && s_Hooks.Get()->pfnp_CurrentPreDepthPass != nullptr ? s_Hooks.Get()->pfnp_CurrentPreDepthPass() : nullptr;
  e->ul_ObjectDrawFlags = d->ul_ObjectDrawFlags;
  e->ul_DrawMask = d->ul_DrawMask;
  const GRO_tdst_Visu_* visual = GDI_pst_GetVisu(object);
  e->pst_Material = visual != nullptr ? visual->pst_Material : nullptr;
  return true;
}

// Opens a gap at index at, which must not exceed ul_Size. A full list grows by half and by at
// least one element: 1, 2, 3, 4, 6, 9. On a failed allocation the list is unchanged. The element
// must not lie inside the list itself, whose block may be moved or freed before the copy.
bool DrawListManager::Insert(List& list, uint32_t at, const Element& e) {
  if (list.ul_Size == list.ul_Capacity) {
    uint32_t capacity = list.ul_Capacity + list.ul_Capacity / 2;
    if (capacity < list.ul_Size + 1) capacity = list.ul_Size + 1;
    auto* block = static_cast<Element*>(_MEM_p_Alloc(capacity * static_cast<uint32_t>(sizeof(Element)), "DrawList"));
    if (block == nullptr) return false;
    if (list.dst_Elements != nullptr) {
      std::memcpy(block, list.dst_Elements, at * sizeof(Element));
      // Leaves the gap during the copy, so the tail is moved once.
      std::memcpy(block + at + 1, list.dst_Elements + at, (list.ul_Size - at) * sizeof(Element));
      _MEM_Free(list.dst_Elements);
    }
    list.dst_Elements = block;
    list.ul_Capacity = capacity;
  } else {
    std::memmove(list.dst_Elements + at + 1, list.dst_Elements + at, (list.ul_Size - at) * sizeof(Element));
  }
  list.dst_Elements[at] = e;
  ++list.ul_Size;
  return true;
}

int32_t DrawListManager::AddTransparent(OBJ_tdst_GameObject_* object) {
  Element e;
  if (!Capture(object, &e)) return 0;
  uint32_t group = 0;
  int32_t key = 0;
  const bool generator = ParticleGroup(object, &group, &key);
  uint32_t at = m_Transparent.ul_Size;
  for (uint32_t i = 0; i < m_Transparent.ul_Size; ++i) {
    const Element& q = m_Transparent.dst_Elements[i];
    uint32_t qgroup = 0;
    int32_t qkey = 0;
    // Two generators of the same nonzero group compare by key, all other pairs by distance. The
    // test is strict, so equals keep their queueing order: a new 5 among 9, 5, 2 goes to index 2.
    const bool before = generator && ParticleGroup(q.pst_Object, &qgroup, &qkey) && group != 0 && group == qgroup
                            ? key > qkey
                            : e.f_Distance > q.f_Distance;
    if (before) {
      at = i;
      break;
    }
  }
  return Insert(m_Transparent, at, e) ? 1 : 0;
}

void DrawListManager::AddGlow(OBJ_tdst_GameObject_* object) {
  Element e;
  // Appended at the end; the captured distance has no effect on the order.
  if (Capture(object, &e)) Insert(m_Glow, m_Glow.ul_Size, e);
}

void DrawListManager::Flush(List& list, int32_t) {
  GDInterface* d = GDInterface::pst_Instance;
  // With no device the queued objects are dropped undrawn.
  if (d == nullptr) {
    list.ul_Size = 0;
    return;
  }
  // Only the bottom matrix is saved and put back at the end, not any pushed above it.
  const MATH_tdst_Matrix_ base = d->st_MatrixStack.dst_Matrix[0];
  const uint32_t flags = d->ul_ObjectDrawFlags;
  const uint32_t mask = d->ul_DrawMask;
  // Drawing may queue again (a renderer that ignores the draw-now bit): only the elements present at
  // the start are drawn, and the list is emptied of them afterwards.
  const uint32_t n = list.ul_Size;
  // The second test ends the loop if a renderer shrinks the list, for example through a nested
  // flush.
  for (uint32_t i = 0; i < n && i < list.ul_Size; ++i) {
    // A copy, because a renderer that queues another object can make Insert free the block a
    // reference would point into.
    const Element e = list.dst_Elements[i];
    SOFT_MatrixStack_Reset(&d->st_MatrixStack, &e.st_Matrix);
    d->st_Camera.pst_ObjectToCameraMatrix = d->st_MatrixStack.pst_CurrentMatrix;
    MATH_tdst_Matrix_ m = e.st_Matrix;
    d->SetViewMatrix(&m);
    d->pst_CurrentObject = e.pst_Object;
    // The added bit asks the renderer to draw at once instead of queueing the object again.
    d->ul_ObjectDrawFlags = e.ul_ObjectDrawFlags | GDI_Cul_ODF_DrawNow;
    d->ul_DrawMask = e.ul_DrawMask;
    if (e.pst_PreDepthPass != nullptr && s_Hooks.Get() != nullptr && s_Hooks.Get()->pfn_ProcessPreDepthPass != nullptr)
      s_Hooks.Get()->pfn_ProcessPreDepthPass(e.pst_PreDepthPass);
    GRO_tdst_Visu_* v = GDI_pst_GetVisu(e.pst_Object);
    if (v != nullptr && v->pst_Object != nullptr)
      if (auto render = GRO_pst_Interface(v->pst_Object)->pfn_Render) {
        // The material from queueing time is swapped in for this draw, and the visual's present
        // one is put back afterwards.
        GRO_tdst_Struct_* const shown = v->pst_Material;
        v->pst_Material = e.pst_Material;
        render(e.pst_Object);
        v->pst_Material = shown;
      }
    SOFT_l_MatrixStack_Pop(&d->st_MatrixStack);
  }
  if (list.ul_Size > n) {
    // Elements queued while drawing move to the front for the next flush: with n = 3 and a size of
    // 5, the last two remain.
    std::memmove(list.dst_Elements, list.dst_Elements + n, (list.ul_Size - n) * sizeof(Element));
    list.ul_Size -= n;
  } else {
    list.ul_Size = 0;
  }
  SOFT_MatrixStack_Reset(&d->st_MatrixStack, &base);
  d->pst_CurrentObject = nullptr;
  d->ul_ObjectDrawFlags = flags;
  d->ul_DrawMask = mask;
}

int32_t DrawListManager::FlushTransparent() {
  if (m_Transparent.ul_Size == 0) return 0;
  m_bFlushingTransparent = 1;
  Flush(m_Transparent, 0);
  m_bFlushingTransparent = 0;
  return 1;
}

int32_t DrawListManager::FlushGlow() {
  if (m_Glow.ul_Size == 0) return 0;
  // Clears only when something is queued, so a frame without glowing objects skips it.
  if (GDInterface* d = GDInterface::pst_Instance) d->Clear(GDI_Cul_Clear_ByDrawing, 0);
  m_bFlushingGlow = 1;
  Flush(m_Glow, 1);
  m_bFlushingGlow = 0;
  // GDI_AfterEffects::Before2D takes this result as the sign that there is glow to process.
  return 1;
}

// Game object creation and the change of identity flags: the parts exist exactly when their flags are
// set, and only these operations (with loading, duplication and deletion) make or free them.
#include "engine/shell/OBJmain.h"
#include "platform/host/hook_table.h"

#include <cstring>

#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIanimask.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/WORstruct.h"
#include "engine/physics/DYN.h"
#include "engine/script/AIstruct.h"
#include "engine/shell/EOTinit.h"
#include "engine/shell/OBJBoundingvolume.h"
#include "engine/shell/OBJaccess.h"
#include "engine/shell/OBJhooks.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WAY.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "platform/os/os_report.h"

namespace {
host::HookTable<OBJ_tdst_ScriptHooks_> s_ScriptHooks("object scripts");
}  // namespace
void OBJ_SetScriptHooks(const OBJ_tdst_ScriptHooks_* hooks) { s_ScriptHooks.Install(hooks); }
const OBJ_tdst_ScriptHooks_* OBJ_pst_GetScriptHooks() { return s_ScriptHooks.Get(); }
// The table in force, or one whose slots are all empty.
const OBJ_tdst_ScriptHooks_& OBJ_ScriptHooks() { return s_ScriptHooks.InForce(); }
namespace {
host::HookTable<OBJ_tdst_WorldHooks_> s_OBJ_WorldHooks("object worlds");
}  // namespace
void OBJ_SetWorldHooks(const OBJ_tdst_WorldHooks_* hooks) { s_OBJ_WorldHooks.Install(hooks); }
// The table in force, or one whose slots are all empty.
const OBJ_tdst_WorldHooks_& OBJ_WorldHooks() { return s_OBJ_WorldHooks.InForce(); }

namespace {

// The box holds the script system's message slots and their count: a message sent to the object fills a
// slot, so a smaller block would let it write past its end.
constexpr uint32_t kMessageBoxSize = sizeof(AI_tdst_MessageBox_);

void* Zeroed(uint32_t size) {
  void* p = _MEM_p_Alloc(size, nullptr);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

void IdentityMatrix(MATH_tdst_Matrix_* m) {
  MATH_SetIdentityMatrix(m);
  m->lType &= ~MATH_Ci_LinearMask;
}

// A matrix block of its own, for an identity change that resizes it.
MATH_tdst_Matrix_* AllocBlock(uint32_t count) {
  return static_cast<MATH_tdst_Matrix_*>(
      _MEM_p_Alloc(count * static_cast<uint32_t>(sizeof(MATH_tdst_Matrix_)), nullptr));
}

void InitVisual(GRO_tdst_Visu_* v, bool creation) {
  v->ul_DrawMask = GRO_Cul_NewVisuDrawMask;
  v->w_TextureIndex = -1;
  if (creation) v->uc_Flags |= 0x10;
}

GRO_tdst_Visu_* NewVisual(bool creation) {
  GRO_tdst_Visu_* v = _GRO_AllocVisu(nullptr);
  if (v != nullptr) InitVisual(v, creation);
  return v;
}

void InitDyna(OBJ_tdst_GameObject_* object, DYN_tdst_Dyna_* dyna) {
  float big;
  const uint32_t bits = 0x7F7FFFF8u;
  std::memcpy(&big, &bits, sizeof big);
  const MATH_tdst_Vector_ zero = {0.0f, 0.0f, 0.0f};
  DYN_Dyna_Init(dyna, DYN_C_DefaultFlags, 1.0f, big, big, &zero, &object->pst_GlobalMatrix->T);
}

void InitLink(OBJ_tdst_HierarchyLink_* l) { MATH_SetIdentityMatrix(&l->st_LocalMatrix); }

OBJ_tdst_HierarchyLink_* NewLink() {
  auto* l = static_cast<OBJ_tdst_HierarchyLink_*>(Zeroed(sizeof(OBJ_tdst_HierarchyLink_)));
  if (l != nullptr) InitLink(l);
  return l;
}

void InitExtended(OBJ_tdst_ExtraParts_* x) {
  x->uc_AiPrio = OBJ_Cuc_DefaultAiPrio;
  x->f_TimeFactor = 1.0f;
}

// The record's own block: the record, then the parts its word selects at creation, each on a 16-byte
// boundary: matrix block, bounding volume, base part with its visual and hierarchy link, extended part.
// One allocation instead of up to seven.
struct OwnBlock {
  static constexpr uint32_t Up(uint32_t n) { return (n + 15u) & ~15u; }
  uint32_t matrices = 0, bv = 0, base = 0, visual = 0, link = 0, extended = 0, colours = 0, size = 0;
  // colourCount: the visual's vertex colours, after the parts (none without a visual).
  OwnBlock(uint32_t identity, uint32_t colourCount) {
    size = Up(sizeof(OBJ_tdst_GameObject_));
    matrices = size;
    size += Up(OBJ_ul_MatrixCount(identity) * static_cast<uint32_t>(sizeof(MATH_tdst_Matrix_)));
    bv = size;
    size += Up(OBJ_Cul_BVSizeWithOBox);
    if ((identity & OBJ_IdFlag_Base) != 0) {
      base = size;
      size += Up(sizeof(OBJ_tdst_BasicParts_));
      if ((identity & OBJ_IdFlag_Visual) != 0) {
        visual = size;
        size += Up(sizeof(GRO_tdst_Visu_));
      }
      if ((identity & OBJ_IdFlag_Hierarchy) != 0) {
        link = size;
        size += Up(sizeof(OBJ_tdst_HierarchyLink_));
      }
    }
    if ((identity & OBJ_IdFlag_Extended) != 0) {
      extended = size;
      size += Up(sizeof(OBJ_tdst_ExtraParts_));
    }
    if (visual != 0 && colourCount != 0) {
      colours = size;
      size += Up(colourCount * 4u);
    }
  }
};

}  // namespace

// A chunk of a pool: its header, then records, each after a header that names the chunk.
struct OBJ_tdst_PoolChunk_ {
  uint32_t ul_Live;  // records in the chunk not yet freed
  uint32_t ul_Used;  // bytes handed out, headers included
  uint32_t ul_Size;
  uint32_t b_Current;  // the pool still carves from it
};

namespace {

constexpr uint32_t kChunkSize = 64u * 1024u;
constexpr uint32_t kRecordHeader = 16;
static_assert(sizeof(OBJ_tdst_PoolChunk_) <= kRecordHeader);
// Larger records are blocks of their own: a chunk holds a good number of them.
constexpr uint32_t kLargestPooled = kChunkSize / 8;
uint32_t s_PoolChunks = 0;

// Zeroes the block but for the bytes [keepFrom, keepTo), which its caller writes. The part after them
// varies with the record's parts: it goes to the C library's vector stores, not to the string store
// the compiler would otherwise inline, whose start-up takes longer than clearing a few hundred bytes.
void ZeroAround(char* block, uint32_t size, uint32_t keepFrom, uint32_t keepTo) {
  std::memset(block, 0, keepFrom);
  char* tail = block + keepTo;
  size_t n = size - keepTo;
  asm("" : "+r"(tail), "+r"(n));
  std::memset(tail, 0, n);
}

// A block of `size` bytes for a record, zeroed but for [keepFrom, keepTo), from the pool when there is
// one (and `*pooled` set); null when out of memory.
char* AllocRecord(uint32_t size, OBJ_tdst_BlockPool_* pool, bool* pooled, uint32_t keepFrom, uint32_t keepTo) {
  *pooled = false;
  if (pool == nullptr || size > kLargestPooled) {
    char* own = static_cast<char*>(_MEM_p_Alloc(size, nullptr));
    if (own != nullptr) ZeroAround(own, size, keepFrom, keepTo);
    return own;
  }
  OBJ_tdst_PoolChunk_* chunk = pool->pst_Current;
  if (chunk == nullptr || chunk->ul_Size - chunk->ul_Used < kRecordHeader + size) {
    auto* fresh = static_cast<OBJ_tdst_PoolChunk_*>(_MEM_p_Alloc(kChunkSize, nullptr));
    if (fresh == nullptr) {
      char* own = static_cast<char*>(_MEM_p_Alloc(size, nullptr));
      if (own != nullptr) ZeroAround(own, size, keepFrom, keepTo);
      return own;
    }
    ++s_PoolChunks;
    *fresh = {0, kRecordHeader, kChunkSize, 1};
    OBJ_BlockPool_Release(pool);
    pool->pst_Current = chunk = fresh;
  }
  char* header = reinterpret_cast<char*>(chunk) + chunk->ul_Used;
  chunk->ul_Used += kRecordHeader + size;
  ++chunk->ul_Live;
  std::memcpy(header, &chunk, sizeof chunk);
  char* record = header + kRecordHeader;
  ZeroAround(record, size, keepFrom, keepTo);
  *pooled = true;
  return record;
}

void FreeGizmoSet(OBJ_tdst_BasicParts_* base) {
  OBJ_tdst_GizmoSet_* g = base->pst_AddMatrix;
  if (g == nullptr) return;
  if (g->l_NbGizmos != 0) _MEM_Free(g->p_Gizmos);
  _MEM_Free(g->dst_Deform);
  _MEM_Free(g);
  base->pst_AddMatrix = nullptr;
}

void ReleaseVisual(OBJ_tdst_GameObject_* object, OBJ_tdst_BasicParts_* base) {
  auto* v = static_cast<GRO_tdst_Visu_*>(base->pst_Visu);
  if (v == nullptr) return;
  GRO_Struct_Release(v->pst_Object);
  GRO_Struct_Release(v->pst_Material);
  OBJ_FreeVisualRecord(object, v);
  base->pst_Visu = nullptr;
}

bool HasGeometryVisual(const OBJ_tdst_GameObject_* object) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || object->pst_Base == nullptr) return false;
  auto* v = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  return v != nullptr && v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_Geometric;
}

bool HasTables(WOR_tdst_World_* w) { return w != nullptr && w->b_HasEngineTables != 0; }

void RefreshAndFilter(OBJ_tdst_GameObject_* object, uint32_t now, TAB_tdst_PFtable_* table, uint32_t mask) {
  WOR_tdst_World_* w = OBJ_pst_CurrentWorld();
  if (w == nullptr) return;
  object->ul_IdentityFlags = now;
  if (w->st_ActivObjects.base != nullptr) EOT_UpdateIdentityFlagsOfTable(&w->st_ActivObjects);
  if (HasTables(w) && table != nullptr && table->base != nullptr)
    EOT_RemoveObjectFromTableIfBadFlag(table, mask);
}

}  // namespace

bool OBJ_AllocDetectionList(OBJ_tdst_GameObject_* object) {
  if (object->pst_Extended == nullptr) {
    OBJ_GameObject_CreateExtended(object);
    if (object->pst_Extended == nullptr) return false;
    object->ul_IdentityFlags |= OBJ_IdFlag_Extended;
  }
  if (object->pst_Extended->pst_Col == nullptr) object->pst_Extended->pst_Col = COL_pst_AllocBase();
  return COL_AllocDetectionList(object->pst_Extended->pst_Col);
}

void OBJ_FreeAnim(OBJ_tdst_GameObject_* object, int32_t keep) {
  if (object->pst_Base == nullptr) return;
  ANI_Free(static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu), keep);
  object->pst_Base->pst_Visu = nullptr;
}

void OBJ_FreeStoredVisuals(OBJ_tdst_GameObject_* object) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || object->pst_Base == nullptr) return;
  auto* a = static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu);
  if (a == nullptr || a->dpst_Visu == nullptr) return;
  for (uint32_t i = 0; i < a->ul_NbVisu; ++i) OBJ_GameObject_FreeVisual(a->dpst_Visu[i]);
  _MEM_Free(a->dpst_Visu);
  a->dpst_Visu = nullptr;
  a->ul_NbVisu = 0;
}

void OBJ_GameObject_CreateExtended(OBJ_tdst_GameObject_* object) {
  auto* x = static_cast<OBJ_tdst_ExtraParts_*>(Zeroed(sizeof(OBJ_tdst_ExtraParts_)));
  if (x == nullptr) return;
  InitExtended(x);
  object->pst_Extended = x;
}

bool OBJ_b_InOwnBlock(const OBJ_tdst_GameObject_* object, const void* part) {
  const auto* p = static_cast<const char*>(part);
  const auto* block = reinterpret_cast<const char*>(object);
  return p >= block && p < block + (object->ul_OwnBlockSize & ~OBJ_Cul_BlockInPool);
}

void OBJ_FreeOwnBlock(OBJ_tdst_GameObject_* object) {
  if (object == nullptr) return;
  if ((object->ul_OwnBlockSize & OBJ_Cul_BlockInPool) == 0) {
    _MEM_Free(object);
    return;
  }
  OBJ_tdst_PoolChunk_* chunk;
  std::memcpy(&chunk, reinterpret_cast<char*>(object) - kRecordHeader, sizeof chunk);
  if (--chunk->ul_Live == 0 && chunk->b_Current == 0) {
    _MEM_Free(chunk);
    --s_PoolChunks;
  }
}

uint32_t OBJ_ul_PoolChunkCount() { return s_PoolChunks; }

void OBJ_BlockPool_Release(OBJ_tdst_BlockPool_* pool) {
  OBJ_tdst_PoolChunk_* chunk = pool->pst_Current;
  if (chunk == nullptr) return;
  pool->pst_Current = nullptr;
  chunk->b_Current = 0;
  if (chunk->ul_Live == 0) {
    _MEM_Free(chunk);
    --s_PoolChunks;
  }
}

void OBJ_FreePart(const OBJ_tdst_GameObject_* object, void* part) {
  if (!OBJ_b_InOwnBlock(object, part)) _MEM_Free(part);
}

void OBJ_FreeVisualRecord(const OBJ_tdst_GameObject_* object, GRO_tdst_Visu_* visual) {
  if (visual == nullptr) return;
  if (object == nullptr || !OBJ_b_InOwnBlock(object, visual)) {
    GRO_FreeVisu(&visual);
    return;
  }
  // What the visual owns goes; its record (and colours the loader put beside it) stay in the block,
  // which goes with the object.
  GRO_FreeVisuContent(visual, 1);
  LIGHT_FreeLightMix(visual);
  _MEM_Free(visual->pul_Occlusion);
  visual->pul_Occlusion = nullptr;
}

void OBJ_GameObject_CreateExtendedIfNot(OBJ_tdst_GameObject_* object) {
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Extended) != 0) return;
  OBJ_GameObject_CreateExtended(object);
  object->ul_IdentityFlags |= OBJ_IdFlag_Extended;
}

OBJ_tdst_GameObject_* OBJ_GameObject_Create(uint32_t identity) {
  OBJ_tdst_GameObject_* object = OBJ_GameObject_CreateIn(identity, nullptr);
  // Creation never fails: callers use the object at once. The object-file reader, which refuses a world
  // that does not fit, creates through its own function.
  if (object == nullptr)
    OSPanic(__FILE__, __LINE__, "OBJ: no memory for an object of identity %08X", identity);
  return object;
}

namespace {
OBJ_tdst_GameObject_* Create(uint32_t identity, OBJ_tdst_BlockPool_* pool, bool toLoad, uint32_t colours);
}

uint32_t OBJ_ul_FilledMatrixCount(uint32_t identity) {
  if ((identity & OBJ_IdFlag_Dyna) != 0) return 0;
  return 1u + ((identity & OBJ_IdFlag_InitialMatrix) != 0 ? 1u : 0u);
}

OBJ_tdst_GameObject_* OBJ_GameObject_CreateIn(uint32_t identity, OBJ_tdst_BlockPool_* pool) {
  return Create(identity, pool, false, 0);
}

OBJ_tdst_GameObject_* OBJ_GameObject_CreateToLoad(uint32_t identity, OBJ_tdst_BlockPool_* pool,
                                                  uint32_t colours) {
  return Create(identity, pool, true, colours);
}

namespace {
OBJ_tdst_GameObject_* Create(uint32_t identity, OBJ_tdst_BlockPool_* pool, bool toLoad, uint32_t colours) {
  if ((identity & OBJ_IdFlag_Visual) != 0) identity &= ~OBJ_IdFlag_Anim;
  if ((identity & OBJ_IdFlag_GizmoLinks) != 0) identity |= OBJ_IdFlag_Gizmos;
  const OwnBlock layout(identity, colours);
  const uint32_t filled = toLoad ? OBJ_ul_FilledMatrixCount(identity) : 0u;
  bool pooled = false;
  char* block = AllocRecord(layout.size, pool, &pooled, layout.matrices,
                            layout.matrices + filled * static_cast<uint32_t>(sizeof(MATH_tdst_Matrix_)));
  if (block == nullptr) return nullptr;
  auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(block);
  o->ul_OwnBlockSize = layout.size | (pooled ? OBJ_Cul_BlockInPool : 0u);
  o->ul_IdentityFlags = identity;
  o->uw_BroadPhaseIndex = 0xFFFF;
  o->f_FactorA = 1.0f;
  o->f_FactorB = 1.0f;
  // Host: the matrix block sits in the record's block (the console took it from the second bank), so
  // that a load makes one allocation per object; it is freed alone only when the identity flags move
  // it to a block of its own.
  const uint32_t n = OBJ_ul_MatrixCount(identity);
  o->pst_GlobalMatrix = reinterpret_cast<MATH_tdst_Matrix_*>(block + layout.matrices);
  for (uint32_t i = filled; i < n; ++i) IdentityMatrix(o->pst_GlobalMatrix + i);

  if ((identity & OBJ_IdFlag_Base) != 0) {
    auto* b = reinterpret_cast<OBJ_tdst_BasicParts_*>(block + layout.base);
    o->pst_Base = b;
    if ((identity & OBJ_IdFlag_Visual) != 0) {
      auto* v = reinterpret_cast<GRO_tdst_Visu_*>(block + layout.visual);
      InitVisual(v, true);
      if (layout.colours != 0) v->st_VertexColors = {colours, reinterpret_cast<uint32_t*>(block + layout.colours), GEO_C_VertexColorsBorrowed};
      b->pst_Visu = v;
    } else if ((identity & OBJ_IdFlag_Anim) != 0) {
      ANI_st_GameObjectAnim_* a = ANI_pst_CreateGameObjectAnim();
      if (a != nullptr && (identity & OBJ_IdFlag_AnimMask) != 0) a->pst_Mask = ANI_pst_CreateAnimask();
      b->pst_Visu = a;
    }
    if ((identity & OBJ_IdFlag_Dyna) != 0) {
      b->pst_Dyna = DYN_pst_Dyna_Create();
      if (o->pst_GlobalMatrix != nullptr) InitDyna(o, b->pst_Dyna);
    }
    if ((identity & OBJ_IdFlag_Hierarchy) != 0) {
      b->pst_Hierarchy = reinterpret_cast<OBJ_tdst_HierarchyLink_*>(block + layout.link);
      if (!toLoad) InitLink(b->pst_Hierarchy);
    }
    if ((identity & OBJ_IdFlag_Gizmos) != 0)
      b->pst_AddMatrix = static_cast<OBJ_tdst_GizmoSet_*>(Zeroed(sizeof(OBJ_tdst_GizmoSet_)));
  }
  // Host: the record always has room for the oriented box (the console sized it by the flag), so that no
  // copy of the whole record can pass its end.
  o->pst_BV = reinterpret_cast<OBJ_tdst_BoundingVolume_*>(block + layout.bv);
  if ((identity & OBJ_IdFlag_Extended) != 0) {
    OBJ_tdst_ExtraParts_* x = reinterpret_cast<OBJ_tdst_ExtraParts_*>(block + layout.extended);
    o->pst_Extended = x;
    InitExtended(x);
    if ((identity & OBJ_Cul_ColFlags) != 0) x->pst_Col = COL_pst_AllocBase();
    if ((identity & OBJ_IdFlag_Script) != 0) {
      o->ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
      OBJ_AllocDetectionList(o);
    }
    if ((identity & OBJ_IdFlag_MessageBox) != 0) x->pst_MessageBox = Zeroed(kMessageBoxSize);
  }
  return o;
}
}  // namespace

namespace {

// One change of identity flags: the object, its old word and the new one as the steps settle it, the
// current world and the object's two parts. Each step adds or frees one part and may take its flag back.
struct IdentityChange {
  OBJ_tdst_GameObject_* object;
  uint32_t old;
  uint32_t nw;
  WOR_tdst_World_* world;
  OBJ_tdst_BasicParts_* base = nullptr;
  OBJ_tdst_ExtraParts_* ext = nullptr;

  bool Added(uint32_t flag) const { return (nw & flag) != 0 && (old & flag) == 0; }
  bool Removed(uint32_t flag) const { return (nw & flag) == 0 && (old & flag) != 0; }
};

// The implied flags, and the basic and extended parts, which a change never frees.
void SettleParts(IdentityChange& c) {
  if ((c.nw & OBJ_IdFlag_GizmoLinks) != 0) c.nw |= OBJ_IdFlag_Gizmos;
  if ((c.nw & OBJ_Cul_BaseFlags) != 0) c.nw |= OBJ_IdFlag_Base;
  if ((c.nw & OBJ_Cul_ExtendedFlags) != 0) c.nw |= OBJ_IdFlag_Extended;
  if ((c.nw & OBJ_IdFlag_Base) != 0 && c.object->pst_Base == nullptr)
    c.object->pst_Base = static_cast<OBJ_tdst_BasicParts_*>(Zeroed(sizeof(OBJ_tdst_BasicParts_)));
  if ((c.nw & OBJ_IdFlag_Extended) != 0 && c.object->pst_Extended == nullptr)
    OBJ_GameObject_CreateExtended(c.object);
  c.base = c.object->pst_Base;
  c.ext = c.object->pst_Extended;
}

// A missing matrix block, sized by the old word.
void EnsureMatrixBlock(IdentityChange& c) {
  if (c.object->pst_GlobalMatrix == nullptr) {
    const uint32_t n = OBJ_ul_MatrixCount(c.old);
    c.object->pst_GlobalMatrix = AllocBlock(n);
    if (c.object->pst_GlobalMatrix != nullptr)
      for (uint32_t i = 0; i < n; ++i) IdentityMatrix(c.object->pst_GlobalMatrix + i);
  }
}

// The initial and flash matrices. A new initial matrix takes the moved flash matrix when there is one.
// Host: otherwise it starts from the global matrix (the console left it undefined).
void MoveMatrices(IdentityChange& c) {
  const uint32_t layout = OBJ_IdFlag_InitialMatrix | OBJ_IdFlag_FlashMatrix;
  if (c.object->pst_GlobalMatrix != nullptr && (c.nw & layout) != (c.old & layout)) {
    MATH_tdst_Matrix_* src = c.object->pst_GlobalMatrix;
    const MATH_tdst_Matrix_* oldInit = (c.old & OBJ_IdFlag_InitialMatrix) != 0 ? src + 1 : nullptr;
    const MATH_tdst_Matrix_* oldFlash = (c.old & OBJ_IdFlag_FlashMatrix) != 0
                                            ? src + ((c.old & OBJ_IdFlag_InitialMatrix) != 0 ? 2 : 1)
                                            : nullptr;
    MATH_tdst_Matrix_* dst = AllocBlock(OBJ_ul_MatrixCount(c.nw));
    if (dst != nullptr) {
      dst[0] = src[0];
      uint32_t i = 1;
      if ((c.nw & OBJ_IdFlag_InitialMatrix) != 0) {
        dst[i++] = oldInit != nullptr ? *oldInit : (oldFlash != nullptr ? *oldFlash : src[0]);
      }
      if ((c.nw & OBJ_IdFlag_FlashMatrix) != 0) {
        if (oldFlash != nullptr)
          dst[i] = *oldFlash;
        else
          MATH_SetIdentityMatrix(&dst[i]);
      }
      OBJ_FreePart(c.object, src);
      c.object->pst_GlobalMatrix = dst;
    } else {
      c.nw = (c.nw & ~layout) | (c.old & layout);
    }
  }
}

// The visual. Host: when one change adds both the visual and the animation, the visual wins, as in
// creation (the console put both in the one slot).
void ChangeVisual(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Visual) && c.Added(OBJ_IdFlag_Anim)) c.nw &= ~OBJ_IdFlag_Anim;
  if (c.Added(OBJ_IdFlag_Visual)) {
    if ((c.old & OBJ_IdFlag_Anim) != 0 || c.base == nullptr)
      c.nw &= ~OBJ_IdFlag_Visual;
    else
      c.base->pst_Visu = NewVisual(false);
  } else if (c.Removed(OBJ_IdFlag_Visual) && c.base != nullptr) {
    ReleaseVisual(c.object, c.base);
  }
}

// A layer's slot array grown to eight zeroed slots or shrunk to one (for slots 1 to 7 the event-track
// list freed when no action kit owns the lists, and the parameter block), slot 0 kept with its eight-slot
// flag set or cleared.
void ResizeSlots(ANI_tdst_Anim_* anim, bool eight, bool actionKit) {
  AMIX_cl_Animix& mix = anim->st_Animix;
  if (mix.mpo_Slots == nullptr || mix.HasAnimix() == eight) return;
  const uint32_t n = eight ? AMIX_C_MaxSlots : 1;
  auto* slots = static_cast<AMIX_cl_Slot*>(Zeroed(n * static_cast<uint32_t>(sizeof(AMIX_cl_Slot))));
  if (slots == nullptr) return;
  if (!eight)
    for (uint32_t i = 1; i < AMIX_C_MaxSlots; ++i) {
      EVE_tdst_Data_& data = mix.mpo_Slots[i].st_Data;
      if (!actionKit && data.pst_ListTracks != nullptr) EVE_DeleteListTracks(data.pst_ListTracks);
      data.pst_ListTracks = nullptr;
      _MEM_Free(data.pst_ListParam);
      data.pst_ListParam = nullptr;
      data.uw_NumParams = 0;
    }
  slots[0] = mix.mpo_Slots[0];
  if (eight)
    slots[0].uw_Flags |= AMIX_C_Slot_EightSlots;
  else
    slots[0].uw_Flags = static_cast<uint16_t>(slots[0].uw_Flags & ~AMIX_C_Slot_EightSlots);
  _MEM_Free(mix.mpo_Slots);
  mix.mpo_Slots = slots;
  mix.UpdateFrequencies();
}

// The animation and its mask.
void ChangeAnim(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Anim)) {
    if ((c.old & OBJ_IdFlag_Visual) != 0 || c.base == nullptr)
      c.nw &= ~(OBJ_IdFlag_Anim | OBJ_IdFlag_AnimMask);
    else if (c.base->pst_Visu == nullptr)
      c.base->pst_Visu = ANI_pst_CreateGameObjectAnim();
  }
  if ((c.nw & OBJ_IdFlag_Anim) != 0 && c.base != nullptr && c.base->pst_Visu != nullptr) {
    auto* a = static_cast<ANI_st_GameObjectAnim_*>(c.base->pst_Visu);
    if ((c.nw & OBJ_IdFlag_AnimMask) != 0 && a->pst_Mask == nullptr) a->pst_Mask = ANI_pst_CreateAnimask();
    if ((c.nw & OBJ_IdFlag_AnimMask) == 0 && (c.old & OBJ_IdFlag_AnimMask) != 0) {
      ANI_DestroyAnimask(a->pst_Mask);
      a->pst_Mask = nullptr;
      a->uc_AnimUsed = static_cast<uint8_t>(a->uc_AnimUsed & ~ANI_C_Layer_MaskActive);
    }
  }
  if (((c.nw ^ c.old) & OBJ_IdFlag_AnimMixer) != 0 && (c.nw & OBJ_IdFlag_Anim) != 0 && c.base != nullptr &&
      c.base->pst_Visu != nullptr) {
    auto* a = static_cast<ANI_st_GameObjectAnim_*>(c.base->pst_Visu);
    for (ANI_tdst_Anim_* layer : a->apst_Anim)
      if (ANI_b_IsLayer(layer))
        ResizeSlots(layer, (c.nw & OBJ_IdFlag_AnimMixer) != 0, a->pst_ActionKit != nullptr);
  }
  if (c.Removed(OBJ_IdFlag_Anim)) {
    c.object->ul_IdentityFlags = c.old;
    OBJ_FreeStoredVisuals(c.object);
    OBJ_FreeAnim(c.object, 0);
  }
}

// The dynamics.
void ChangeDyna(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Dyna) && c.base != nullptr) {
    c.base->pst_Dyna = DYN_pst_Dyna_Create();
    if (c.object->pst_GlobalMatrix != nullptr) InitDyna(c.object, c.base->pst_Dyna);
    if (c.world != nullptr) OBJ_ResetProcess(c.object, c.world->ul_DynPass, OBJ_Process_Dyna);
  } else if (c.Removed(OBJ_IdFlag_Dyna) && c.base != nullptr) {
    DYN_Dyna_Close(c.base->pst_Dyna);
    c.base->pst_Dyna = nullptr;
    RefreshAndFilter(c.object, c.nw, c.world != nullptr ? &c.world->st_EOT.st_Dyna : nullptr,
                     OBJ_IdFlag_Dyna);
  }
}

// Bones are never visible.
void ChangeBone(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Bone) && c.world != nullptr) {
    c.object->ul_IdentityFlags = c.nw;
    OBJ_HideInWorld(c.object, c.world);
  } else if (c.Removed(OBJ_IdFlag_Bone) && c.world != nullptr) {
    c.object->ul_IdentityFlags = c.nw;
    OBJ_ShowInWorld(c.object, c.world);
  }
}

// An initial matrix relative to the initial father becomes absolute: each initial father's initial
// matrix is applied in turn, up the chain.
void MakeInitialMatrixAbsolute(MATH_tdst_Matrix_* init, OBJ_tdst_GameObject_* father) {
  if (father == nullptr) return;
  OBJ_tdst_GameObject_* f = father;
  MATH_tdst_Matrix_* fInit = OBJ_pst_GetInitialMatrixSlot(f);
  // Bounded walk: a looping chain of initial fathers stops after as many steps as any chain can hold.
  for (uint32_t guard = 0; fInit != nullptr && guard < 0x10000; ++guard) {
    MATH_tdst_Matrix_ r;
    MATH_MulMatrixMatrixForScaledAnim(&r, init, fInit);
    *init = r;
    if ((f->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 || f->pst_Base == nullptr ||
        f->pst_Base->pst_Hierarchy == nullptr || f->pst_Base->pst_Hierarchy->pst_FatherInit == nullptr)
      break;
    f = f->pst_Base->pst_Hierarchy->pst_FatherInit;
    fInit = OBJ_pst_GetInitialMatrixSlot(f);
  }
}

// The hierarchy link and the object's place in the hierarchy tables; a link that goes leaves the initial
// matrix absolute.
void ChangeHierarchy(IdentityChange& c) {
  const bool active = (c.object->ul_StatusAndControlFlags & OBJ_StFlag_Active) != 0;
  if (c.Added(OBJ_IdFlag_Hierarchy) && c.base != nullptr) {
    if (c.base->pst_Hierarchy == nullptr) c.base->pst_Hierarchy = NewLink();
    if (active && HasTables(c.world)) {
      CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
      TAB_PFtable_AddElemWithDataAndResize(&c.world->st_EOT.st_Hierarchy, c.object, c.nw);
    }
  } else if (c.Removed(OBJ_IdFlag_Hierarchy) && c.base != nullptr) {
    if (active && HasTables(c.world)) {
      CriticalSections::AutoSection cs(CriticalSections::eCS_ObjectsAndWorlds);
      TAB_PFtable_RemoveElemWithPointer(&c.world->st_EOT.st_Hierarchy, c.object);
      TAB_PFtable_RemoveElemWithPointer(&c.world->st_EOT.st_BoneHanging, c.object);
    }
    OBJ_tdst_HierarchyLink_* link = c.base->pst_Hierarchy;
    MATH_tdst_Matrix_* init =
        (c.nw & OBJ_IdFlag_InitialMatrix) != 0 ? c.object->pst_GlobalMatrix + 1 : nullptr;
    if (link != nullptr && init != nullptr) MakeInitialMatrixAbsolute(init, link->pst_FatherInit);
    OBJ_FreePart(c.object, link);
    c.base->pst_Hierarchy = nullptr;
  }
}

// The gizmos and gizmo links.
void ChangeGizmos(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Gizmos) && c.base != nullptr) {
    if (c.base->pst_AddMatrix == nullptr)
      c.base->pst_AddMatrix = static_cast<OBJ_tdst_GizmoSet_*>(Zeroed(sizeof(OBJ_tdst_GizmoSet_)));
  } else if (c.Removed(OBJ_IdFlag_Gizmos) && c.base != nullptr) {
    FreeGizmoSet(c.base);
  } else if ((c.nw & OBJ_IdFlag_Gizmos) != 0 && c.base != nullptr && c.base->pst_AddMatrix != nullptr &&
             c.base->pst_AddMatrix->l_NbGizmos > 0) {
    OBJ_tdst_GizmoSet_* g = c.base->pst_AddMatrix;
    const uint32_t n = static_cast<uint32_t>(g->l_NbGizmos);
    if (c.Added(OBJ_IdFlag_GizmoLinks)) {
      void* links = Zeroed(n * static_cast<uint32_t>(sizeof(OBJ_tdst_GizmoPtr_)));
      if (links != nullptr) {
        _MEM_Free(g->p_Gizmos);
        g->p_Gizmos = links;
      }
    } else if (c.Removed(OBJ_IdFlag_GizmoLinks)) {
      auto* m = static_cast<MATH_tdst_Matrix_*>(
          _MEM_p_Alloc(n * static_cast<uint32_t>(sizeof(MATH_tdst_Matrix_)), nullptr));
      if (m != nullptr) {
        for (uint32_t i = 0; i < n; ++i) MATH_SetIdentityMatrix(m + i);
        _MEM_Free(g->p_Gizmos);
        g->p_Gizmos = m;
      }
    }
  }
}

// The value record.
void ChangeValueRecord(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_ValueRecord)) {
    c.ext->pst_ValueRecord = static_cast<OBJ_tdst_ValueRecord_*>(Zeroed(sizeof(OBJ_tdst_ValueRecord_)));
  } else if (c.Removed(OBJ_IdFlag_ValueRecord)) {
    _MEM_Free(c.ext->pst_ValueRecord);
    c.ext->pst_ValueRecord = nullptr;
  }
}

// The message box.
void ChangeMessageBox(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_MessageBox)) {
    c.ext->pst_MessageBox = Zeroed(kMessageBoxSize);
  } else if (c.Removed(OBJ_IdFlag_MessageBox)) {
    if (OBJ_ScriptHooks().pfn_RemoveFromPostedMessages != nullptr)
      OBJ_ScriptHooks().pfn_RemoveFromPostedMessages(c.object);
    _MEM_Free(c.ext->pst_MessageBox);
    c.ext->pst_MessageBox = nullptr;
  }
}

// The collision map: only over a geometry.
void ChangeCollisionMap(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_ColMap)) {
    if (HasGeometryVisual(c.object)) {
      COL_AllocColMap(c.object);
      c.object->ul_StatusAndControlFlags |= OBJ_StFlag_BroadPhase;
      OBJ_AddToSnPAndUpdate(c.object);
    } else {
      c.nw &= ~OBJ_IdFlag_ColMap;
      c.object->ul_StatusAndControlFlags &= ~OBJ_StFlag_BroadPhase;
    }
  } else if (c.Removed(OBJ_IdFlag_ColMap)) {
    COL_FreeColMap(c.ext->pst_Col);
  }
}

// Collision instances come only from files or duplication.
void DropCollisionInstances(IdentityChange& c) {
  c.nw &= ~(OBJ_Cul_ColFlags & ~OBJ_IdFlag_ColMap & ~c.old);
  if (c.Removed(OBJ_IdFlag_ColInstance1) || c.Removed(OBJ_IdFlag_ColInstance2)) {
    COL_FreeInstance(c.ext->pst_Col);
    c.nw &= ~(OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2);
  }
}

// The script: adding gives only the detection list.
void ChangeScript(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Script)) {
    if (OBJ_AllocDetectionList(c.object)) c.object->ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
    c.ext = c.object->pst_Extended;
    c.nw &= ~OBJ_IdFlag_Script;
  } else if (c.Removed(OBJ_IdFlag_Script)) {
    if ((c.object->ul_StatusAndControlFlags & OBJ_CtlFlag_KeepDetectionList) == 0) {
      COL_FreeDetectionList(c.ext->pst_Col);
      if (c.ext->pst_Col != nullptr) c.ext->pst_Col->pst_DetectionList = nullptr;
      c.object->ul_StatusAndControlFlags &= ~OBJ_StFlag_DetectionList;
    }
    if (c.ext->pst_Ai != nullptr && OBJ_ScriptHooks().pfn_FreeInstance != nullptr)
      OBJ_ScriptHooks().pfn_FreeInstance(c.ext->pst_Ai, 0);
    c.ext->pst_Ai = nullptr;
    if (c.world != nullptr && HasTables(c.world)) {
      RefreshAndFilter(c.object, c.nw, &c.world->st_EOT.st_AI, OBJ_IdFlag_Script);
      EOT_RemoveObjectFromTableIfBadFlag(&c.world->st_EOT.st_AICallback13, OBJ_IdFlag_Script);
      EOT_RemoveObjectFromTableIfBadFlag(&c.world->st_EOT.st_AICallback2, OBJ_IdFlag_Script);
    }
  }
}

// The group: only from files and duplication.
void ChangeGroup(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Group)) {
    c.nw &= ~OBJ_IdFlag_Group;
  } else if (c.Removed(OBJ_IdFlag_Group)) {
    c.object->ul_IdentityFlags = c.old;
    OBJ_DetachFromGroup(c.object, 0);
  }
}

// The events.
void ChangeEvents(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Events)) {
    c.ext->pst_Events = EVE_AllocateMainStruct();
  } else if (c.Removed(OBJ_IdFlag_Events)) {
    EVE_FreeMainStruct(static_cast<EVE_tdst_Data_*>(c.ext->pst_Events));
    c.ext->pst_Events = nullptr;
    RefreshAndFilter(c.object, c.nw, c.world != nullptr ? &c.world->st_EOT.st_Events : nullptr,
                     OBJ_IdFlag_Events);
  }
}

// The sound rolloff.
void ChangeSoundRolloff(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_SoundRolloff))
    CSpecialAudioProperties::ms_Instance.CreateSoundRolloff(&c.ext->pst_SoundRolloff);
  else if (c.Removed(OBJ_IdFlag_SoundRolloff))
    CSpecialAudioProperties::ms_Instance.FreeSoundRolloff(&c.ext->pst_SoundRolloff);
}

// The waypoint links.
void ChangeWaypointLinks(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_WaypointLinks)) {
    c.ext->pst_Links = static_cast<WAY_tdst_Struct_*>(Zeroed(sizeof(WAY_tdst_Struct_)));
  } else if (c.Removed(OBJ_IdFlag_WaypointLinks)) {
    WAY_FreeStruct(c.ext->pst_Links);
    c.ext->pst_Links = nullptr;
  }
}

// The light.
void ChangeLight(IdentityChange& c) {
  if (c.Added(OBJ_IdFlag_Light)) {
    c.ext->pst_Light = GRO_pst_Struct_Create(GRO_Light);
  } else if (c.Removed(OBJ_IdFlag_Light)) {
    GRO_Struct_Release(c.ext->pst_Light);
    c.ext->pst_Light = nullptr;
    if (c.world != nullptr && c.world->st_LightObjects.base != nullptr)
      TAB_PFtable_RemoveElemWithPointer(&c.world->st_LightObjects, c.object);
  }
}

// The oriented box, emptied when its flag changes; the new word is set and the box computed again.
void SettleOrientedBox(IdentityChange& c) {
  const bool boxChanged = ((c.nw ^ c.old) & OBJ_IdFlag_OrientedBox) != 0;
  if (boxChanged && c.object->pst_BV != nullptr) {
    c.object->pst_BV->st_OMin = {};
    c.object->pst_BV->st_OMax = {};
  }
  c.object->ul_IdentityFlags = c.nw;
  if (boxChanged) OBJ_ComputeBV(c.object, 0, OBJ_BV_Current);
}

}  // namespace

OBJ_tdst_GameObject_* OBJ_ChangeIdentityFlags(OBJ_tdst_GameObject_* object, uint32_t nw, uint32_t old) {
  if (object == nullptr) return nullptr;
  if (old == 0xFFFFFFFFu) old = object->ul_IdentityFlags;
  IdentityChange c{object, old, nw, OBJ_pst_CurrentWorld()};
  SettleParts(c);
  EnsureMatrixBlock(c);
  MoveMatrices(c);
  ChangeVisual(c);
  ChangeAnim(c);
  ChangeDyna(c);
  ChangeBone(c);
  ChangeHierarchy(c);
  ChangeGizmos(c);
  if (c.ext != nullptr) {
    ChangeValueRecord(c);
    ChangeMessageBox(c);
    ChangeCollisionMap(c);
    DropCollisionInstances(c);
    ChangeScript(c);
    ChangeGroup(c);
    ChangeEvents(c);
    ChangeSoundRolloff(c);
    ChangeWaypointLinks(c);
    ChangeLight(c);
  }
  SettleOrientedBox(c);
  return object;
}

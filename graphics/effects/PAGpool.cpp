// The particle pool, handed out in blocks of 16, and the run-time sets whose generator slots take their
// particles from it: making, rebuilding and freeing slots, adding and deleting generators, their flags
// and their layout axes.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/base/LOAHandle.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/PAG_private.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/MATstruct.h"

using namespace pag_detail;

// Carves runs of blocks out of one global particle array, tracking taken blocks in a bitmap, and
// keeps a set's generator slots in step with the record they come from. A reset bumps the record's
// counter; PAG_SyncBufferWithGenerator compares it with the set's copy and, when they differ,
// frees the slots and builds a new array with slot 0 in use. Further generators join and leave by
// id, and id 0 marks a free slot. Particles and side arrays come separately from
// PAG_AllocateOneGenerator, and PAG_FreeOneGenerator gives them back.
PAG_tdst_P_* PAG_g_GlobalParticlePool = nullptr;
// One bit per block, set while the block is taken. Block 70 is bit 6 of word 1.
uint64_t PAG_g_SectionMaps[PAG_Cl_NbSectionMaps] = {};
// The next id to give out. It starts at 2 because 0 means a free slot and 1 belongs to slot 0 of a
// freshly synced set.
int32_t PAG_sgi_GenId = 2;

// ---- The pool ------------------------------------------------------------------------------------

namespace {

bool Taken(int32_t block) { return ((PAG_g_SectionMaps[block / 64] >> (block % 64)) & 1u) != 0; }
void Mark(int32_t block, bool taken) {
  const uint64_t bit = uint64_t{1} << (block % 64);
  PAG_g_SectionMaps[block / 64] =
      taken ? (PAG_g_SectionMaps[block / 64] | bit) : (PAG_g_SectionMaps[block / 64] & ~bit);
}
// Rounds up to whole blocks: 16 particles need one block, 17 need two.
int32_t BlocksFor(int32_t count) { return (count + PAG_Cl_BlockSize - 1) / PAG_Cl_BlockSize; }

}  // namespace

// First fit: scans for the lowest run of free blocks long enough for the count and returns null
// when there is none. The particles are not cleared here.
PAG_tdst_P_* PAG_Pool_GetHandleForParticles(int32_t count) {
  if (PAG_g_GlobalParticlePool == nullptr || count <= 0) return nullptr;
  const int32_t need = BlocksFor(count);
  int32_t run = 0;
  for (int32_t block = 0; block < PAG_Cl_PoolBlocks; ++block) {
    // A taken block restarts the run. With three blocks needed and only block 1 taken, the run
    // reaches 3 at block 4, so first is 2 and the handle points at particle 32.
    run = Taken(block) ? 0 : run + 1;
    if (run < need) continue;
    const int32_t first = block - need + 1;
    for (int32_t b = first; b <= block; ++b) Mark(b, true);
    return PAG_g_GlobalParticlePool + first * PAG_Cl_BlockSize;
  }
  return nullptr;
}

// The bitmap stores no run lengths, so the count must be the one used to take the run. A larger
// count would free blocks belonging to a neighbour, and a smaller one would leave some marked as
// taken.
void PAG_Pool_ReleaseHandle(PAG_tdst_P_* particles, int32_t count) {
  if (particles == nullptr || PAG_g_GlobalParticlePool == nullptr || count <= 0) return;
  const ptrdiff_t index = particles - PAG_g_GlobalParticlePool;
  if (index < 0 || index >= PAG_Cl_PoolParticles) return;  // host: not a pool address
  const int32_t first = static_cast<int32_t>(index / PAG_Cl_BlockSize);
  const int32_t end = std::min(first + BlocksFor(count), PAG_Cl_PoolBlocks);
  for (int32_t b = first; b < end; ++b) Mark(b, false);
}

// ---- Run-time sets and their generators ----------------------------------------------------------

namespace {

constexpr uint32_t kIdWrapBit = 0x08000000;
constexpr int32_t kMaxGrownSlots = 32;
const GFX_tdst_ShellHooks_* Shell() { return GFX_pst_GetShellHooks(); }

// Zeroes a slot and gives it the set's flags.
void BlankSlot(PAG_tdst_Generator_* g, const PAG_tdst_Buffers_* b) {
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  g->ul_Flags = b->ul_Flags;
  g->ul_RunFlags = b->ul_RunFlags;
}

// Returns null when the allocation fails, so callers must test the result before using the array.
template <typename T>
T* Zeroed(int32_t count, const char* tag) {
  const uint32_t bytes = static_cast<uint32_t>(count) * uint32_t{sizeof(T)};
  void* p = _MEM_p_Alloc(bytes, tag);
  if (p != nullptr) std::memset(p, 0, bytes);
  return static_cast<T*>(p);
}

// A per-particle copy of the 3D object, in the current world, with a material of its own.
OBJ_tdst_GameObject_* CopyObject(OBJ_tdst_GameObject_* object) {
  // Returns null without a duplication hook. When either visual or the source material is missing,
  // or the material cannot be duplicated, the copy keeps the material it came with.
  const GFX_tdst_ShellHooks_* h = Shell();
  if (h == nullptr || h->pfnp_DuplicateObject == nullptr) return nullptr;
  OBJ_tdst_GameObject_* copy = h->pfnp_DuplicateObject(object);
  GRO_tdst_Visu_* visual = VisualOf(copy);
  if (visual == nullptr) return copy;
  // An object that is itself a generator has a run-time set of its own, so these bits go on the
  // copy's set and leave the shared generator record alone.
  if (visual->pst_Object != nullptr && visual->pst_Object->i_Type == GRO_ParticleGenerator &&
      visual->p_ParticleBuffers != nullptr) {
    auto* b = static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers);
    b->ul_RunFlags |= PAG_Run_Emitting;
    b->ul_Options |= PAG_Option_NeverDrawn | PAG_Option_StopWhenSpent;
  }
  const GRO_tdst_Visu_* source = VisualOf(object);
  if (source != nullptr && source->pst_Material != nullptr) {
    MAT_tdst_Material_* own =
        MAT_DuplicateMaterial(reinterpret_cast<MAT_tdst_Material_*>(source->pst_Material));
    if (own != nullptr) {
      auto* ownGro = reinterpret_cast<GRO_tdst_Struct_*>(own);
      // The new material gets its reference before the visual drops the old one and takes over the
      // pointer.
      GRO_AddRef(ownGro);
      GRO_Release(visual->pst_Material);
      visual->pst_Material = ownGro;
    }
  }
  return copy;
}

}  // namespace

namespace {

// The run-time set of the object being initialised when its visual shows a generator.
PAG_tdst_Buffers_* InitObjectBuffers(bool needType) {
  const GFX_tdst_ShellHooks_* h = GFX_pst_GetShellHooks();
  OBJ_tdst_GameObject_* o =
      h != nullptr && h->pfnp_CurrentInitObject != nullptr ? h->pfnp_CurrentInitObject() : nullptr;
  if (o == nullptr || o->pst_Base == nullptr) return nullptr;
  // With needType the object must also carry the visual flag and show a particle generator.
  // Without it, whatever set the visual holds is returned, possibly null.
  if (needType && (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0) return nullptr;
  auto* visual = static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
  if (visual == nullptr) return nullptr;
  if (needType && (visual->pst_Object == nullptr || visual->pst_Object->i_Type != GRO_ParticleGenerator))
    return nullptr;
  return static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers);
}

}  // namespace

// Raising the counter makes every set synced to the old value out of date. Only the set of the
// object being initialised is rebuilt here; another one is rebuilt when
// PAG_SyncBufferWithGenerator is next called for it.
void PAG_Reinit(GRO_tdst_Struct_* record) {
  auto* s = reinterpret_cast<PAG_tdst_Struct_*>(record);
  if (s == nullptr) return;
  ++s->l_ResetCounter;
  if (PAG_tdst_Buffers_* b = InitObjectBuffers(false)) PAG_SyncBufferWithGenerator(s, b);
}

void PAG_Reset(PAG_tdst_Struct_* record, int32_t mode) {
  if (record == nullptr) return;
  ++record->l_ResetCounter;
  // Mode -1 only marks the sets as out of date and leaves the rebuild to a later sync.
  if (mode == -1) return;
  if (PAG_tdst_Buffers_* b = InitObjectBuffers(true)) PAG_SyncBufferWithGenerator(record, b);
}

void* PAG_AllocateBufferStruct(void* visual) {
  auto* b = Zeroed<PAG_tdst_Buffers_>(1, "PAG_Buffers");
  if (b == nullptr) return nullptr;
  // A counter value of -1 differs from a record's ordinary count, so the first sync does not
  // return early.
  b->l_SyncReset = -1;
  auto* v = static_cast<GRO_tdst_Visu_*>(visual);
  if (v != nullptr) {
    v->p_ParticleBuffers = b;
    if (v->pst_Object != nullptr && v->pst_Object->i_Type == GRO_ParticleGenerator)
      PAG_SyncBufferWithGenerator(reinterpret_cast<PAG_tdst_Struct_*>(v->pst_Object), b);
  }
  return b;
}

// Does nothing while the counters match, so repeated calls are cheap. A rebuild drops all
// generators in the set, including those added by PAG_i_AddGenerator, and their ids stop being
// valid.
void PAG_SyncBufferWithGenerator(PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b) {
  if (b == nullptr || s == nullptr || b->l_SyncReset == s->l_ResetCounter) return;
  // This has to come before the new sizes are stored, because freeing walks the old slot count and
  // may fall back on the old capacity.
  PAG_FreeBuffers(b);
  // The correction is written to the record itself, so later syncs from that record see one slot
  // too.
  if (s->l_NbSlots == 0) s->l_NbSlots = 1;
  b->l_NbSlots = s->l_NbSlots;
  b->l_Capacity = s->l_Capacity;
  b->ul_Flags = s->ul_Flags;
  b->ul_Options = s->ul_Options;
  b->ul_RunFlags = s->ul_RunFlags;
  b->pst_Generators =
      b->l_Capacity != 0 ? Zeroed<PAG_tdst_Generator_>(b->l_NbSlots, "PAG_Generators") : nullptr;
  if (b->pst_Generators != nullptr) {
    // Slot 0 is in use from the start under id 1. It has a budget but no particles until
    // PAG_AllocateOneGenerator runs.
    PAG_tdst_Generator_& g = b->pst_Generators[0];
    g.ul_Flags = b->ul_Flags;
    g.ul_RunFlags = b->ul_RunFlags;
    b->l_NbInUse = 1;
    g.l_Id = 1;
    MATH_SetIdentityMatrix(&g.st_WorldMatrix);
    // Type 0 marks the matrix as not set, which makes PAG_GetGeneratorAxis use the object's own
    // matrix instead.
    g.st_WorldMatrix.lType = 0;
    g.l_Budget = b->l_Capacity;
    g.p_Attached = nullptr;
    g.w_StripHead = PAG_Cw_NoStrip;
    g.l_StripState = 2;
  } else {
    b->l_NbSlots = 0;  // host: no slot array, so no slot to walk
  }
  // The counter is stored even when the slot array could not be allocated, so the set stays empty
  // until the next reset instead of retrying on each call.
  b->l_SyncReset = s->l_ResetCounter;
  b->f_PauseLeft = Rand(s->f_PauseMin, s->f_PauseMax);
  b->f_Frequency = Rand(s->f_FrequencyMin, s->f_FrequencyMax);
  // Replaces the random frequency with one that emits the whole capacity over the shortest total
  // lifetime: 60 particles with minimums of 2, 0.5 and 0.5 give 60 / 3 = 20.
  if (s->c_RenderMode == PAG_Render_Strips && s->uc_StripGrowth == 2)
    b->f_Frequency = static_cast<float>(b->l_Capacity) / (s->f_LifeMin + s->f_BirthMin + s->f_DeathMin);
  b->f_EmitTimeLeft = Rand(s->f_EmitTimeMin, s->f_EmitTimeMax);
  // The delay is kept in the record, not in the set, so sets sharing the record share this value.
  s->f_StartDelayLeft = Rand(s->f_StartDelayMin, s->f_StartDelayMax);
}

// Old pointers in the slot are overwritten, not freed, so a slot that still holds particles or
// arrays must go through PAG_FreeOneGenerator first. A side array that cannot be allocated stays
// null while the slot keeps its particles, so users must test each one.
void PAG_AllocateOneGenerator(PAG_tdst_Struct_* s, PAG_tdst_Buffers_* b, int32_t slot) {
  if (s == nullptr || b == nullptr || b->pst_Generators == nullptr || slot < 0 || slot >= b->l_NbSlots)
    return;
  PAG_tdst_Generator_& g = b->pst_Generators[slot];
  const int32_t n = b->l_Capacity;
  g.pst_P = PAG_Pool_GetHandleForParticles(n);
  g.pst_Objects = nullptr;
  g.pul_Colors = nullptr;
  g.pf_Ages = nullptr;
  g.pw_StripPrev = g.pw_StripNext = nullptr;
  g.puw_StripDistance = nullptr;
  g.pst_StripAxes = nullptr;
  g.w_StripHead = PAG_Cw_NoStrip;
  g.l_StripState = 2;
  g.puc_Variants = nullptr;
  g.pf_AttractorTimers = nullptr;
  g.pst_Extra = nullptr;
  if (g.pst_P == nullptr) return;
  // Remembers the size really taken from the pool, so that the release frees the same run even if
  // the set's capacity has changed since.
  g.l_SlotCapacity = n;
  if (s->c_RenderMode == PAG_Render_Objects) {
    g.pst_Objects = Zeroed<PAG_tdst_P_Object_>(n, "PAG_Objects");
    // Copies are made only if the top colour byte can change over a particle's life, through
    // timebase track 6 or two differing start values, such as 0xFF102030 and 0x00102030. Otherwise
    // the object entries stay null.
    const bool fades =
        ((s->ul_Options & PAG_Option_Timebase) != 0 && s->ast_Timebase[6].pst_Keys != nullptr) ||
        (s->aul_Colors[0] >> 24) != (s->aul_Colors[1] >> 24);
    if (g.pst_Objects != nullptr && s->pst_Object3D != nullptr && fades)
      for (int32_t i = 0; i < n; ++i) g.pst_Objects[i].pst_Object = CopyObject(s->pst_Object3D);
  }
  // Four colours are reserved per particle, so a capacity of 32 gives 128 entries.
  if ((s->ul_Options & (PAG_Option_AltColors | PAG_Option_ColorRecords)) != 0)
    g.pul_Colors = Zeroed<uint32_t>(4 * n, "PAG_Colors");
  if (s->c_RenderMode == PAG_Render_Objects && (s->uc_3DOptions & 0x2) != 0)
    g.pf_Ages = Zeroed<float>(n, "PAG_Ages");
  if (s->c_RenderMode == PAG_Render_Strips) {
    g.pw_StripPrev = Zeroed<int16_t>(n, "PAG_StripPrev");
    g.pw_StripNext = Zeroed<int16_t>(n, "PAG_StripNext");
    g.puw_StripDistance = Zeroed<uint16_t>(n, "PAG_StripDist");
    if (s->ul_StripAxisSwitch != 0) g.pst_StripAxes = Zeroed<MATH_tdst_Vector_>(n, "PAG_StripAxes");
  }
  if ((s->ul_Options & (PAG_Option_Timebase | PAG_Option_Swing | PAG_Option_Disturbed)) != 0 ||
      s->c_AttractorMode == 4)
    g.pst_Extra = Zeroed<PAG_tdst_P_ExtraInfo_>(n, "PAG_Extra");
  if ((s->ul_Options & PAG_Option_Timebase) != 0 && s->ast_Timebase[7].pst_Keys != nullptr &&
      s->uc_FrameVariants != 0 && s->uc_SheetColumns != 0 && s->uc_SheetRows != 0)
    g.puc_Variants = Zeroed<uint8_t>(n, "PAG_Variants");
  // The attractor can be switched on from either flag word, but timers exist only for mode 2 with
  // a first value above zero.
  const bool attractor =
      (s->ul_Options & PAG_Option_Attractor) != 0 || (s->ul_Flags & PAG_Flag_Attractor) != 0;
  if (attractor && s->c_AttractorMode == 2 && s->af_Attractor[0] > 0.0f)
    g.pf_AttractorTimers = Zeroed<float>(n, "PAG_AttrTimers");
}

// Empties the slot and sets its id to 0, but leaves l_NbInUse to the caller: PAG_DelGenerator
// lowers it and PAG_FreeBuffers zeroes it.
void PAG_FreeOneGenerator(PAG_tdst_Generator_* g, PAG_tdst_Buffers_* b, bool) {
  if (g == nullptr || b == nullptr) return;
  // A slot without a recorded size falls back on the set's capacity.
  const int32_t capacity = g->l_SlotCapacity != 0 ? g->l_SlotCapacity : b->l_Capacity;
  PAG_Pool_ReleaseHandle(g->pst_P, capacity);
  g->pst_P = nullptr;
  if (g->p_Attached != nullptr) LOA_g_HandleManager.ReleaseHandle(g->p_Attached);
  g->p_Attached = nullptr;
  if (g->pst_Objects != nullptr) {
    const GFX_tdst_ShellHooks_* h = Shell();
    // While a reinit is in progress the objects are not detached or removed; only the pointers to
    // them are cleared.
    const bool reinit = h != nullptr && h->pfnb_ReinitInProgress != nullptr && h->pfnb_ReinitInProgress();
    for (int32_t k = 0; k < capacity; ++k) {
      OBJ_tdst_GameObject_*& o = g->pst_Objects[k].pst_Object;
      if (o == nullptr) continue;
      if (!reinit && h != nullptr && h->pfn_DetachAndRemove != nullptr) h->pfn_DetachAndRemove(o);
      o = nullptr;
    }
  }
  // The object array must be last used by the loop above before it is freed here. Clearing each
  // pointer afterwards keeps a second call from freeing the same array twice.
  void** owned[] = {
      reinterpret_cast<void**>(&g->pst_Objects),   reinterpret_cast<void**>(&g->pul_Colors),
      reinterpret_cast<void**>(&g->pf_Ages),       reinterpret_cast<void**>(&g->pw_StripPrev),
      reinterpret_cast<void**>(&g->pw_StripNext),  reinterpret_cast<void**>(&g->puw_StripDistance),
      reinterpret_cast<void**>(&g->pst_StripAxes), reinterpret_cast<void**>(&g->pst_Extra),
      reinterpret_cast<void**>(&g->puc_Variants),  reinterpret_cast<void**>(&g->pf_AttractorTimers)};
  for (void** p : owned) {
    _MEM_Free(*p);
    *p = nullptr;
  }
  g->l_Id = 0;
}

// Releases the slots and their array but not the set itself, which PAG_SyncBufferWithGenerator
// goes on to refill.
void PAG_FreeBuffers(void* buffers) {
  auto* b = static_cast<PAG_tdst_Buffers_*>(buffers);
  if (b == nullptr) return;
  for (int32_t i = 0; b->pst_Generators != nullptr && i < b->l_NbSlots; ++i) {
    PAG_tdst_Generator_& g = b->pst_Generators[i];
    if (g.l_Id <= 0) {
      std::memset(static_cast<void*>(&g), 0, sizeof g);
      continue;
    }
    // The drawn objects stay: only the set's pointers to them go.
    const int32_t capacity = g.l_SlotCapacity != 0 ? g.l_SlotCapacity : b->l_Capacity;
    // With these entries null, the loop in PAG_FreeOneGenerator finds nothing to detach or remove.
    if (g.pst_Objects != nullptr)
      for (int32_t k = 0; k < capacity; ++k) g.pst_Objects[k].pst_Object = nullptr;
    PAG_FreeOneGenerator(&g, b, false);
  }
  _MEM_Free(b->pst_Generators);
  b->pst_Generators = nullptr;
  b->l_NbInUse = 0;
  b->l_NbSlots = 0;
}

// Returns the new generator's id, or -1 when the object has no set or no slot can be had. The slot
// has a budget and matrices but no particle block yet.
int32_t PAG_i_AddGenerator(PAG_tdst_Struct_*, OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position,
                           const MATH_tdst_Vector_* axisX, const MATH_tdst_Vector_* axisY,
                           const MATH_tdst_Vector_* axisZ, OBJ_tdst_GameObject_* attached, float height) {
  GRO_tdst_Visu_* visual = VisualOf(object);
  auto* b = visual != nullptr ? static_cast<PAG_tdst_Buffers_*>(visual->p_ParticleBuffers) : nullptr;
  if (b == nullptr) return -1;
  if (b->l_NbInUse >= b->l_NbSlots) {
    // When the set is full, spent generators are deleted first. The scan starts at 1, so slot 0 is
    // not reclaimed here.
    for (int32_t i = 1; i < b->l_NbSlots; ++i) {
      const PAG_tdst_Generator_& g = b->pst_Generators[i];
      // The ending flag counts only when both the set and the slot carry it. A slot with no live
      // particles and no budget left qualifies without it.
      const bool ending = (b->ul_RunFlags & PAG_Run_Ending) != 0 && (g.ul_RunFlags & PAG_Run_Ending) != 0;
      if (g.l_Id != 0 && g.uw_Alive == 0 && (ending || g.l_Budget == 0)) PAG_DelGenerator(b, g.l_Id);
    }
  }
  if (b->l_NbInUse >= b->l_NbSlots) {
    if (b->l_NbSlots >= kMaxGrownSlots) return -1;
    const uint32_t bytes = static_cast<uint32_t>(b->l_NbSlots + 2) * uint32_t{sizeof(PAG_tdst_Generator_)};
    // Growing may move the array, so pointers to slots taken before this call must not be used
    // afterwards. A set without an array gets its first one here, with two slots.
    void* grown = b->pst_Generators != nullptr ? _MEM_p_Realloc(b->pst_Generators, bytes)
                                               : _MEM_p_Alloc(bytes, "PAG_Generators");
    if (grown == nullptr) return -1;
    b->pst_Generators = static_cast<PAG_tdst_Generator_*>(grown);
    // The added slots need id 0, or the search below could not pick them. Growing from 4 slots
    // blanks indexes 4 and 5.
    BlankSlot(&b->pst_Generators[b->l_NbSlots], b);
    BlankSlot(&b->pst_Generators[b->l_NbSlots + 1], b);
    b->l_NbSlots += 2;
  }
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesDone);
  PAG_tdst_Generator_* g = nullptr;
  for (int32_t i = 0; i < b->l_NbSlots && g == nullptr; ++i)
    if (b->pst_Generators[i].l_Id == 0) g = &b->pst_Generators[i];
  if (g == nullptr) return -1;
  ++b->l_NbInUse;
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  g->l_Id = PAG_sgi_GenId++;
  // Ids run from 2 to 0x07FFFFFF; on reaching 0x08000000 the counter goes back to 2, skipping 0
  // and 1.
  if ((PAG_sgi_GenId & static_cast<int32_t>(kIdWrapBit)) != 0) PAG_sgi_GenId = 2;
  g->l_Budget = b->l_Capacity;
  if (attached != nullptr) g->p_Attached = LOA_g_HandleManager.GetHandleForPtr(attached, 1);
  static const MATH_tdst_Vector_ kI = {1, 0, 0}, kJ = {0, 1, 0}, kK = {0, 0, 1}, kOne = {1, 1, 1};
  const MATH_tdst_Vector_ at = position != nullptr ? *position : MATH_tdst_Vector_{0, 0, 0};
  // An X axis of zero length counts as no axes at all, even if Y and Z are given. Otherwise a
  // missing axis is filled in with its unit vector.
  const bool noAxes = (axisX == nullptr && axisY == nullptr && axisZ == nullptr) ||
                      (axisX != nullptr && axisX->x == 0.0f && axisX->y == 0.0f && axisX->z == 0.0f);
  if (noAxes) {
    if (attached != nullptr || object->pst_GlobalMatrix == nullptr) {
      MATH_SetMatrixWithType(&g->st_WorldMatrix, &kI, &kJ, &kK, &at, &kOne, 0.0f, 6);
    } else {
      // Takes the object's orientation but puts the generator at the given position; the type bit
      // records that the matrix now has a translation.
      MATH_CopyMatrix(&g->st_WorldMatrix, object->pst_GlobalMatrix);
      g->st_WorldMatrix.T = at;
      g->st_WorldMatrix.lType |= MATH_Ci_Translation;
    }
  } else {
    MATH_SetMatrixWithType(&g->st_WorldMatrix, axisX != nullptr ? axisX : &kI, axisY != nullptr ? axisY : &kJ,
                           axisZ != nullptr ? axisZ : &kK, &at, &kOne, 0.0f, 6);
  }
  MATH_CopyMatrix(&g->st_LocalMatrix, &g->st_WorldMatrix);
  g->f_HeightReference = height;
  return g->l_Id;
}

// An unknown id is ignored. The whole slot is zeroed, so its flags go too and PAG_i_AddGenerator
// can reuse it.
void PAG_DelGenerator(PAG_tdst_Buffers_* b, int32_t id) {
  PAG_tdst_Generator_* g = FindGenerator(b, id);
  if (g == nullptr) return;
  if (g->p_Attached != nullptr) LOA_g_HandleManager.ReleaseHandle(g->p_Attached);
  // Cleared so that PAG_FreeOneGenerator does not release the same handle a second time.
  g->p_Attached = nullptr;
  PAG_FreeOneGenerator(g, b, false);
  std::memset(static_cast<void*>(g), 0, sizeof *g);
  --b->l_NbInUse;
}

// Changes the slot's own copy of the flags and not the set's. Turning bits 0x4 off in 0x5 leaves
// 0x1.
void PAG_SetGeneratorFlag(PAG_tdst_Buffers_* b, int32_t id, uint32_t bits, int32_t on) {
  if (PAG_tdst_Generator_* g = FindGenerator(b, id))
    g->ul_Flags = on != 0 ? (g->ul_Flags | bits) : (g->ul_Flags & ~bits);
}

// Works on the run flags that PAG_i_AddGenerator checks, together with the set's, when it looks
// for slots to reclaim.
void PAG_SetGeneratorRuntimeFlag(PAG_tdst_Buffers_* b, int32_t id, uint32_t bits, int32_t on) {
  if (PAG_tdst_Generator_* g = FindGenerator(b, id))
    g->ul_RunFlags = on != 0 ? (g->ul_RunFlags | bits) : (g->ul_RunFlags & ~bits);
}

// Fills a and b with the two layout axes, trying explicit axis codes first, then the set's flags,
// then the camera. The result pointers and screenAligned get their defaults before any early
// return.
void PAG_GetGeneratorAxis(OBJ_tdst_GameObject_* object, PAG_tdst_Struct_* s, PAG_tdst_Generator_* g,
                          MATH_tdst_Vector_* a, MATH_tdst_Vector_* b, MATH_tdst_Vector_*, MATH_tdst_Vector_*,
                          MATH_tdst_Vector_*, MATH_tdst_Vector_*, MATH_tdst_Vector_** resultA,
                          MATH_tdst_Vector_** resultB, int32_t* screenAligned) {
  if (resultA != nullptr) *resultA = a;
  if (resultB != nullptr) *resultB = b;
  if (screenAligned != nullptr) *screenAligned = 0;
  if (s == nullptr || a == nullptr || b == nullptr) return;
  static const MATH_tdst_Matrix_ kIdentity = [] {
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    return m;
  }();
  // Prefers the generator's matrix if its type is set, then the object's, then identity.
  const MATH_tdst_Matrix_* M = g != nullptr && g->st_WorldMatrix.lType != 0 ? &g->st_WorldMatrix
                               : object != nullptr && object->pst_GlobalMatrix != nullptr
                                   ? object->pst_GlobalMatrix
                                   : &kIdentity;
  GDInterface* d = GDInterface::GetCurrent();
  const MATH_tdst_Matrix_* C = d != nullptr ? &d->st_Camera.st_Matrix : &kIdentity;
  const auto axis = [&](uint8_t code, MATH_tdst_Vector_* out) {
    switch (code) {
      case 1:
        *out = M->I;
        break;
      case 2:
        *out = M->J;
        break;
      case 3:
        *out = M->K;
        break;
      case 4:
        *out = C->I;
        break;
      case 5:
        *out = C->J;
        break;
      // Code 0 or a code above 5 leaves the output vector as the caller passed it.
      default:
        break;
    }
  };
  const uint8_t p = s->uc_Axis1, q = s->uc_Axis2;
  // Two different codes are used as they stand, and screenAligned stays 0 even if both name camera
  // axes.
  if (p != 0 && q != 0 && p != q) {
    axis(p, a);
    axis(q, b);
    return;
  }
  // With only the second code, or two equal ones, b is fixed and a is made perpendicular to both b
  // and the camera's K axis, so b must be filled first. A first code alone falls through to the
  // flags below.
  if (q != 0) {
    axis(q, b);
    MATH_CrossProduct(a, b, &C->K);
    MATH_NormalizeEqualVector(a);
    return;
  }
  GRO_tdst_Visu_* visual = VisualOf(object);
  const auto* set =
      visual != nullptr ? static_cast<const PAG_tdst_Buffers_*>(visual->p_ParticleBuffers) : nullptr;
  const uint32_t flags = set != nullptr ? set->ul_Flags : 0;
  const uint32_t options = set != nullptr ? set->ul_Options : 0;
  const bool rotated = (options & PAG_Option_EmitterRotation) != 0;
  // The tests run in order and the first match wins. Emitter rotation chooses between the matrix
  // axes and the fixed unit axes.
  if ((flags & 0x04000000u) != 0) {
    *a = rotated ? M->J : MATH_tdst_Vector_{0, 1, 0};
    *b = rotated ? M->K : MATH_tdst_Vector_{0, 0, 1};
  } else if ((flags & 0x80000u) != 0) {
    *a = rotated ? M->I : MATH_tdst_Vector_{1, 0, 0};
    *b = rotated ? M->K : MATH_tdst_Vector_{0, 0, 1};
  } else if ((flags & 0x08000000u) != 0) {
    *a = rotated ? M->I : MATH_tdst_Vector_{1, 0, 0};
    *b = rotated ? M->J : MATH_tdst_Vector_{0, 1, 0};
  } else if ((options & 0x10000000u) != 0) {
    *a = {1, 0, 0};
    *b = {0, 1, 0};
  } else if ((options & 0x20000000u) != 0) {
    const MATH_tdst_Vector_ z = {0, 0, 1};
    MATH_tdst_Vector_ t;
    MATH_CrossProduct(&t, &C->I, &z);
    MATH_CrossProduct(a, &z, &t);
    *b = {0, 0, -1};
  } else {
    *a = C->I;
    *b = C->J;
    // Only this fallback reports screen alignment. It is also the path for an object without a
    // set, whose flags count as 0.
    if (screenAligned != nullptr) *screenAligned = 1;
  }
}

// The particle generator's definition: the timebase properties, the definition's making, duplication,
// copy and release, the type-11 row of the graphic-object table, and the shell's services. The record's
// reader, the pool and run-time sets, emission, the update and the drawing have files of their own
// (PAGrecord, PAGpool, PAGgenerate, PAGupdate, PAGrender and PAGdraw).
#include "graphics/effects/PAGstruct.h"

#include <cmath>
#include <cstring>

#include "engine/base/BIGopen.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/kit/MATstruct.h"
#include "platform/host/hook_table.h"

// ---- Timebase properties -------------------------------------------------------------------------

float PAG_tdst_TimebaseProperty::Evalutate(float t, int loop) const {
  // Linear interpolation between keys; no keys give 0 and a single key is a constant. With keys
  // (0, 0), (1, 10) and (3, 20), t = 2 stops at k = 2 and gives 10 + 1/2 * 10 = 15.
  if (pst_Keys == nullptr) return 0.0f;
  const int32_t n = uw_NbKeys;
  if (n <= 1) return pst_Keys[0].f_Value;
  // Looping wraps t by the last key's time, which therefore has to be non-zero.
  if (loop != 0) t = std::fmod(t, pst_Keys[n - 1].f_Time);
  int32_t k = 1;
  while (k < n - 1 && !(t < pst_Keys[k].f_Time)) ++k;
  // Past the last key its value is held. The division below needs neighbouring keys to have
  // different times.
  if (t > pst_Keys[k].f_Time) t = pst_Keys[k].f_Time;
  const PAG_tdst_TimebaseKey& a = pst_Keys[k - 1];
  const PAG_tdst_TimebaseKey& b = pst_Keys[k];
  return a.f_Value + (t - a.f_Time) / (b.f_Time - a.f_Time) * (b.f_Value - a.f_Value);
}

// ---- The definition ------------------------------------------------------------------------------

PAG_tdst_Struct_* PAG_pst_NewStruct() {
  auto* s = static_cast<PAG_tdst_Struct_*>(_MEM_p_Alloc(sizeof(PAG_tdst_Struct_), "PAG_Struct"));
  if (s == nullptr) return nullptr;
  // Zeroing makes every key pointer null, so PAG_FreeTimebaseKeys can run on a definition whose
  // record was only partly read. The sound event is set afterwards because its "none" value needs
  // storing explicitly.
  std::memset(static_cast<void*>(s), 0, sizeof *s);
  s->ul_SoundEvent = PAG_Cul_NoSoundEvent;
  GRO_Struct_Init(&s->st_Id, GRO_ParticleGenerator);
  return s;
}

void PAG_FreeTimebaseKeys(PAG_tdst_Struct_* s) {
  for (PAG_tdst_TimebaseProperty& p : s->ast_Timebase) {
    _MEM_Free(p.pst_Keys);
    // Pointer and count are cleared together, so a second call finds no keys left to free and
    // Evalutate returns 0.
    p.pst_Keys = nullptr;
    p.uw_NbKeys = 0;
  }
}

// ---- The definition's life -----------------------------------------------------------------------

void PAG_CopyFrom(PAG_tdst_Struct_* target, const PAG_tdst_Struct_* source) {
  // Copying onto itself must stop here: the next step frees the target's keys, which would be the
  // source's too.
  if (target == nullptr || source == nullptr || target == source) return;
  if (target->st_Id.i_Type == GRO_ParticleGenerator) PAG_FreeTimebaseKeys(target);
  // The sort key, sort group and reference count belong to the target and survive the block copy.
  const uint32_t sortKey = target->ul_SortKey;
  const uint32_t sortGroup = target->ul_SortGroup;
  const int32_t refs = target->st_Id.l_NbRef;
  // From here until the loop replaces them, the target's key pointers are the source's and must
  // not be freed through the target.
  std::memcpy(static_cast<void*>(target), source, sizeof *target);
  target->ul_SortKey = sortKey;
  target->ul_SortGroup = sortGroup;
  target->st_Id.l_NbRef = refs;
  // The copy owns keys of its own.
  for (PAG_tdst_TimebaseProperty& p : target->ast_Timebase) {
    if (p.pst_Keys == nullptr || p.uw_NbKeys == 0) {
      p.pst_Keys = nullptr;
      continue;
    }
    const uint32_t bytes = p.uw_NbKeys * uint32_t{sizeof(PAG_tdst_TimebaseKey)};
    auto* keys = static_cast<PAG_tdst_TimebaseKey*>(_MEM_p_Alloc(bytes, "PAG_Keys"));
    if (keys != nullptr) std::memcpy(keys, p.pst_Keys, bytes);
    p.pst_Keys = keys;
    // A failed allocation costs only this curve: it is left empty, and the copy goes on with the
    // others.
    if (keys == nullptr) p.uw_NbKeys = 0;
  }
}

// The duplicate starts with no references, so its first holder has to add one. The name and flags
// are not used.
PAG_tdst_Struct_* PAG_Duplicate(PAG_tdst_Struct_* source, const char*, uint32_t) {
  if (source == nullptr) return nullptr;
  PAG_tdst_Struct_* s = PAG_pst_NewStruct();
  if (s == nullptr) return nullptr;
  PAG_CopyFrom(s, source);
  s->st_Id.l_NbRef = 0;
  return s;
}

// Drops one reference and frees at zero or below: a count of 2 becomes 1 and stays, while 1 or a
// never-referenced 0 is destroyed. The address is removed from the file manager before the memory
// goes, so the manager does not keep a dead one.
void PAG_Free(void* record) {
  auto* s = static_cast<PAG_tdst_Struct_*>(record);
  if (s == nullptr || s->st_Id.i_Type != GRO_ParticleGenerator) return;
  if (--s->st_Id.l_NbRef > 0) return;
  PAG_FreeTimebaseKeys(s);
  GRO_Struct_Free(&s->st_Id);
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(s));
  _MEM_Free(s);
}

void PAG_AddRef(PAG_tdst_Struct_* record) { GRO_AddRef(record != nullptr ? &record->st_Id : nullptr); }
// Release and the table's destroy entry are the same operation, so both count as giving up one
// reference.
void PAG_Release(PAG_tdst_Struct_* record) { PAG_Free(record); }

void PAG_GetTexturesUsed(GRO_tdst_Struct_*, char* used, GRO_tdst_Struct_* material) {
  MAT_TestUsedForMat(reinterpret_cast<MAT_tdst_Material_*>(material), reinterpret_cast<uint8_t*>(used));
}

// Reports something to draw without looking at the visual, and hands back no geometry.
int32_t PAG_l_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  return 1;
}

// Fills the particle generator's row of the graphic-object table, through which its create,
// duplicate, destroy and render functions are reached. A repeated call clears the section maps
// again but keeps an existing pool.
void PAG_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_ParticleGenerator];
  row.pfnp_CreateFromBuffer = &PAG_p_CreateFromBuffer;
  row.pfnp_Duplicate = [](GRO_tdst_Struct_* source, char* name, uint32_t flags) -> void* {
    return PAG_Duplicate(reinterpret_cast<PAG_tdst_Struct_*>(source), name, flags);
  };
  row.pfn_Destroy = &PAG_Free;
  row.pfn_GetTexturesUsed = &PAG_GetTexturesUsed;
  row.pfnl_HasSomethingToRender = &PAG_l_HasSomethingToRender;
  row.pfn_Render = &PAG_Render;
  row.pfn_Reinit = &PAG_Reinit;
  std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
  // Host: the console placed the pool inside the archive's load buffer, where a load could overwrite it;
  // here it is the module's own block, made once and kept for the program's life.
  if (PAG_g_GlobalParticlePool == nullptr)
    PAG_g_GlobalParticlePool = static_cast<PAG_tdst_P_*>(
        _MEM_p_AllocAlign(PAG_Cl_PoolParticles * uint32_t{sizeof(PAG_tdst_P_)}, 32, "PAG_Pool"));
}

void PAG_Close() {}

// Gives a pointer into the definition itself, so a write through it changes the generator
// directly. Indices 33 and 34 lead to the frequency range instead of the array; the byte parameter
// and anything out of range give null.
float* PAG_pf_ScriptParam(PAG_tdst_Struct_* record, int32_t index) {
  if (record == nullptr || index < 0 || index >= PAG_Cl_NbScriptParams || index == PAG_Cl_ParamByte)
    return nullptr;
  if (index == 33) return &record->f_FrequencyMin;
  if (index == 34) return &record->f_FrequencyMax;
  return &record->af_ScriptParams[index];
}

// The type check has to precede the cast, since a visual can hold other kinds of graphic object.
PAG_tdst_Struct_* PAG_pst_GetGameObjectParticleGenerator(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || object->pst_Base == nullptr)
    return nullptr;
  const auto* visual = static_cast<GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  if (visual == nullptr || visual->pst_Object == nullptr ||
      visual->pst_Object->i_Type != GRO_ParticleGenerator)
    return nullptr;
  return reinterpret_cast<PAG_tdst_Struct_*>(visual->pst_Object);
}

// ---- The shell's services ------------------------------------------------------------------------

namespace {
host::HookTable<PAG_tdst_ShellHooks_> s_PagHooks("particle shell");
}  // namespace

void PAG_SetShellHooks(const PAG_tdst_ShellHooks_* hooks) { s_PagHooks.Install(hooks); }
const PAG_tdst_ShellHooks_* PAG_pst_GetShellHooks() { return s_PagHooks.Get(); }

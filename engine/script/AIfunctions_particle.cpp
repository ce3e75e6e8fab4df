// The library's particle, effect-list, after-effect and beam functions.
#include "engine/script/AIfunctions_particle.h"

#include "engine/base/RandomManager.h"
#include "engine/modifiers/MDF.h"
#include "engine/modifiers/MDFmodifier_BeamGen.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AIgao.h"
#include "engine/script/AIshell.h"
#include "graphics/display/GDIafterfx.h"
#include "graphics/display/GRO.h"
#include "graphics/effects/GFX.h"

namespace {

// These script calls tune an object's particle generator and drive the current world's effect
// lists, screen after-effects and beam modifiers. Particle calls find the object's generator
// record and, where a setting also lives in the visual's particle buffers, write it there too.
// Effect calls ask a hook for the current world, let the 16-bit effect id choose one of its three
// lists, then pass that list to the GFX functions. Calls that find no record, world or modifier
// change no particle, effect or beam setting and return a neutral value.
constexpr uint8_t kMiscParticlesSynced = 0x8;
constexpr uint16_t kTransitionId = 1023;
constexpr int8_t kTransitionType = 25;
// Colour positions in the order the colour index walks them.
constexpr int kColourOrder[8] = {2, 0, 1, 3, 6, 4, 5, 7};

// Null when no hook is installed as well as when the hook itself gives no world, so the effect
// calls test only the result.
WOR_tdst_World_* CurrentWorld() {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return h.pfn_GetCurrentWorld != nullptr ? h.pfn_GetCurrentWorld() : nullptr;
}

// The identity flag is tested before pst_Base is used, so objects without a visual stop here with
// null.
GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

// Null covers both an object without a visual and a visual whose particle buffers are not set, so
// callers must test it even when they hold a record.
PAG_tdst_Buffers_* BuffersOf(OBJ_tdst_GameObject_* o) {
  GRO_tdst_Visu_* v = VisualOf(o);
  return v != nullptr ? static_cast<PAG_tdst_Buffers_*>(v->p_ParticleBuffers) : nullptr;
}

// The list that holds an effect id. The world keeps its lists in the order automatic, sorted,
// transparent; ids below 1024 are the sorted list's (drawn after the interface under the identity
// camera), 1024 to 2047 the automatic list's, 2048 and above the transparent list's.
GFX_tdst_List_** ListFor(WOR_tdst_World_* world, uint32_t id) {
  // Array positions differ from id order: id 1023 gives entry 1, 1024 gives entry 0 and 2048 gives
  // entry 2.
  return &world->apst_GFXList[id < 1024 ? 1 : id < 2048 ? 0 : 2];
}

bool ValidParam(int32_t index) { return index >= 0 && index < PAG_Cl_NbScriptParams; }

}  // namespace

int32_t AI_EvalFunc_PAG_AddGenerator_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* a,
                                       const MATH_tdst_Vector_* b, const MATH_tdst_Vector_* c,
                                       const MATH_tdst_Vector_* d, OBJ_tdst_GameObject_* target) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  return record != nullptr ? PAG_i_AddGenerator(record, object, a, b, c, d, target, 0.0f) : 0;
}

void AI_EvalFunc_PAG_Reset_C(OBJ_tdst_GameObject_* object, int32_t mode) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  if (record == nullptr) return;
  // The bit is dropped before the reset runs, and only once a record has been found; the two flag
  // setters below drop it even without one.
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesSynced);
  const AI_tdst_ShellServices_& shell = AI_gst_ShellServices();
  // The object is announced to the shell only for the duration of PAG_Reset. Afterwards the
  // current init object becomes null; a previous one is not restored.
  if (shell.pfn_SetCurrentInitObject != nullptr) shell.pfn_SetCurrentInitObject(object);
  PAG_Reset(record, mode);
  if (shell.pfn_SetCurrentInitObject != nullptr) shell.pfn_SetCurrentInitObject(nullptr);
}

void AI_EvalFunc_PAG_SetFlag_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear) {
  if (object == nullptr) return;
  if (PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object)) {
    // Clearing comes after setting, so a bit in both masks ends up clear: flags 0x1 with set 0x6
    // and clear 0x2 give 0x7, then 0x5. The buffers get the same change on their own flags, which
    // may differ from the record's.
    record->ul_Flags = (record->ul_Flags | set) & ~clear;
    if (PAG_tdst_Buffers_* b = BuffersOf(object)) b->ul_Flags = (b->ul_Flags | set) & ~clear;
  }
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesSynced);
}

void AI_EvalFunc_PAG_SetRuntimeFlag_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear) {
  if (object == nullptr) return;
  if (PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object)) {
    record->ul_RunFlags = (record->ul_RunFlags | set) & ~clear;
    if (PAG_tdst_Buffers_* b = BuffersOf(object)) b->ul_RunFlags = (b->ul_RunFlags | set) & ~clear;
  }
  object->uc_MiscFlags &= static_cast<uint8_t>(~kMiscParticlesSynced);
}

uint32_t AI_EvalFunc_PAG_GetRuntimeFlag_C(OBJ_tdst_GameObject_* object) {
  if (PAG_pst_GetGameObjectParticleGenerator(object) == nullptr) return 0;
  // Reads the buffers' copy, not the record's; without buffers the answer is 0 even if the record
  // has run flags set.
  const PAG_tdst_Buffers_* b = BuffersOf(object);
  return b != nullptr ? b->ul_RunFlags : 0;
}

void AI_EvalFunc_PAG_SetZGroup_C(OBJ_tdst_GameObject_* object, int32_t value1, int32_t value2) {
  if (PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object)) {
    record->ul_SortKey = static_cast<uint32_t>(value1);
    record->ul_SortGroup = static_cast<uint32_t>(value2);
  }
}

float AI_EvalFunc_PAG_SetFrequency_C(OBJ_tdst_GameObject_* object, float minimum, float maximum) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Buffers_* b = BuffersOf(object);
  // Both record and buffers are required before anything is written, so the stored range and the
  // drawn value change together or not at all.
  if (record == nullptr || b == nullptr) return minimum;
  record->f_FrequencyMin = minimum;
  record->f_FrequencyMax = maximum;
  // The range stays in the record while the drawn value goes to this object's buffers, so each
  // call draws afresh.
  b->f_Frequency = RandomManager::Instance()->RandFloat(RandomManager::Local, minimum, maximum);
  return b->f_Frequency;
}

void AI_EvalFunc_PAG_Setf_C(OBJ_tdst_GameObject_* object, int32_t index, float value) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  if (record == nullptr || !ValidParam(index)) return;
  // The byte parameter has its own field and cannot go through the float pointer. The fraction is
  // dropped and the low eight bits kept: 300.7 becomes 300, then 44, and -1 becomes 255.
  if (index == PAG_Cl_ParamByte)
    record->uc_ScriptParam37 = static_cast<uint8_t>(static_cast<int64_t>(value) & 0xFF);
  else
    *PAG_pf_ScriptParam(record, index) = value;
}

float AI_EvalFunc_PAG_Getf_C(OBJ_tdst_GameObject_* object, int32_t index) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  // Indices 37 to 39 read as 0 whatever Setf stored there; they never reach the float pointer.
  if (record == nullptr || !ValidParam(index) || (index >= 37 && index <= 39)) return 0.0f;
  return *PAG_pf_ScriptParam(record, index);
}

void AI_EvalFunc_PAG_SetColor_C(OBJ_tdst_GameObject_* object, int32_t index, uint32_t colour) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  if (record == nullptr || index < 0 || index > 7) return;
  // Index 5 walks positions 5, 6 and 7 and so writes colours 4, 5 and 7; index 0 fills all eight
  // and index 7 only the last.
  for (int32_t i = index; i < 8; ++i) record->aul_Colors[kColourOrder[i]] = colour;
}

void AI_EvalFunc_PAG_Duplicate_C(OBJ_tdst_GameObject_* object) {
  PAG_tdst_Struct_* shared = PAG_pst_GetGameObjectParticleGenerator(object);
  if (shared == nullptr) return;
  PAG_tdst_Struct_* copy = PAG_Duplicate(shared, nullptr, 0);
  if (copy == nullptr) return;
  // The object's reference moves from the shared record to the copy: the copy gains one, the
  // shared record loses one, and the visual then points at the copy's st_Id. Later changes made
  // through this object go to the copy.
  PAG_AddRef(copy);
  PAG_Release(shared);
  VisualOf(object)->pst_Object = &copy->st_Id;
}

void AI_EvalFunc_PAG_CopyFrom_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* source) {
  PAG_tdst_Struct_* record = PAG_pst_GetGameObjectParticleGenerator(object);
  PAG_tdst_Struct_* from = PAG_pst_GetGameObjectParticleGenerator(source);
  // Copies into the record the object already has, so unlike Duplicate the visual keeps its
  // pointer and no reference count is touched here.
  if (record != nullptr && from != nullptr) PAG_CopyFrom(record, from);
}

int32_t AI_EvalFunc_GFXAddSorted_C(OBJ_tdst_GameObject_* object, int32_t type, int32_t id) {
  WOR_tdst_World_* world = CurrentWorld();
  if (world == nullptr) return -1;
  // New effects go to the sorted list whatever id is asked for; id 0 merely selects that list.
  return GFX_i_AddSorted(ListFor(world, 0), static_cast<int8_t>(type), static_cast<uint16_t>(id), object);
}

int32_t AI_EvalFunc_GFXDel_C(OBJ_tdst_GameObject_*, int32_t id) {
  WOR_tdst_World_* world = CurrentWorld();
  if (world == nullptr) return 0;
  // The id is cut to 16 bits before the list is chosen, so 66559 is treated as 1023 and looked up
  // in the sorted list.
  GFX_tdst_List_** list = ListFor(world, static_cast<uint16_t>(id));
  GFX_i_SetDeath(list, GFX_pst_FindById(list, static_cast<uint16_t>(id)));
  return 0;
}

void AI_EvalFunc_GFXSetf_C(OBJ_tdst_GameObject_*, int32_t id, int32_t parameter, float value) {
  if (WOR_tdst_World_* world = CurrentWorld())
    GFX_Setf(*ListFor(world, static_cast<uint16_t>(id)), static_cast<uint16_t>(id), parameter, value);
}

void AI_EvalFunc_GFXSeti_C(OBJ_tdst_GameObject_*, int32_t id, int32_t parameter, int32_t value) {
  if (WOR_tdst_World_* world = CurrentWorld())
    GFX_Seti(*ListFor(world, static_cast<uint16_t>(id)), static_cast<uint16_t>(id), parameter, value);
}

int32_t AI_EvalFunc_GFXFlagSet_C(OBJ_tdst_GameObject_*, int32_t id, int32_t flag, int32_t on) {
  WOR_tdst_World_* world = CurrentWorld();
  if (world == nullptr) return 0;
  return GFX_FlagSet(*ListFor(world, static_cast<uint16_t>(id)), static_cast<uint16_t>(id), flag, on);
}

void AI_EvalFunc_GFXCreateTransition_C(int32_t mode, float a, float b, float c) {
  WOR_tdst_World_* world = CurrentWorld();
  if (world == nullptr) return;
  GFX_tdst_List_** first = ListFor(world, 0);
  // The old transition is ended before the new one is added, because both use id 1023 and a later
  // lookup by id must find the new one.
  GFX_i_SetDeath(first, GFX_pst_FindById(first, kTransitionId));
  const int32_t id = GFX_i_AddSorted(first, kTransitionType, kTransitionId, nullptr);
  // The settings go to the id that AddSorted returned rather than the one requested, and the list
  // is picked again from it.
  const auto effect = static_cast<uint16_t>(id);
  // The list pointer is read only after the add, which receives its address and may change it.
  GFX_tdst_List_* list = *ListFor(world, effect);
  GFX_Seti(list, effect, 25100, mode);
  GFX_Setf(list, effect, 25000, a);
  GFX_Setf(list, effect, 25002, c);
  GFX_Setf(list, effect, 25001, b);
}

void AI_EvalFunc_Gsp_AE_MASTER_C(uint32_t mask, int32_t on, uint32_t parameter, float value) {
  Gsp_AE_MASTER(mask, on, parameter, value);
}

void Gsp_AE_MASTER(uint32_t mask, int32_t on, uint32_t parameter, float value) {
  GDI_AfterEffects::SetState(mask, on != 0);
  // The parameter is written even when the effect is being switched off.
  GDI_AfterEffects::SetParameter(mask, parameter, value);
}

int32_t AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(int32_t on) {
  GAO_ModifierAlphaOccluder_SetGlobalEnable(on);
  // Hands back the argument as given, not the state read back.
  return on;
}

int32_t AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C() {
  return GAO_ModifierAlphaOccluder_GetGlobalEnable();
}

MDF_BeamGen* GetBeamGenModifierFromGO(OBJ_tdst_GameObject_* object, uint32_t beamIndex) {
  if (object == nullptr || object->pst_Extended == nullptr) return nullptr;
  for (MDF_Modifier* m = object->pst_Extended->pst_Modifiers; m != nullptr; m = m->pst_Next) {
    // The type test must precede the cast, since the chain mixes modifier types and only a beam
    // has ul_BeamIndex.
    if (m->GetType() != MDF_Cul_Type_BeamGen) continue;
    auto* beam = static_cast<MDF_BeamGen*>(m);
    if (beam->ul_BeamIndex == beamIndex) return beam;
  }
  return nullptr;
}

MDF_BeamGen* SetBeamGenParameterF(OBJ_tdst_GameObject_* object, uint32_t beamIndex, uint32_t parameter,
                                  float value) {
  MDF_BeamGen* beam = GetBeamGenModifierFromGO(object, beamIndex);
  // An out-of-range parameter writes nothing yet still returns the beam, so null means only that
  // no beam has that index.
  if (beam != nullptr && parameter < MDF_Cl_BeamGenNbParams) beam->af_Params[parameter] = value;
  return beam;
}

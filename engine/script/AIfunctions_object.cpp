// The library's object functions.
#include "engine/script/AIfunctions_object.h"
#include "platform/host/hook_table.h"

#include "engine/anim/ANI.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/objects/OBJstruct.h"
#include "engine/objects/WORstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIref.h"
#include "engine/script/AIshell.h"
#include "graphics/display/GRO.h"

namespace {

constexpr uint32_t kIdScript = OBJ_IdFlag_Script;
constexpr uint32_t kIdVisual = OBJ_IdFlag_Visual;
constexpr uint32_t kIdGenerated = OBJ_IdFlag_Generated;
constexpr uint32_t kIdHierarchy = OBJ_IdFlag_Hierarchy;
constexpr uint32_t kIdGroup = OBJ_IdFlag_Group;
constexpr uint32_t kIdAnim = OBJ_IdFlag_Anim;

// Asked again at every use, so a newly installed table takes effect at the next call. It goes
// through the public getter because the table itself is defined further down. A slot may be null,
// and each use tests it.
const AI_tdst_ShellServices_& Shell() { return AI_gst_ShellServices(); }

// Without the shell's service the flags are written directly: the low 16 bits stay except bit 7,
// and only settable control bits come from the argument. The object must not be null.
void FlagsControlSet(OBJ_tdst_GameObject_* o, uint32_t flags) {
  if (Shell().pfn_FlagsControlSet != nullptr)
    Shell().pfn_FlagsControlSet(o, flags);
  else
    o->ul_StatusAndControlFlags = (o->ul_StatusAndControlFlags & 0x0000FF7Fu) | (flags & AI_Cul_SettableControl);
}

// Besides null, the value 0xFFFFFFFF also stands for no object and must not be read through.
bool Invalid(const OBJ_tdst_GameObject_* o) {
  return o == nullptr || reinterpret_cast<uintptr_t>(o) == 0xFFFFFFFFu;
}

// Callbacks 5 then 4: what a new or reawakened script object runs first.
void RunInitCallbacks(OBJ_tdst_GameObject_* o) {
  // The order matters: the reinit callback runs before the init callback.
  AI_ExecCallback(o, AI_C_Callback_Reinit, 0);
  AI_ExecCallback(o, AI_C_Callback_Init, 0);
}

// Calls f on the members of a group; an object that is not a group, or has no extended part, is
// passed over silently.
template <typename F>
void ForEachMember(OBJ_tdst_GameObject_* group, F&& f) {
  if (group == nullptr || (group->ul_IdentityFlags & kIdGroup) == 0 || group->pst_Extended == nullptr) return;
  OBJ_tdst_Group_* g = group->pst_Extended->pst_Group;
  TAB_PFtable_ForEach<OBJ_tdst_GameObject_>(g != nullptr ? g->pst_AllObjects : nullptr, f);
}

// Null means either that no such modifier exists or that the shell gave no lookup, so the freeze
// functions then find nothing.
MDF_Modifier* ModifierOf(OBJ_tdst_GameObject_* o, int32_t type, int32_t index) {
  return Shell().pfnp_GetModifierByType != nullptr
             ? Shell().pfnp_GetModifierByType(o, static_cast<uint32_t>(type), index)
             : nullptr;
}

void Freeze(MDF_Modifier* m, int32_t freeze) {
  if (freeze != 0) {
    // A sound modifier is stopped before it is marked inactive; unfreezing only clears the flag
    // and does not start the sound again.
    if (static_cast<int32_t>(m->ul_Type) == AI_Ci_ModifierSound) AUDIO_ModifierSound_Stop(m);
    m->SetFlagsOn(AI_Cul_ModifierInactive);
  } else {
    m->SetFlagsOff(AI_Cul_ModifierInactive);
  }
}

// Only animated objects have channels. The object must not be null, which both freeze functions
// test first.
OBJ_tdst_GameObject_* ChannelObject(OBJ_tdst_GameObject_* o, uint32_t channel) {
  if ((o->ul_IdentityFlags & kIdAnim) == 0) return nullptr;
  return ANI_pst_GetObjectByAICanal(ANI_pst_GetReference(o), channel);
}

// Freezes modifiers of a type on the object, falling back to its channel object when the object has
// none (left): every one with index -1, else the index-th.
void FreezeWalk(OBJ_tdst_GameObject_* o, uint32_t channel, int32_t type, int32_t index, int32_t freeze) {
  if (index >= 0) {
    MDF_Modifier* m = ModifierOf(o, type, index);
    if (m == nullptr) {
      OBJ_tdst_GameObject_* c = ChannelObject(o, channel);
      if (c == nullptr) return;
      m = ModifierOf(c, type, 0);
    }
    if (m != nullptr) Freeze(m, freeze);
    return;
  }
  // Makes the move to the channel object happen at most once, so the second null ends the loop.
  bool switched = false;
  for (int32_t i = 0;; ++i) {
    MDF_Modifier* m = ModifierOf(o, type, i);
    if (m == nullptr && !switched) {
      OBJ_tdst_GameObject_* c = ChannelObject(o, channel);
      if (c == nullptr) return;
      o = c;
      switched = true;
      m = ModifierOf(o, type, i);
    }
    if (m == nullptr) return;
    Freeze(m, freeze);
  }
}

}  // namespace

OBJ_tdst_GameObject_* AI_EvalFunc_OBJMe_C() { return AI_gpst_CurrentGameObject; }

OBJ_tdst_GameObject_* AI_EvalFunc_OBJDuplicate_C(OBJ_tdst_GameObject_* object, const MATH_tdst_Vector_* position,
                                                 OBJ_tdst_GameObject_* worldObject) {
  if (object == nullptr || Shell().pfnp_DuplicateAt == nullptr) return nullptr;
  OBJ_tdst_GameObject_* copy = Shell().pfnp_DuplicateAt(object, position, worldObject);
  // The callbacks run inside this call, so the script gets back a copy that has already been
  // initialised.
  if (copy != nullptr && (copy->ul_IdentityFlags & kIdScript) != 0) RunInitCallbacks(copy);
  return copy;
}

int32_t AI_EvalFunc_OBJDestroy_C(OBJ_tdst_GameObject_* object) {
  // Decided by identity alone: an object that destroys itself returns the stop result, while
  // destroying another lets the script go on.
  const int32_t result = object == AI_gpst_CurrentGameObject ? AI_Ci_ResStopInstance : AI_Ci_ResContinue;
  if (object == nullptr) return result;
  // The object is only listed as killed here. The list has a fixed size, and once it is full
  // nothing more is added.
  if (WOR_gi_NumKilledGO < WOR_Cl_MaxKilledGO) WOR_AllKilledGO[WOR_gi_NumKilledGO++] = object;
  // Generated objects are handed to the shell as well, whether or not they found room in the list.
  if ((object->ul_IdentityFlags & kIdGenerated) != 0 && Shell().pfn_DestroyGenerated != nullptr)
    Shell().pfn_DestroyGenerated(object);
  return result;
}

const char* AI_EvalFunc_OBJNameGet_C(OBJ_tdst_GameObject_* object) {
  // With the service present even null is passed on to it; the two fixed texts serve only when it
  // is absent.
  if (Shell().pfnp_GetName != nullptr) return Shell().pfnp_GetName(object);
  return object == nullptr ? "None" : "Invalid Key";
}

void AI_EvalFunc_OBJReinit_C(OBJ_tdst_GameObject_* object, int32_t mode) {
  if (object == nullptr) return;
  if (Shell().pfn_ReinitOneObject != nullptr) Shell().pfn_ReinitOneObject(object, mode);
  // Bits 1 to 7 of mode must all be set and bit 0 does not count: 0xFE and 0xFF run the callbacks,
  // 0x7E does not.
  if ((mode & 0xFE) == 0xFE && (object->ul_IdentityFlags & kIdScript) != 0) RunInitCallbacks(object);
}

uint32_t AI_EvalFunc_OBJ_FlagsControlSet_C(OBJ_tdst_GameObject_* object, uint32_t value, uint32_t mask) {
  if (object == nullptr) return 0;
  // The mask says which current bits to drop, and value is added unmasked. With settable bits A
  // and B on, value C and mask A leave B and C.
  const uint32_t now = value | ((object->ul_StatusAndControlFlags & AI_Cul_SettableControl) & ~mask);
  FlagsControlSet(object, now);
  // Only the upper 16 bits are reported, taken from the requested flags rather than read back from
  // the object.
  return now & 0xFFFF0000u;
}

void AI_EvalFunc_OBJ_FlagInvisibleSet_C(OBJ_tdst_GameObject_* object, int32_t on) {
  if (Invalid(object)) return;
  const uint32_t c = object->ul_StatusAndControlFlags;
  const bool set = (c & OBJ_CtlFlag_Invisible) != 0;
  // No write and no shell call when the flag already has the wanted state.
  if (set == (on != 0)) return;
  FlagsControlSet(object, on != 0 ? (c | OBJ_CtlFlag_Invisible) : (c & ~OBJ_CtlFlag_Invisible));
}

void AI_EvalFunc_OBJ_FlagInactiveSet_C(OBJ_tdst_GameObject_* object, int32_t on) {
  if (Invalid(object)) return;
  const uint32_t c = object->ul_StatusAndControlFlags;
  // An unchanged state ends here, so repeated calls neither run the callbacks nor drop the
  // hierarchy again.
  if (((c & OBJ_CtlFlag_Inactive) != 0) == (on != 0)) return;
  FlagsControlSet(object, on != 0 ? (c | OBJ_CtlFlag_Inactive) : (c & ~OBJ_CtlFlag_Inactive));
  if (on == 0) {
    // An object that started inactive may never have been initialised; its callbacks run on this
    // first activation, after the flag is cleared.
    if ((object->ul_IdentityFlags & kIdScript) != 0 && (object->uc_MiscFlags & OBJ_MiscFlag_InitDone) == 0)
      RunInitCallbacks(object);
    return;
  }
  // Only an attached object with no initial father goes on: it is taken out of its hierarchy when
  // switched off. One with an initial father keeps its link.
  if ((object->ul_IdentityFlags & kIdHierarchy) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Hierarchy == nullptr || object->pst_Base->pst_Hierarchy->pst_FatherInit != nullptr)
    return;
  if (Shell().pfn_DropHierarchyKeepPlace != nullptr) Shell().pfn_DropHierarchyKeepPlace(object);
}

uint32_t AI_EvalFunc_OBJ_FlagsStatusGet_C(OBJ_tdst_GameObject_* object) {
  return object == nullptr ? 0 : object->ul_StatusAndControlFlags & 0xFFFFu;
}

void AI_EvalFunc_OBJ_CapaSet_C(OBJ_tdst_GameObject_* object, uint32_t set, uint32_t clear) {
  OBJ_tdst_ExtraParts_* x = object != nullptr ? object->pst_Extended : nullptr;
  if (x == nullptr) return;  // the caller's precondition; refused rather than written through null
  // Clearing comes first, so a bit in both arguments ends up set: flags 6 with set 2 and clear 3
  // become 4, then 6. Only the low 16 bits of each argument count.
  const uint32_t kept = x->uw_ExtraFlags & ~(clear & 0xFFFFu);
  x->uw_ExtraFlags = static_cast<uint16_t>(kept | (set & 0xFFFFu));
}

uint32_t AI_EvalFunc_OBJ_CapaTest_C(OBJ_tdst_GameObject_* object, uint32_t mask) {
  const OBJ_tdst_ExtraParts_* x = object != nullptr ? object->pst_Extended : nullptr;
  // Returns the matching bits themselves, not 0 or 1.
  return x == nullptr ? 0 : mask & x->uw_ExtraFlags;
}

uint32_t AI_EvalFunc_OBJ_FlagsIdentityGet_C(OBJ_tdst_GameObject_* object) {
  return object == nullptr ? 0 : object->ul_IdentityFlags;
}

// One shared bit is enough; the mask need not match in full.
int32_t AI_EvalFunc_OBJ_FlagsIdentityTest_C(OBJ_tdst_GameObject_* object, uint32_t mask) {
  return object != nullptr && (object->ul_IdentityFlags & mask) != 0 ? 1 : 0;
}

// 0 also stands for an object without a visual or without a graphic object behind it.
int32_t AI_EvalFunc_OBJ_GroTypeGet_C(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & kIdVisual) == 0 || object->pst_Base == nullptr) return 0;
  const auto* v = static_cast<const GRO_tdst_Visu_*>(object->pst_Base->pst_Visu);
  return v != nullptr && v->pst_Object != nullptr ? static_cast<int32_t>(v->pst_Object->i_Type) : 0;
}

OBJ_tdst_GameObject_* AI_EvalFunc_OBJ_HierarchyGet_C(OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & kIdHierarchy) == 0 || object->pst_Base == nullptr ||
      object->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  return object->pst_Base->pst_Hierarchy->pst_Father;
}

void AI_EvalFunc_OBJ_HierarchyReset_C(OBJ_tdst_GameObject_* object) {
  if (object != nullptr && Shell().pfn_HierarchyReset != nullptr) Shell().pfn_HierarchyReset(object);
}

void AI_EvalFunc_OBJ_HierarchySet_C(OBJ_tdst_GameObject_* object, OBJ_tdst_GameObject_* father) {
  if (object != nullptr && Shell().pfn_HierarchySet != nullptr) Shell().pfn_HierarchySet(object, father);
}

// Changes the father in an existing link and never creates one. Null is returned for a refusal and
// also when there was no father before.
OBJ_tdst_GameObject_* AI_EvalFunc_OBJ_HierarchySetFather_C(OBJ_tdst_GameObject_* object,
                                                           OBJ_tdst_GameObject_* father) {
  if (object == nullptr || object == father || (object->ul_IdentityFlags & kIdHierarchy) == 0 ||
      object->pst_Base == nullptr || object->pst_Base->pst_Hierarchy == nullptr)
    return nullptr;
  OBJ_tdst_HierarchyLink_* link = object->pst_Base->pst_Hierarchy;
  OBJ_tdst_GameObject_* previous = link->pst_Father;
  link->pst_Father = father;
  // Runs after the new father is stored, so the shell works from the new link.
  if (Shell().pfn_ComputeLocalWhenHie != nullptr) Shell().pfn_ComputeLocalWhenHie(object);
  return previous;
}

void AI_EvalFunc_GRPInvisibleSet_C(OBJ_tdst_GameObject_* group, int32_t on) {
  ForEachMember(group, [on](OBJ_tdst_GameObject_* o) { AI_EvalFunc_OBJ_FlagInvisibleSet_C(o, on); });
}

// Each member goes through the single-object function, so init callbacks and hierarchy drops
// happen for members too.
void AI_EvalFunc_GRPInactiveSet_C(OBJ_tdst_GameObject_* group, int32_t on) {
  ForEachMember(group, [on](OBJ_tdst_GameObject_* o) { AI_EvalFunc_OBJ_FlagInactiveSet_C(o, on); });
}

void AI_EvalFunc_OBJ_FreezeModifier_C(OBJ_tdst_GameObject_* object, int32_t type, int32_t index, int32_t freeze) {
  if (object == nullptr) return;
  // Type -1 shifts the arguments: the index then holds the type, and all modifiers of it are
  // meant. Type -1 with index 5 becomes type 5, index -1.
  if (type == -1) {
    type = index;
    index = -1;
  }
  FreezeWalk(object, 255, type, index, freeze);
}

void AI_EvalFunc_OBJ_FreezeModifierAnim_C(OBJ_tdst_GameObject_* object, int32_t channel, int32_t type,
                                          int32_t index, int32_t freeze) {
  if (object == nullptr) return;
  // Only the low 8 bits of the channel count, so -1 means channel 255, the one the function above
  // uses.
  FreezeWalk(object, static_cast<uint32_t>(channel) & 0xFFu, type, index, freeze);
}

void AI_EvalFunc_OBJ_AssignToSuperWorld_C(OBJ_tdst_GameObject_* object) {
  if (object != nullptr && Shell().pfn_AssignToSuperWorld != nullptr) Shell().pfn_AssignToSuperWorld(object);
}

// Does nothing until the reference manager exists.
void AI_EvalFunc_OBJ_Bind_C(OBJ_tdst_GameObject_* a, OBJ_tdst_GameObject_* b) {
  if (AI_gpo_ReferenceManager != nullptr) AI_gpo_ReferenceManager->fn_Bind(a, b);
}

// ---- The shell's services ----

namespace {
host::HookTable<AI_tdst_ShellServices_> s_Services("script shell services");
// The table in force, or one whose slots are all empty.
const AI_tdst_ShellServices_& Services() { return s_Services.InForce(); }
}  // namespace

void AI_SetShellServices(const AI_tdst_ShellServices_* services) {
  s_Services.Install(services);
}

// Gives a reference even when nothing is installed, so callers test single slots and never the
// table.
const AI_tdst_ShellServices_& AI_gst_ShellServices() { return Services(); }

// Script-function events: the node list of a record names, by node categories, a candidate object, the
// start of the arguments (which makes the candidate the target) and the library function; the call runs
// with the script system's current object set to the track's object and its context restored after.
#include <cstring>
#include "platform/host/hook_table.h"

#include "engine/anim/ANI.h"
#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"
#include "engine/base/CriticalSections.h"
#include "engine/base/TAB.h"
#include "engine/objects/OBJstruct.h"

namespace {

// Both entry points test Get() for null and then each hook they need, so a partly filled table
// only switches off the steps whose hook is absent.
host::HookTable<EVE_tdst_KeyHooks_> g_HooksTable("event keys");

// Node categories of the walk.
constexpr int32_t kCategoryObject = 1;
constexpr int32_t kCategoryArguments = 2;
constexpr int32_t kCategoryFunction = 3;

// The record's nodes and their count (from its size word); 0 without a record.
uint32_t Nodes(const EVE_tdst_Event_* event, EVE_tdst_AINode_** nodes) {
  *nodes = nullptr;
  // The record starts with a 16-bit size that counts the whole record; the nodes follow at byte 4,
  // 8 bytes each. A size of 28 gives (28 - 4) / 8 = 3 nodes.
  if (event->p_Data == 0) return 0;
  char* record = reinterpret_cast<char*>(event->p_Data);
  int16_t size;
  std::memcpy(&size, record, 2);
  // A size below 12 cannot hold the header and one node. The test also stops negative sizes before
  // the cast to unsigned would turn them into a huge count.
  if (size < 12) return 0;
  *nodes = reinterpret_cast<EVE_tdst_AINode_*>(record + 4);
  return static_cast<uint32_t>(size - 4) / 8;
}

// The current script object of the event, or false when the event fires nothing.
bool ScriptObject(OBJ_tdst_GameObject_** object) {
  const EVE_tdst_Track_* track = EVE_gpst_CurrentTrack;
  // The output is not written here, so the caller must have put a usable object in it beforehand.
  if (track == nullptr) return true;  // the current script object is kept
  if (track->IsMagicBoxGizmo()) {
    *object = track->pst_GO != nullptr ? track->pst_GO : EVE_gpst_OwnerGAO;
    return true;
  }
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(track->pst_GO);
  const int32_t bone = track->GetGizmo();
  if (part == nullptr || part->pst_Skeleton == nullptr || bone < 0) return false;
  const TAB_tdst_PFtable_* bones = part->pst_Skeleton->pst_AllObjects;
  // The bone number is checked against the table's used length before the slot is read; a slot may
  // still be a hole, which also means no call.
  if (bones == nullptr || bones->base == nullptr || bones->next - bones->base <= bone) return false;
  void* p = bones->base[bone].p;
  if (TAB_b_IsAHole(p)) return false;
  *object = static_cast<OBJ_tdst_GameObject_*>(p);
  return true;
}

// Node values are 32 bits wide and are zero-extended to a pointer. A value of 0 gives null, which
// later makes the call fall back to the script object.
OBJ_tdst_GameObject_* AsObject(uint32_t value) {
  return reinterpret_cast<OBJ_tdst_GameObject_*>(static_cast<uintptr_t>(value));
}

}  // namespace

void EVE_SetKeyHooks(const EVE_tdst_KeyHooks_* hooks) { g_HooksTable.Install(hooks); }
const EVE_tdst_KeyHooks_* EVE_GetKeyHooks() { return g_HooksTable.Get(); }

// Rewrites the nodes in place up to the end node, which stays as it is. A second run would feed
// already mapped values to the hooks, so a record is to be resolved once.
void EVE_Event_AIFunction_Resolve(EVE_tdst_Event_* event, int32_t flag) {
  EVE_tdst_AINode_* nodes;
  const uint32_t n = Nodes(event, &nodes);
  if (g_HooksTable.Get() == nullptr || g_HooksTable.Get()->pfnuw_EnumLink == nullptr) return;
  for (uint32_t i = 0; i < n && nodes[i].c_Kind != EVE_C_AINodeKind_End; ++i) {
    EVE_tdst_AINode_& node = nodes[i];
    // The order inside a node matters: the reference is resolved with the unmapped parameter, and
    // both kind tests read the unmapped kind, so the kind is replaced last.
    if (node.c_Kind == 1 && g_HooksTable.Get()->pfnul_ResolveOneRef != nullptr)
      node.ul_Value = g_HooksTable.Get()->pfnul_ResolveOneRef(node.w_Param, node.ul_Value, flag);
    if (node.c_Kind < 25 || node.c_Kind > 30)
      node.w_Param = static_cast<int16_t>(g_HooksTable.Get()->pfnuw_EnumLink(node.w_Param));
    // Just the low byte of the mapped kind is kept: 0x0103 is stored as 3.
    node.c_Kind = static_cast<int8_t>(g_HooksTable.Get()->pfnuw_EnumLink(node.c_Kind) & 0xFF);
  }
}

void EVE_Event_AIFunction_Play(EVE_tdst_Event_* event) {
  // While this flag is set, the event fires only from a track that carries the secondary-slot
  // flag; without a current track it does nothing.
  if (EVE_gb_CurrentAnimixSlotNotMAX != 0 &&
      (EVE_gpst_CurrentTrack == nullptr ||
       (EVE_gpst_CurrentTrack->uw_Flags & EVE_C_Track_AIInSecondarySlots) == 0))
    return;
  EVE_tdst_AINode_* nodes;
  const uint32_t n = Nodes(event, &nodes);
  // The get and set hooks are both required up front, because a context that could not be read or
  // put back must not be replaced.
  if (n == 0 || g_HooksTable.Get() == nullptr || g_HooksTable.Get()->pfni_NodeCategory == nullptr ||
      g_HooksTable.Get()->pfni_FunctionId == nullptr || g_HooksTable.Get()->pfn_GetScriptContext == nullptr ||
      g_HooksTable.Get()->pfn_SetScriptContext == nullptr)
    return;

  CriticalSections::AutoSection section(CriticalSections::eCS_Scripts);
  EVE_tdst_ScriptContext_ saved{};
  g_HooksTable.Get()->pfn_GetScriptContext(&saved);
  // Starts from the saved object because ScriptObject leaves it alone when there is no current
  // track.
  EVE_tdst_ScriptContext_ context{nullptr, nullptr, saved.pst_Object};
  if (ScriptObject(&context.pst_Object)) {
    g_HooksTable.Get()->pfn_SetScriptContext(&context);

    OBJ_tdst_GameObject_* candidate = nullptr;
    OBJ_tdst_GameObject_* target = nullptr;
    uint32_t start = 0;
    int32_t id = EVE_C_AIFunction_None;
    // For the nodes object, arguments, a, b, function, the walk ends with target = object and
    // start = 2, so the values begin at a. An object with no arguments node after it stays a
    // candidate and is not used.
    for (uint32_t i = 0; i < n; ++i) {
      const EVE_tdst_AINode_& node = nodes[i];
      const int32_t category = g_HooksTable.Get()->pfni_NodeCategory(node.c_Kind);
      if (category == kCategoryObject) {
        candidate = AsObject(node.ul_Value);
      } else if (category == kCategoryArguments) {
        start = i + 1;
        target = candidate;
      } else if (category == kCategoryFunction) {
        id = g_HooksTable.Get()->pfni_FunctionId(node.w_Param);
        // A function node without a known id does not end the walk; a later one may still supply
        // the call.
        if (id != EVE_C_AIFunction_None) break;
      } else if (category == EVE_C_AINodeKind_End) {
        break;
      }
    }
    if (id != EVE_C_AIFunction_None && g_HooksTable.Get()->pfn_CallFunction != nullptr) {
      uint32_t values[EVE_C_AIFunction_MaxArgs] = {};
      // Copies from the start index until the array or the record is full, whatever the node
      // kinds, and leaves the rest 0. Without an arguments node it starts at node 0.
      for (uint32_t k = 0; k < EVE_C_AIFunction_MaxArgs && start + k < n; ++k)
        values[k] = nodes[start + k].ul_Value;
      g_HooksTable.Get()->pfn_CallFunction(id, target != nullptr ? target : context.pst_Object, values);
    }
  }
  // Reached also when ScriptObject failed or no function was found, so the saved context is put
  // back on each path after it was read.
  g_HooksTable.Get()->pfn_SetScriptContext(&saved);
}

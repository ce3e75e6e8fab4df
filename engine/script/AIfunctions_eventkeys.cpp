// The script library as the event tracks call it: the functions a script-function event may name, by id,
// with their arguments taken from the event's nodes.
#include "engine/script/AIfunctions_eventkeys.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/anim/EVEplay_keys.h"
#include "engine/base/MATHstruct.h"
#include "engine/objects/OBJstruct.h"
#include "engine/script/AI.h"
#include "engine/script/AIfunctions.h"
#include "engine/script/AIfunctions_anim.h"
#include "engine/script/AIfunctions_audio.h"
#include "engine/script/AIfunctions_cfx.h"
#include "engine/script/AIfunctions_debug.h"
#include "engine/script/AIfunctions_material.h"
#include "engine/script/AIfunctions_object.h"
#include "engine/script/AIfunctions_particle.h"
#include "engine/script/AIfunctions_placement.h"
#include "engine/script/AIfunctions_time.h"
#include "engine/script/AIfunctions_view.h"
#include "engine/script/AIgao.h"
#include "engine/script/AIload.h"
#include "platform/host/addr32.h"

namespace {

// The node values of one call.
struct Args {
  // Borrowed pointer with no length beside it, so no accessor can check its index. The caller must
  // supply as many words as the chosen entry reads; the longest entry, 8056, reads up to index 14
  // and so needs 15 words.
  const uint32_t* v;
  int32_t I(uint32_t k) const { return static_cast<int32_t>(v[k]); }
  uint32_t U(uint32_t k) const { return v[k]; }
  // Reinterprets the word's bits and converts nothing: 0x3F800000 gives 1.0. Copying through
  // memcpy avoids reading an integer through a float pointer, which the language leaves undefined.
  float F(uint32_t k) const {
    float f;
    std::memcpy(&f, &v[k], 4);
    return f;
  }
  // The word is a 32-bit address widened with zeros, so objects named by event values must lie in
  // the low 4 GB of a 64-bit process. A word of 0 gives null, which is passed on unchecked.
  OBJ_tdst_GameObject_* O(uint32_t k) const {
    return reinterpret_cast<OBJ_tdst_GameObject_*>(static_cast<uintptr_t>(v[k]));
  }
  // Takes three consecutive words. Where another argument follows a vector in the table below, it
  // starts four words after the vector's first, so the word between them is left unread.
  MATH_tdst_Vector_ V(uint32_t k) const { return {F(k), F(k + 1), F(k + 2)}; }
};

}  // namespace

// An out-of-range kind gives 0, which a caller cannot tell from a 0 stored in the table.
int32_t AI_i_EventKey_NodeCategory(int32_t kind) {
  return kind >= 0 && static_cast<uint32_t>(kind) < AI_Cul_NbCategs ? AI_gast_Categs[kind] : 0;
}

// The parameter is a position in the function table, not an id. Negative or too large positions
// give the "none" constant instead of reading outside the table.
int32_t AI_i_EventKey_FunctionId(int32_t parameter) {
  return parameter >= 0 && static_cast<uint32_t>(parameter) < AI_Cul_NbFunctions
             ? AI_gast_Functions[parameter]
             : EVE_C_AIFunction_None;
}

// The limit is inclusive, unlike in the two lookups above: the maximum id is itself a valid index,
// so the table must hold one entry more than that constant.
uint16_t AI_uw_EventKey_EnumLink(int32_t identifier) {
  return identifier >= 0 && static_cast<uint32_t>(identifier) <= AI_Cul_MaxId ? AI_gaw_EnumLink[identifier]
                                                                              : 0;
}

// Saves the three current-script globals so that a caller can switch context and put them back
// with AI_EventKey_SetContext. The pointers are borrowed, so what they point to must outlive the
// saved context.
void AI_EventKey_GetContext(EVE_tdst_ScriptContext_* c) {
  c->p_Function = AI_gpst_CurrentFunction;
  c->p_Instance = AI_gpst_CurrentInstance;
  c->pst_Object = AI_gpst_CurrentGameObject;
}

// The context holds the function and instance untyped, so these casts rely on it having been
// filled with pointers of the same types, as AI_EventKey_GetContext does.
void AI_EventKey_SetContext(const EVE_tdst_ScriptContext_* c) {
  AI_gpst_CurrentFunction = static_cast<AI_tdst_Function_*>(c->p_Function);
  // The instance and the object each have a second "Ultra" global that is set to the same value
  // here. The getter does not save those two, so after a get and a set they equal the current
  // instance and object, whatever they held before.
  AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = static_cast<AI_tdst_Instance_*>(c->p_Instance);
  AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = c->pst_Object;
}

// Puts an instance back to a recorded state. The record is read by byte offset: five node
// addresses from 4, five function addresses from 24, and at 68 the address of the saved variables,
// so it must be at least 72 bytes long.
void AI_EventKey_RestoreInstance(OBJ_tdst_GameObject_* object, const char* record) {
  AI_tdst_Instance_* instance = AI_pst_InstanceOf(object);
  // Leaving here changes nothing at all, the object's 0x4000 flag included.
  if (instance == nullptr || record == nullptr) return;
  for (uint32_t i = 0; i < 5; ++i) {
    // The two arrays are parallel: for i = 2 the node comes from offset 12 and its function from
    // offset 32. The record is a plain byte pointer, so the words are copied out and no alignment
    // is assumed.
    uint32_t node, function;
    std::memcpy(&node, record + 4 + 4 * i, 4);
    std::memcpy(&function, record + 24 + 4 * i, 4);
    instance->apst_JumpNode[i] = reinterpret_cast<AI_tdst_Node_*>(static_cast<uintptr_t>(node));
    instance->apst_TrackFct[i] = reinterpret_cast<AI_tdst_Function_*>(static_cast<uintptr_t>(function));
  }
  uint32_t word;
  std::memcpy(&word, record + 68, 4);
  // An address of 0 means no variables were saved. The copy below is then skipped, but the jump
  // nodes are already restored and the flag is still cleared.
  const char* saved = reinterpret_cast<const char*>(static_cast<uintptr_t>(word));
  const AI_tdst_VarDes_* des = instance->pst_VarDes;
  if (saved != nullptr && des != nullptr && instance->pc_Vars != nullptr) {
    // This word has two meanings, chosen by its top bit. Clear, it is a byte count copied from the
    // start of the variables: 0x40 restores the first 64 bytes. Set, the low 31 bits count the
    // runs to restore: 0x80000003 means three runs.
    const uint32_t size = des->ul_Rewind;
    if ((size & 0x80000000u) == 0) {
      // Host: never more than the instance's variables hold.
      std::memcpy(instance->pc_Vars, saved, size < des->ul_InitSize ? size : des->ul_InitSize);
    } else if (des->pst_RewindRuns != nullptr) {
      const uint32_t runs = size & 0x7FFFFFFFu;
      for (uint32_t r = 0; r < runs; ++r) {
        // Runs are scattered in the variables but packed end to end in the saved block. With runs
        // of offset 8, size 4 and offset 32, size 12, saved bytes 0 to 3 go to offset 8 and bytes
        // 4 to 15 go to offset 32.
        const AI_tdst_RewindRun_& run = des->pst_RewindRuns[r];
        // The sign tests must come first: offset -4 with size 8 would wrap to a sum of 4 and pass
        // the limit. The sum is taken in 64 bits so that two large values cannot overflow; offset
        // 60 with size 8 gives 68 and is refused when the variables hold 64 bytes.
        if (run.l_Offset < 0 || run.l_Size < 0 ||
            static_cast<uint64_t>(run.l_Offset) + static_cast<uint64_t>(run.l_Size) > des->ul_InitSize)
          continue;
        std::memcpy(instance->pc_Vars + run.l_Offset, saved, static_cast<uint32_t>(run.l_Size));
        saved += run.l_Size;
      }
    }
  }
  // Reached whether or not any variables were copied. Bit 0x4000 alone is cleared and the other
  // extra flags keep their values.
  if (object->pst_Extended != nullptr)
    object->pst_Extended->uw_ExtraFlags =
        static_cast<uint16_t>(object->pst_Extended->uw_ExtraFlags & ~0x4000u);
}

namespace {

using Target = OBJ_tdst_GameObject_*;

// A library function the event keys may call: its id, and the call that takes its arguments from the
// node values and passes them on. Kept in the order of the ids, which the lookup relies on.
struct Entry {
  int32_t id;
  // A plain function pointer, so the table's lambdas must stay without captures. All entries share
  // this signature, and those that need no target or no values leave that parameter unnamed.
  void (*call)(Target target, Args a);
};

// The functions that take the target and the vector of the first three values.
template <auto F>
void TargetAndVector(Target t, Args a) {
  // The library function takes a pointer, so it gets a local copy; anything it writes there is
  // lost and the event's values stay as they were.
  MATH_tdst_Vector_ v = a.V(0);
  F(t, &v);
}

// To add a function, insert it at its place by id and match each word's accessor to how the event
// stores it. Entry 13211 converts an integer word, so 5 becomes 5.0, while 13003 takes the word's
// bits as a float. Whatever a library function returns is dropped.
constexpr Entry kEntries[] = {
    {4201, [](Target, Args a) { AI_EvalFunc_DbgTraceIntColor_C(a.I(0), a.U(1)); }},
    {4202, [](Target, Args a) { AI_EvalFunc_DbgTraceFloatColor_C(a.F(0), a.U(1)); }},
    {4203,
     [](Target, Args a) {
       // The vector fills words 0 to 2 and the colour is word 4; word 3 is skipped.
       MATH_tdst_Vector_ v1 = a.V(0);
       AI_EvalFunc_DbgTraceVectorColor_C(&v1, a.U(4));
     }},
    {4204, [](Target, Args a) { AI_EvalFunc_DbgTraceStringColor_C(nullptr, a.U(1)); }},
    {4205, [](Target, Args a) { AI_EvalFunc_DbgTraceObjectColor_C(a.O(0), a.U(1)); }},
    {4206, [](Target, Args a) { AI_EvalFunc_DbgTraceFlushColor_C(a.U(0)); }},
    {4207, [](Target, Args a) { AI_EvalFunc_DbgTraceUIntColor_C(a.U(0), a.U(1)); }},
    {7104, [](Target, Args a) { AI_EvalFunc_TIMEFactorSet_C(a.F(0)); }},
    {8054, [](Target t, Args a) { AI_EvalFunc_MSGSendEx_C(t, a.I(0), a.I(1)); }},
    {8056,
     [](Target t, Args a) {
       // Two vectors at four-word steps: words 3 to 5 and 7 to 9, with 6 and 10 skipped, so the
       // remaining arguments resume at 11.
       MATH_tdst_Vector_ v1 = a.V(3);
       MATH_tdst_Vector_ v2 = a.V(7);
       AI_EvalFunc_MSGSendAll_C(t, a.I(0), a.O(1), a.O(2), &v1, &v2, a.F(11), a.F(12), a.I(13), a.I(14));
     }},
    {8064, [](Target t, Args a) { AI_EvalFunc_MSGSendSoundAndMessage_C(t, a.U(0), a.U(1), a.I(2), a.I(3)); }},
    {8067, [](Target t, Args a) { AI_EvalFunc_MSGSendEx2_C(t, a.I(0), a.I(1), a.I(2)); }},
    {8100, TargetAndVector<AI_EvalFunc_OBJMove_C>},
    {8104, TargetAndVector<AI_EvalFunc_OBJRotateLocal_C>},
    {8105, [](Target t, Args a) { AI_EvalFunc_OBJRotateLocalX_C(t, a.F(0)); }},
    {8106, [](Target t, Args a) { AI_EvalFunc_OBJRotateLocalY_C(t, a.F(0)); }},
    {8107, [](Target t, Args a) { AI_EvalFunc_OBJRotateLocalZ_C(t, a.F(0)); }},
    {8108, TargetAndVector<AI_EvalFunc_OBJRotateGlobal_C>},
    {8109, [](Target t, Args a) { AI_EvalFunc_OBJRotateGlobalX_C(t, a.F(0)); }},
    {8110, [](Target t, Args a) { AI_EvalFunc_OBJRotateGlobalY_C(t, a.F(0)); }},
    {8111, [](Target t, Args a) { AI_EvalFunc_OBJRotateGlobalZ_C(t, a.F(0)); }},
    {8114, [](Target t, Args a) { AI_EvalFunc_OBJReinit_C(t, a.I(0)); }},
    {8115, [](Target t, Args a) { AI_EvalFunc_OBJ_FlagsControlSet_C(t, a.U(0), a.U(1)); }},
    {8128, [](Target t, Args a) { AI_EvalFunc_OBJ_ZoomSet_C(t, a.F(0)); }},
    {8133, [](Target t, Args a) { AI_EvalFunc_OBJ_CapaSet_C(t, a.U(0), a.U(1)); }},
    {8151, [](Target t, Args a) { AI_EvalFunc_OBJ_OrientTo_C(t, a.O(0)); }},
    {8152, [](Target t, Args a) { AI_EvalFunc_OBJ_FlagInvisibleSet_C(t, a.I(0)); }},
    {8153, [](Target t, Args a) { AI_EvalFunc_OBJ_FlagInactiveSet_C(t, a.I(0)); }},
    {8155, [](Target t, Args a) { AI_EvalFunc_OBJ_RejoinAndOrient_C(t, a.O(0)); }},
    {8156, [](Target t, Args a) { AI_EvalFunc_OBJ_HierarchySet_C(t, a.O(0)); }},
    {8157, [](Target t, Args) { AI_EvalFunc_OBJ_HierarchyReset_C(t); }},
    {8173, [](Target t, Args a) { AI_EvalFunc_OBJ_FreezeModifier_C(t, a.I(0), a.I(1), a.I(2)); }},
    {8174, [](Target t, Args a) { AI_EvalFunc_OBJ_FreezeModifierAnim_C(t, a.I(0), a.I(1), a.I(2), a.I(3)); }},
    {8180, TargetAndVector<AI_EvalFunc_OBJMoveLocal_C>},
    {8189, [](Target t, Args) { AI_EvalFunc_OBJ_DuplicateMaterial_C(t); }},
    {8210, [](Target t, Args a) { AI_EvalFunc_OBJ_HierarchySetFather_C(t, a.O(0)); }},
    {8473, [](Target t, Args a) { AI_EvalFunc_PAG_SetFrequency_C(t, a.F(0), a.F(1)); }},
    {8474, [](Target t, Args) { AI_EvalFunc_OBJ_GroTypeGet_C(t); }},
    {12500, [](Target t, Args a) { AI_EvalFunc_VIEWAssignObject_C(t, a.I(0)); }},
    {12505, [](Target, Args a) { AI_EvalFunc_VIEWFocaleSet_C(a.I(0), a.F(1)); }},
    {12518, [](Target, Args a) { AI_EvalFunc_VIEWFocaleTransitionSet_C(a.I(0), a.F(1), a.F(2)); }},
    {12524, [](Target, Args a) { AI_EvalFunc_VIEWFocaleSetNoKey_C(a.I(0), a.F(1)); }},
    {12525, [](Target, Args a) { AI_EvalFunc_VIEWFocaleSetKey_C(a.I(0), a.F(1)); }},
    {13001, [](Target t, Args a) { AI_EvalFunc_ANIFrequencySet_C(t, a.I(0), a.F(1)); }},
    {13003, [](Target t, Args a) { AI_EvalFunc_ANICurrentFrameSet_C(t, a.I(0), a.F(1), a.I(2)); }},
    {13013, [](Target t, Args a) { AI_EvalFunc_ANIShapeSelect_C(t, a.I(0), a.I(1)); }},
    {13026, [](Target t, Args a) { AI_EvalFunc_ANIPause_C(t, a.I(0)); }},
    {13201, [](Target t, Args a) { AI_EvalFunc_ACTActionSet_C(t, a.I(0)); }},
    {13211, [](Target t, Args a) { AI_EvalFunc_ACTActionFrameSet_C(t, a.I(0), static_cast<float>(a.I(1))); }},
    {13212, [](Target t, Args a) { AI_EvalFunc_ACTActionFrequencySet_C(t, a.I(0), a.F(1)); }},
    {13230, [](Target t, Args a) { AI_EvalFunc_ACTActionSetForce_C(t, a.I(0)); }},
    {15006, [](Target t, Args a) { AI_EvalFunc_MATEnableMltxtLvl_C(t, a.U(0), a.I(1), a.I(2)); }},
    {15013, [](Target t, Args a) { AI_EvalFunc_MATEnableMltxtLvlMT_C(t, a.U(0), a.I(1), a.I(2), a.I(3)); }},
    {15300, [](Target t, Args a) { AI_EvalFunc_GRPInvisibleSet_C(t, a.I(0)); }},
    {15301, [](Target t, Args a) { AI_EvalFunc_GRPInactiveSet_C(t, a.I(0)); }},
    {15516, [](Target, Args a) { AI_EvalFunc_GFXCreateTransition_C(a.I(0), a.F(1), a.F(2), a.F(3)); }},
    {15600, [](Target, Args a) { AI_EvalFunc_Gsp_AE_MASTER_C(a.U(0), a.I(1), a.U(2), a.F(3)); }},
    {15863, [](Target t, Args a) { AI_EvalFunc_RULO_EventSoundMessage_C(t, a.I(0), a.U(1)); }},
    {15869, [](Target t, Args a) { AI_EvalFunc_CFX_GroupTrigger_C(t, a.I(0)); }},
    {15870, [](Target t, Args a) { AI_EvalFunc_CFX_AlphaTrigger_C(t, a.I(0)); }},
    {15871, [](Target t, Args a) { AI_EvalFunc_CFX_ParticleTrigger_C(t, a.I(0)); }},
    {15873, [](Target t, Args a) { AI_EvalFunc_CFX_GroupStop_C(t, a.I(0)); }},
    {15875, [](Target t, Args a) { AI_EvalFunc_CFX_GroupTriggerWithDuration_C(t, a.I(0), a.F(1)); }},
    {15876, [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupTrigger_C(t, a.I(0), a.I(1)); }},
    {15877, [](Target t, Args a) { AI_EvalFunc_CFX_BoneAlphaTrigger_C(t, a.I(0), a.I(1)); }},
    {15878, [](Target t, Args a) { AI_EvalFunc_CFX_BoneParticleTrigger_C(t, a.I(0), a.I(1)); }},
    {15879, [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupStop_C(t, a.I(0), a.I(1)); }},
    {15881,
     [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupTriggerWithDuration_C(t, a.I(0), a.I(1), a.F(2)); }},
    {15883, [](Target t, Args a) { AI_EvalFunc_CFX_GroupKill_C(t, a.I(0)); }},
    {15884, [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupKill_C(t, a.I(0), a.I(1)); }},
    {15885, [](Target t, Args a) { AI_EvalFunc_CFX_GroupTriggerAtGao_C(t, a.I(0), a.O(1)); }},
    {15887, [](Target t, Args) { AI_EvalFunc_CFX_GroupStopAll_C(t); }},
    {15888, [](Target t, Args a) { AI_EvalFunc_CFX_ObjectFXFreeze_C(t, a.I(0)); }},
    {15889, [](Target t, Args a) { AI_EvalFunc_CFX_ObjectFXUnFreeze_C(t, a.I(0)); }},
    {15890, [](Target, Args a) { AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(a.I(0)); }},
    {15891, [](Target, Args) { AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C(); }},
    {15969, [](Target t, Args a) { AI_EvalFunc_CFX_GroupSTrigger_C(t, a.I(0), a.I(1), a.I(2)); }},
    {15973, [](Target t, Args a) { AI_EvalFunc_CFX_GroupSStop_C(t, a.I(0), a.I(1), a.I(2)); }},
    {15975,
     [](Target t, Args a) {
       // Word 1 holds float bits. Read as an integer, a duration of 1.0 would arrive as
       // 1065353216.
       const float duration = a.F(1);
       AI_EvalFunc_CFX_GroupSTriggerWithDuration_C(t, a.I(0), duration, a.I(2), a.I(3));
     }},
    {15976, [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupSTrigger_C(t, a.I(0), a.I(1), a.I(2), a.I(3)); }},
    {15979, [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupSStop_C(t, a.I(0), a.I(1), a.I(2), a.I(3)); }},
    {15981,
     [](Target t, Args a) {
       // The extra integer at word 1 moves the duration to word 2 and the last two arguments to
       // words 3 and 4.
       const float duration = a.F(2);
       AI_EvalFunc_CFX_BoneGroupSTriggerWithDuration_C(t, a.I(0), a.I(1), duration, a.I(3), a.I(4));
     }},
    {15983, [](Target t, Args a) { AI_EvalFunc_CFX_GroupSKill_C(t, a.I(0), a.I(1), a.I(2)); }},
    {15984, [](Target t, Args a) { AI_EvalFunc_CFX_BoneGroupSKill_C(t, a.I(0), a.I(1), a.I(2), a.I(3)); }},
    {15985,
     [](Target t, Args a) { AI_EvalFunc_CFX_GroupSTriggerAtGao_C(t, a.I(0), a.O(1), a.I(2), a.I(3)); }},
    {16039, [](Target t, Args a) { AI_EvalFunc_AUDIO_SendSoundBankEvent_C(t, a.I(0)); }},
    {16048, [](Target t, Args a) { AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(t, a.I(0), a.O(1)); }},
    {16500, [](Target t, Args a) { AI_EvalFunc_AUDIO_AnimSendMessage_C(t, a.I(0), a.U(1), a.U(2)); }},
};

// Compares neighbours, starting at 1 because each step looks back one entry. Equal ids fail as
// well, since the search would find the first of them and the other could never be called.
constexpr bool IdsAscend() {
  for (std::size_t i = 1; i < std::size(kEntries); ++i)
    if (kEntries[i - 1].id >= kEntries[i].id) return false;
  return true;
}
// Stops the build on a misplaced entry. Without it, the binary search could miss an id that is in
// the table and the event would silently do nothing.
static_assert(IdsAscend(), "the event-key functions are looked up by id in ascending order");

}  // namespace

// Finds the entry by binary search and runs it on the target. Neither the target nor the values
// are checked here, so both must suit the function named by the id.
void AI_EventKey_CallFunction(int32_t id, OBJ_tdst_GameObject_* t, const uint32_t* values) {
  const Entry* const end = std::end(kEntries);
  const Entry* const e =
      std::lower_bound(std::begin(kEntries), end, id, [](const Entry& x, int32_t k) { return x.id < k; });
  // The search gives the first id not below the one asked for, which may be another function: 8055
  // lands on 8056 and is ignored. An id above 16500 gives the end, which must be tested before the
  // entry is read.
  if (e == end || e->id != id) return;
  e->call(t, Args{values});
}

// The script library as the event tracks call it: the functions a script-function event may name, by id,
// with their arguments taken from the event's nodes.
#include "engine/script/AIfunctions_eventkeys.h"

#include <cstring>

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
  const uint32_t* v;
  int32_t I(uint32_t k) const { return static_cast<int32_t>(v[k]); }
  uint32_t U(uint32_t k) const { return v[k]; }
  float F(uint32_t k) const {
    float f;
    std::memcpy(&f, &v[k], 4);
    return f;
  }
  OBJ_tdst_GameObject_* O(uint32_t k) const {
    return reinterpret_cast<OBJ_tdst_GameObject_*>(static_cast<uintptr_t>(v[k]));
  }
  MATH_tdst_Vector_ V(uint32_t k) const { return {F(k), F(k + 1), F(k + 2)}; }
};

}  // namespace

int32_t AI_i_EventKey_NodeCategory(int32_t kind) {
  return kind >= 0 && static_cast<uint32_t>(kind) < AI_Cul_NbCategs ? AI_gast_Categs[kind] : 0;
}

int32_t AI_i_EventKey_FunctionId(int32_t parameter) {
  return parameter >= 0 && static_cast<uint32_t>(parameter) < AI_Cul_NbFunctions
             ? AI_gast_Functions[parameter]
             : EVE_C_AIFunction_None;
}

uint16_t AI_uw_EventKey_EnumLink(int32_t identifier) {
  return identifier >= 0 && static_cast<uint32_t>(identifier) <= AI_Cul_MaxId ? AI_gaw_EnumLink[identifier]
                                                                              : 0;
}

void AI_EventKey_GetContext(EVE_tdst_ScriptContext_* c) {
  c->p_Function = AI_gpst_CurrentFunction;
  c->p_Instance = AI_gpst_CurrentInstance;
  c->pst_Object = AI_gpst_CurrentGameObject;
}

void AI_EventKey_SetContext(const EVE_tdst_ScriptContext_* c) {
  AI_gpst_CurrentFunction = static_cast<AI_tdst_Function_*>(c->p_Function);
  AI_gpst_CurrentInstance = AI_gpst_CurrentInstanceUltra = static_cast<AI_tdst_Instance_*>(c->p_Instance);
  AI_gpst_CurrentGameObject = AI_gpst_CurrentUltra = c->pst_Object;
}

void AI_EventKey_RestoreInstance(OBJ_tdst_GameObject_* object, const char* record) {
  AI_tdst_Instance_* instance = AI_pst_InstanceOf(object);
  if (instance == nullptr || record == nullptr) return;
  for (uint32_t i = 0; i < 5; ++i) {
    uint32_t node, function;
    std::memcpy(&node, record + 4 + 4 * i, 4);
    std::memcpy(&function, record + 24 + 4 * i, 4);
    instance->apst_JumpNode[i] = reinterpret_cast<AI_tdst_Node_*>(static_cast<uintptr_t>(node));
    instance->apst_TrackFct[i] = reinterpret_cast<AI_tdst_Function_*>(static_cast<uintptr_t>(function));
  }
  uint32_t word;
  std::memcpy(&word, record + 68, 4);
  const char* saved = reinterpret_cast<const char*>(static_cast<uintptr_t>(word));
  const AI_tdst_VarDes_* des = instance->pst_VarDes;
  if (saved != nullptr && des != nullptr && instance->pc_Vars != nullptr) {
    const uint32_t size = des->ul_Rewind;
    if ((size & 0x80000000u) == 0) {
      // Host: never more than the instance's variables hold.
      std::memcpy(instance->pc_Vars, saved, size < des->ul_InitSize ? size : des->ul_InitSize);
    } else if (des->pst_RewindRuns != nullptr) {
      const uint32_t runs = size & 0x7FFFFFFFu;
      for (uint32_t r = 0; r < runs; ++r) {
        const AI_tdst_RewindRun_& run = des->pst_RewindRuns[r];
        if (run.l_Offset < 0 || run.l_Size < 0 ||
            static_cast<uint64_t>(run.l_Offset) + static_cast<uint64_t>(run.l_Size) > des->ul_InitSize)
          continue;
        std::memcpy(instance->pc_Vars + run.l_Offset, saved, static_cast<uint32_t>(run.l_Size));
        saved += run.l_Size;
      }
    }
  }
  if (object->pst_Extended != nullptr)
    object->pst_Extended->uw_ExtraFlags =
        static_cast<uint16_t>(object->pst_Extended->uw_ExtraFlags & ~0x4000u);
}

void AI_EventKey_CallFunction(int32_t id, OBJ_tdst_GameObject_* t, const uint32_t* values) {
  const Args a{values};
  MATH_tdst_Vector_ v1, v2;
  switch (id) {
    case 4201:
      AI_EvalFunc_DbgTraceIntColor_C(a.I(0), a.U(1));
      break;
    case 4202:
      AI_EvalFunc_DbgTraceFloatColor_C(a.F(0), a.U(1));
      break;
    case 4203:
      v1 = a.V(0);
      AI_EvalFunc_DbgTraceVectorColor_C(&v1, a.U(4));
      break;
    case 4204:
      AI_EvalFunc_DbgTraceStringColor_C(nullptr, a.U(1));
      break;
    case 4205:
      AI_EvalFunc_DbgTraceObjectColor_C(a.O(0), a.U(1));
      break;
    case 4206:
      AI_EvalFunc_DbgTraceFlushColor_C(a.U(0));
      break;
    case 4207:
      AI_EvalFunc_DbgTraceUIntColor_C(a.U(0), a.U(1));
      break;
    case 7104:
      AI_EvalFunc_TIMEFactorSet_C(a.F(0));
      break;
    case 8054:
      AI_EvalFunc_MSGSendEx_C(t, a.I(0), a.I(1));
      break;
    case 8056:
      v1 = a.V(3);
      v2 = a.V(7);
      AI_EvalFunc_MSGSendAll_C(t, a.I(0), a.O(1), a.O(2), &v1, &v2, a.F(11), a.F(12), a.I(13), a.I(14));
      break;
    case 8064:
      AI_EvalFunc_MSGSendSoundAndMessage_C(t, a.U(0), a.U(1), a.I(2), a.I(3));
      break;
    case 8067:
      AI_EvalFunc_MSGSendEx2_C(t, a.I(0), a.I(1), a.I(2));
      break;
    case 8100:
      v1 = a.V(0);
      AI_EvalFunc_OBJMove_C(t, &v1);
      break;
    case 8104:
      v1 = a.V(0);
      AI_EvalFunc_OBJRotateLocal_C(t, &v1);
      break;
    case 8105:
      AI_EvalFunc_OBJRotateLocalX_C(t, a.F(0));
      break;
    case 8106:
      AI_EvalFunc_OBJRotateLocalY_C(t, a.F(0));
      break;
    case 8107:
      AI_EvalFunc_OBJRotateLocalZ_C(t, a.F(0));
      break;
    case 8108:
      v1 = a.V(0);
      AI_EvalFunc_OBJRotateGlobal_C(t, &v1);
      break;
    case 8109:
      AI_EvalFunc_OBJRotateGlobalX_C(t, a.F(0));
      break;
    case 8110:
      AI_EvalFunc_OBJRotateGlobalY_C(t, a.F(0));
      break;
    case 8111:
      AI_EvalFunc_OBJRotateGlobalZ_C(t, a.F(0));
      break;
    case 8114:
      AI_EvalFunc_OBJReinit_C(t, a.I(0));
      break;
    case 8115:
      AI_EvalFunc_OBJ_FlagsControlSet_C(t, a.U(0), a.U(1));
      break;
    case 8128:
      AI_EvalFunc_OBJ_ZoomSet_C(t, a.F(0));
      break;
    case 8133:
      AI_EvalFunc_OBJ_CapaSet_C(t, a.U(0), a.U(1));
      break;
    case 8151:
      AI_EvalFunc_OBJ_OrientTo_C(t, a.O(0));
      break;
    case 8152:
      AI_EvalFunc_OBJ_FlagInvisibleSet_C(t, a.I(0));
      break;
    case 8153:
      AI_EvalFunc_OBJ_FlagInactiveSet_C(t, a.I(0));
      break;
    case 8155:
      AI_EvalFunc_OBJ_RejoinAndOrient_C(t, a.O(0));
      break;
    case 8156:
      AI_EvalFunc_OBJ_HierarchySet_C(t, a.O(0));
      break;
    case 8157:
      AI_EvalFunc_OBJ_HierarchyReset_C(t);
      break;
    case 8173:
      AI_EvalFunc_OBJ_FreezeModifier_C(t, a.I(0), a.I(1), a.I(2));
      break;
    case 8174:
      AI_EvalFunc_OBJ_FreezeModifierAnim_C(t, a.I(0), a.I(1), a.I(2), a.I(3));
      break;
    case 8180:
      v1 = a.V(0);
      AI_EvalFunc_OBJMoveLocal_C(t, &v1);
      break;
    case 8189:
      AI_EvalFunc_OBJ_DuplicateMaterial_C(t);
      break;
    case 8210:
      AI_EvalFunc_OBJ_HierarchySetFather_C(t, a.O(0));
      break;
    case 8473:
      AI_EvalFunc_PAG_SetFrequency_C(t, a.F(0), a.F(1));
      break;
    case 8474:
      AI_EvalFunc_OBJ_GroTypeGet_C(t);
      break;
    case 12500:
      AI_EvalFunc_VIEWAssignObject_C(t, a.I(0));
      break;
    case 12505:
      AI_EvalFunc_VIEWFocaleSet_C(a.I(0), a.F(1));
      break;
    case 12518:
      AI_EvalFunc_VIEWFocaleTransitionSet_C(a.I(0), a.F(1), a.F(2));
      break;
    case 12524:
      AI_EvalFunc_VIEWFocaleSetNoKey_C(a.I(0), a.F(1));
      break;
    case 12525:
      AI_EvalFunc_VIEWFocaleSetKey_C(a.I(0), a.F(1));
      break;
    case 13001:
      AI_EvalFunc_ANIFrequencySet_C(t, a.I(0), a.F(1));
      break;
    case 13003:
      AI_EvalFunc_ANICurrentFrameSet_C(t, a.I(0), a.F(1), a.I(2));
      break;
    case 13013:
      AI_EvalFunc_ANIShapeSelect_C(t, a.I(0), a.I(1));
      break;
    case 13026:
      AI_EvalFunc_ANIPause_C(t, a.I(0));
      break;
    case 13201:
      AI_EvalFunc_ACTActionSet_C(t, a.I(0));
      break;
    case 13211:
      AI_EvalFunc_ACTActionFrameSet_C(t, a.I(0), static_cast<float>(a.I(1)));
      break;
    case 13212:
      AI_EvalFunc_ACTActionFrequencySet_C(t, a.I(0), a.F(1));
      break;
    case 13230:
      AI_EvalFunc_ACTActionSetForce_C(t, a.I(0));
      break;
    case 15006:
      AI_EvalFunc_MATEnableMltxtLvl_C(t, a.U(0), a.I(1), a.I(2));
      break;
    case 15013:
      AI_EvalFunc_MATEnableMltxtLvlMT_C(t, a.U(0), a.I(1), a.I(2), a.I(3));
      break;
    case 15300:
      AI_EvalFunc_GRPInvisibleSet_C(t, a.I(0));
      break;
    case 15301:
      AI_EvalFunc_GRPInactiveSet_C(t, a.I(0));
      break;
    case 15516:
      AI_EvalFunc_GFXCreateTransition_C(a.I(0), a.F(1), a.F(2), a.F(3));
      break;
    case 15600:
      AI_EvalFunc_Gsp_AE_MASTER_C(a.U(0), a.I(1), a.U(2), a.F(3));
      break;
    case 15863:
      AI_EvalFunc_RULO_EventSoundMessage_C(t, a.I(0), a.U(1));
      break;
    case 15869:
      AI_EvalFunc_CFX_GroupTrigger_C(t, a.I(0));
      break;
    case 15870:
      AI_EvalFunc_CFX_AlphaTrigger_C(t, a.I(0));
      break;
    case 15871:
      AI_EvalFunc_CFX_ParticleTrigger_C(t, a.I(0));
      break;
    case 15873:
      AI_EvalFunc_CFX_GroupStop_C(t, a.I(0));
      break;
    case 15875:
      AI_EvalFunc_CFX_GroupTriggerWithDuration_C(t, a.I(0), a.F(1));
      break;
    case 15876:
      AI_EvalFunc_CFX_BoneGroupTrigger_C(t, a.I(0), a.I(1));
      break;
    case 15877:
      AI_EvalFunc_CFX_BoneAlphaTrigger_C(t, a.I(0), a.I(1));
      break;
    case 15878:
      AI_EvalFunc_CFX_BoneParticleTrigger_C(t, a.I(0), a.I(1));
      break;
    case 15879:
      AI_EvalFunc_CFX_BoneGroupStop_C(t, a.I(0), a.I(1));
      break;
    case 15881:
      AI_EvalFunc_CFX_BoneGroupTriggerWithDuration_C(t, a.I(0), a.I(1), a.F(2));
      break;
    case 15883:
      AI_EvalFunc_CFX_GroupKill_C(t, a.I(0));
      break;
    case 15884:
      AI_EvalFunc_CFX_BoneGroupKill_C(t, a.I(0), a.I(1));
      break;
    case 15885:
      AI_EvalFunc_CFX_GroupTriggerAtGao_C(t, a.I(0), a.O(1));
      break;
    case 15887:
      AI_EvalFunc_CFX_GroupStopAll_C(t);
      break;
    case 15888:
      AI_EvalFunc_CFX_ObjectFXFreeze_C(t, a.I(0));
      break;
    case 15889:
      AI_EvalFunc_CFX_ObjectFXUnFreeze_C(t, a.I(0));
      break;
    case 15890:
      AI_EvalFunc_MDF_AlphaOccluder_SetGlobalEnable_C(a.I(0));
      break;
    case 15891:
      AI_EvalFunc_MDF_AlphaOccluder_GetGlobalEnable_C();
      break;
    case 15969:
      AI_EvalFunc_CFX_GroupSTrigger_C(t, a.I(0), a.I(1), a.I(2));
      break;
    case 15973:
      AI_EvalFunc_CFX_GroupSStop_C(t, a.I(0), a.I(1), a.I(2));
      break;
    case 15975:
      AI_EvalFunc_CFX_GroupSTriggerWithDuration_C(t, a.I(0), a.F(1), a.I(2), a.I(3));
      break;
    case 15976:
      AI_EvalFunc_CFX_BoneGroupSTrigger_C(t, a.I(0), a.I(1), a.I(2), a.I(3));
      break;
    case 15979:
      AI_EvalFunc_CFX_BoneGroupSStop_C(t, a.I(0), a.I(1), a.I(2), a.I(3));
      break;
    case 15981:
      AI_EvalFunc_CFX_BoneGroupSTriggerWithDuration_C(t, a.I(0), a.I(1), a.F(2), a.I(3), a.I(4));
      break;
    case 15983:
      AI_EvalFunc_CFX_GroupSKill_C(t, a.I(0), a.I(1), a.I(2));
      break;
    case 15984:
      AI_EvalFunc_CFX_BoneGroupSKill_C(t, a.I(0), a.I(1), a.I(2), a.I(3));
      break;
    case 15985:
      AI_EvalFunc_CFX_GroupSTriggerAtGao_C(t, a.I(0), a.O(1), a.I(2), a.I(3));
      break;
    case 16039:
      AI_EvalFunc_AUDIO_SendSoundBankEvent_C(t, a.I(0));
      break;
    case 16048:
      AI_EvalFunc_AUDIO_SendSoundBankEventEx_C(t, a.I(0), a.O(1));
      break;
    case 16500:
      AI_EvalFunc_AUDIO_AnimSendMessage_C(t, a.I(0), a.U(1), a.U(2));
      break;
    default:
      break;
  }
}

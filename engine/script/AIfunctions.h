// The script function library: plain native functions, one per script-visible operation, that the
// compiled scripts call by symbol (AI_EvalFunc_<Name>_C). Their names and parameter lists are the
// contract with the module. This header holds the library's conventions (the ultra target, result codes)
// and the track, message and trigger family.
#pragma once

#include <cstdint>

#include "engine/script/AIstruct.h"

struct OBJ_tdst_GameObject_;

// ---- Ultra target -----------------------------------------------------------------------------------

// The instance (object) a library function applies to: the ultra target when the script set one, else
// the running one. Either call consumes the target: both ultra globals go back to the running pair.
AI_tdst_Instance_* AI_Mpst_GetCurrentInstance();
OBJ_tdst_GameObject_* AI_Mpst_GetCurrentObject();

// ---- Tracks and state -------------------------------------------------------------------------------

int32_t AIIsModel(OBJ_tdst_GameObject_* object, AI_tdst_Model_* model);
int32_t AI_EvalFunc_AIIsModel_C(OBJ_tdst_GameObject_* object, AI_tdst_Model_* model);
int32_t AI_EvalFunc_AIIsTrack_C(int32_t track, AI_tdst_Function_* function);
void AI_EvalFunc_AITrackChange_C(int32_t track, AI_tdst_Function_* function);
void AI_EvalFunc_AITrackStop_C(int32_t track);
void AI_EvalFunc_AITrackCurChange_C(AI_tdst_Function_* function);
int32_t AI_EvalFunc_AITrackCurChangeNow_C(AI_tdst_Function_* function);
void AI_EvalFunc_AITrackCurStop_C();
AI_tdst_Function_* AI_EvalFunc_AITrackGet_C(int32_t track);
void AI_EvalFunc_AIPrioritySet_C(OBJ_tdst_GameObject_* object, int32_t priority);
OBJ_tdst_GameObject_* AI_EvalFunc_AIMainActorGet_C(int32_t index);
OBJ_tdst_GameObject_* AI_EvalFunc_AI_UnbindGetObject_C();
void AI_EvalFunc_SystemEnableStringsWatch_C(int32_t on);
void AI_EvalFunc_AIDisableTracks_C();

// ---- Messages ---------------------------------------------------------------------------------------

void AI_EvalFunc_MSGSend_C(OBJ_tdst_GameObject_* object, AI_tdst_Message_* message);
void AI_EvalFunc_MSGSendEx_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t value);
void AI_EvalFunc_MSGSendEx2_C(OBJ_tdst_GameObject_* object, int32_t id, int32_t value1, int32_t value2);
void AI_EvalFunc_MSGSendAll_C(OBJ_tdst_GameObject_* object, int32_t id, OBJ_tdst_GameObject_* sender,
                              OBJ_tdst_GameObject_* argument, MATH_tdst_Vector_* vector1,
                              MATH_tdst_Vector_* vector2, float float1, float float2, int32_t int1,
                              int32_t int2);
AI_tdst_Message_* AI_EvalFunc_MSGGet_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_MSGClearMessage_C(AI_tdst_Message_* message);
void AI_EvalFunc_MSGOn_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_MSG_Off_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_MSGBroadcast_C(AI_tdst_Message_* message);

// ---- Triggers ---------------------------------------------------------------------------------------

extern AI_tdst_MessageOnly* AI_gpst_CurrentUnresolvedTrigger;
extern AI_tdst_Message_ AI_gst_TriggerMessage;
extern AI_tdst_Message_ AI_gst_TriggerMessageOverride;
extern uint8_t AI_gb_UseTriggerMessageOverride;
extern int32_t AI_gi_TriggerResult;
extern uint8_t AI_gb_ExecutingTrigger;

AI_tdst_Message_* AI_EvalFunc_AI_TriggerGetMsg_C();
int32_t AI_EvalFunc_AI_TriggerGetResult_C();
void AI_EvalFunc_AI_TriggerSetResult_C(int32_t value);
int32_t AI_EvalFunc_AITriggerIsValid_C(SCR_tt_Trigger_* trigger);
int32_t AI_EvalFunc_AITriggerExecute_C(SCR_tt_Trigger_* trigger);

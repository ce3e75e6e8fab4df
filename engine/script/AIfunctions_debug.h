// The script library's debug traces and the functions the module keeps calling that do nothing in this
// executable: editor-only drawing and camera-path export, and the online ranking service.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;

// Traces are formatted only while this is nonzero (1 at start).
extern uint8_t AI_g_TraceDebugOutsideEditor;
// While nonzero a trace does not end its line, so that traces join until the flush.
extern uint8_t AI_g_PoolDebug;
// Host: a second receiver of the traces' text besides the engine log (null: the log only). Tools and tests
// set it to read what the scripts trace.
extern void (*AI_gpfn_TraceOutput)(const char* text);

// Formats the text into a bounded buffer; nothing else is done with it.
void DBG_Error(OBJ_tdst_GameObject_* object, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AI_EvalFunc_DbgTraceInt_C(int32_t value);
void AI_EvalFunc_DbgTraceUInt_C(uint32_t value);
void AI_EvalFunc_DbgTraceIntString_C(int32_t value, const char* text);
void AI_EvalFunc_DbgTraceFloat_C(float value);
void AI_EvalFunc_DbgTraceFloatString_C(float value, const char* text);
void AI_EvalFunc_DbgTraceVector_C(MATH_tdst_Vector_* vector);
void AI_EvalFunc_DbgTraceString_C(const char* text);
void AI_EvalFunc_DbgTraceObject_C(OBJ_tdst_GameObject_* object);
void AI_EvalFunc_DbgTraceObjectString_C(OBJ_tdst_GameObject_* object, const char* text);
void AI_EvalFunc_DbgTraceFlushColor_C(uint32_t colour);
void AI_EvalFunc_DbgTraceIntColor_C(int32_t value, uint32_t colour);
void AI_EvalFunc_DbgTraceUIntColor_C(uint32_t value, uint32_t colour);
void AI_EvalFunc_DbgTraceFloatColor_C(float value, uint32_t colour);
void AI_EvalFunc_DbgTraceVectorColor_C(MATH_tdst_Vector_* vector, uint32_t colour);
void AI_EvalFunc_DbgTraceStringColor_C(const char* text, uint32_t colour);
void AI_EvalFunc_DbgTraceObjectColor_C(OBJ_tdst_GameObject_* object, uint32_t colour);

void AI_EvalFunc_DbgPool_C();
void AI_EvalFunc_DbgFlush_C();
int32_t AI_EvalFunc_DbgEditorRunning_C();
void AI_EvalFunc_DbgWarning_C(OBJ_tdst_GameObject_* object, const char* text, int32_t unused);
void AI_EvalFunc_DbgError_C(OBJ_tdst_GameObject_* object, const char* text);
void AI_EvalFunc_DbgAssert_C(OBJ_tdst_GameObject_* object, int32_t condition, const char* text);
// Each returns its own static buffer, which its next call overwrites.
char* AI_EvalFunc_DbgFormatStrFloat_C(const char* text, float value);
char* AI_EvalFunc_DbgFormatStrInt_C(const char* text, int32_t value);
char* AI_EvalFunc_DbgFormatStrStr_C(const char* text, const char* text2);
char* AI_EvalFunc_DbgFormatStrObj_C(const char* text, OBJ_tdst_GameObject_* object);
void AI_EvalFunc_DbgRenderSplineVector_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* a,
                                         MATH_tdst_Vector_* b, int32_t value);
void AI_EvalFunc_DbgRenderVector_C(OBJ_tdst_GameObject_* object, MATH_tdst_Vector_* a, MATH_tdst_Vector_* b,
                                   int32_t value);
void AI_EvalFunc_DBG_WriteToLogFile_C(const char* text);
void AI_EvalFunc_DBG_SaveLogFile_C(const char* text);

void AI_EvalFunc_CamExportBeginPath_C();
void AI_EvalFunc_CamExportEndPath_C();
void AI_EvalFunc_CamExportStop_C();

int32_t AI_EvalFunc_RNK_RequestConnect_C();
void AI_EvalFunc_RNK_SetCostumeParam_C(int32_t a, int32_t b, int32_t c, int32_t d, float e);
int32_t AI_EvalFunc_RNK_RequestUploadScore_C(int32_t a, int32_t b, int32_t c, const char* text);
int32_t AI_EvalFunc_RNK_RequestCheckProfanity_C(const char* text);
int32_t AI_EvalFunc_RNK_RequestRank_C(int32_t a, int32_t b, int32_t c);
int32_t AI_EvalFunc_RNK_RequestTopScores_C(int32_t a, int32_t b, int32_t c);
void AI_EvalFunc_RNK_CancelRequest_C();
int32_t AI_EvalFunc_RNK_GetRank_C();
int32_t AI_EvalFunc_RNK_GetTopListRank_C(int32_t index);
char* AI_EvalFunc_RNK_GetTopListName_C(int32_t index);
int32_t AI_EvalFunc_RNK_GetTopListEx_C(int32_t index, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                                       float* e);
int32_t AI_EvalFunc_RNK_IsProfanity_C();
int32_t AI_EvalFunc_RNK_GetLastError_C();
int32_t AI_EvalFunc_RNK_IsOnline_C();
int32_t AI_EvalFunc_RNK_IsConnecting_C();
int32_t AI_EvalFunc_RNK_IsReady_C();
int32_t AI_EvalFunc_RNK_HasError_C();
void AI_EvalFunc_RNK_AcknowledgeError_C();
void AI_EvalFunc_RNK_Update_C();
int32_t AI_EvalFunc_RNK_GetNextRequestWaitingTime_C();
int32_t AI_EvalFunc_RNK_GetWeek_C();

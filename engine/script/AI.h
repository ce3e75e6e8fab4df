// The script runtime as the engine drives it: module start and stop, the per-frame runs of the universe's
// instance and of each world's scripts, the numbered callbacks, instance life cycle, the current-execution
// globals through which a running script function finds its context, and the identifier tables.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/script/AIstruct.h"

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// ---- Result codes and callback numbers -------------------------------------------------------------

constexpr int32_t AI_Ci_ResStopInstance = 7;  // the instance stops for the frame at once
constexpr int32_t AI_Ci_ResStopReset = 1;     // the resume position is reset, the instance stops
constexpr int32_t AI_Ci_ResStopWorld = 3;     // ... and the world's script walk stops
constexpr int32_t AI_Ci_ResRerunTrack = 6;    // the same track runs again at once
constexpr int32_t AI_Ci_ResContinue = 1000;   // library functions: go on with the next track
constexpr int32_t AI_Ci_NoTrackChange = 5;

enum AI_tden_Callback_ : int32_t {
  AI_C_Callback_BeforeDraw = 0,
  AI_C_Callback_AfterDraw = 1,
  AI_C_Callback_AfterCol = 2,
  AI_C_Callback_AfterBlend = 3,
  AI_C_Callback_Init = 4,
  AI_C_Callback_Reinit = 5,
  AI_C_Callback_Destroy = 6,
  AI_C_Callback_ClearTrackMsg = 7,
  AI_C_Callback_Deactivate = 8,
  AI_C_Callback_Message = 9,
  AI_C_Callback_Track2Change = 11,
  AI_C_Callback_Unbind = 12,
  AI_C_Callback_AfterDyna = 13,
  AI_C_Callback_SoundMarker = 14,
};

// ---- Current execution ------------------------------------------------------------------------------

extern AI_tdst_Instance_* AI_gpst_CurrentInstance;
extern AI_tdst_Instance_* AI_gpst_CurrentInstanceUltra;
extern OBJ_tdst_GameObject_* AI_gpst_CurrentGameObject;
extern OBJ_tdst_GameObject_* AI_gpst_CurrentUltra;
extern AI_tdst_Function_* AI_gpst_CurrentFunction;
extern AI_tdst_Node_** AI_gppst_CurrentJumpNode;
extern uint32_t AI_gul_CurrentTrack;
extern int32_t AI_gi_TrackChangeNowRes;
extern int32_t AI_gi_RunFctLevel;
extern int32_t AI_gi_CallBackLevel;
extern int32_t AI_gi_CurrentCBRunFctLevel;
extern uint8_t AI_guc_StaticFrameCounter;
extern OBJ_tdst_GameObject_* AI_gpst_MainActors[2];

// ---- Types and identifiers --------------------------------------------------------------------------

struct AI_tdst_Type_ {
  uint16_t uw_Id;
  uint16_t uw_Size;
};
constexpr uint32_t AI_Cul_NbTypes = 28;
constexpr uint32_t AI_Cul_NbCategs = 21;
constexpr uint32_t AI_Cul_NbKeywords = 85;
constexpr uint32_t AI_Cul_NbFunctions = 1790;
constexpr uint32_t AI_Cul_NbFields = 25;
constexpr uint32_t AI_Cul_MaxId = 31000;
extern const AI_tdst_Type_ AI_gast_Types[AI_Cul_NbTypes];
extern const uint16_t AI_gast_Categs[AI_Cul_NbCategs];
extern const uint16_t AI_gast_Keywords[AI_Cul_NbKeywords];
extern uint16_t AI_gast_Functions[AI_Cul_NbFunctions];
extern const uint16_t AI_gast_Fields[AI_Cul_NbFields];
extern uint16_t AI_gaw_EnumLink[AI_Cul_MaxId + 1];

// Fills the identifier link from the five tables.
void AI_ResolveEnums();
// The runtime index of an identifier; an identifier out of the table's range takes index 0, the rule for
// unknown identifiers.
uint16_t AI_uw_EnumIndex(int32_t identifier);
// The size of a type by runtime index (0 for an index past the table) or by identifier.
uint32_t AI_ul_TypeSizeOfIndex(uint32_t index);
uint32_t AI_ul_TypeSizeOfId(int32_t identifier);
// The identifier of a type's runtime index (0 past the table).
uint16_t AI_uw_TypeIdOfIndex(uint32_t index);
// True for the special categories 25 to 30, whose node type is a parameter.
bool AI_SpecialWParam(int32_t category);

// Copies one variable between two buffers of `size` bytes: its dimension words, then its elements. A
// variable that does not lie wholly inside the buffers is not copied.
void AI_CopyVar(const AI_tdst_VarInfo_& var, char* destination, const char* source, uint32_t size);
// Bytes a variable occupies (0 when its type is unknown).
uint32_t AI_ul_VarSize(const AI_tdst_VarInfo_& var, bool resolvedType);

// ---- Running ----------------------------------------------------------------------------------------

// Runs a function's native code with the resume slot; 0 when it has none.
int32_t AI_pst_RunFunction(AI_tdst_Function_* function, AI_tdst_Node_** jumpNodeSlot, int32_t, int32_t,
                           int32_t);
// Runs one instance's five tracks; 0 tells the caller to stop walking the world's objects, 1 to go on.
int32_t AI_RunInstance(AI_tdst_Instance_* instance);
// The world's script pass.
void AI_MainCall(WOR_tdst_World_* world);
// Runs callback `number` of the object's model and registered entries; 1 when it ran, 0 when refused.
int32_t AI_ExecCallback(OBJ_tdst_GameObject_* object, int32_t number, int32_t nested);
// Runs callback `number` on the objects of the world's table for it; true when one ran.
bool AI_ExecCallbackAll(WOR_tdst_World_* world, int32_t number);

// ---- Instance life cycle ----------------------------------------------------------------------------

void AI_ReinitInstance(AI_tdst_Instance_* instance, int32_t force);
void AI_ReinitUniverse();
void AI_DuplicateInstance(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* target, int32_t);
void AI_FreeInstance(AI_tdst_Instance_* instance, int32_t yield);
void AI_FreeModel(AI_tdst_Model_* model, int32_t yield);
void AI_FreeVarDes(AI_tdst_VarDes_* varDes);
// Frees a function whose last use went (nodes, strings, record).
void AI_FreeFunction(AI_tdst_Function_* function);

void AI_Reset();
void AI_InitModule();
void AI_CloseModule();
void AI_UpdateDynAIStackAfterword();

// Frees the Flash strings the scripts allocated during the previous frame.
void AI_FreeGPPFlashStrings();
// Removes the script timers that have run out.
void GarbageCollectAITimers(float dt);

// ---- What the engine object tables read -------------------------------------------------------------

// The callback table of a script model: callback n exists when n < ul_Nb and its entry is not null.
struct AI_tdst_ModelCallbacks_ {
  uint32_t ul_Nb;
  void* const* dpfn_Callbacks;
};

// The callback table of an instance's model, or null. The script system sets the query; without one no
// model has callbacks.
using AI_tdpfn_GetModelCallbacks = const AI_tdst_ModelCallbacks_* (*)(const AI_tdst_Instance_* instance);
extern AI_tdpfn_GetModelCallbacks AI_gpfn_GetModelCallbacks;

inline bool AI_b_ModelHasCallback(const AI_tdst_ModelCallbacks_* table, uint32_t n) {
  return table != nullptr && table->dpfn_Callbacks != nullptr && n < table->ul_Nb &&
         table->dpfn_Callbacks[n] != nullptr;
}

// Set by a script exception; cleared by the first-frame callbacks before they start.
extern int32_t g_bCaughtExceptionInAI;

// The library's registries of strings allocated for the scripts; each owns its strings.
extern std::vector<char*>* g_WatchStrings;
extern std::vector<char*>* g_AllStrings;
extern int32_t g_bWatchStrings;

// The event keys other than interpolation keys, as the track walk fires them: script-function events
// (a compiled node list naming one function of the script library and its arguments), recorder keys
// (a restored script state, a view's field of view), morph keys (targets and weights of an object's
// morphing modifier) and magic-box keys (a camera focal or a light's colour and range interpolated
// between successive keys). Their records live in the track's data block (EVEload.cpp reads them).
#pragma once

#include <cstdint>

#include "engine/anim/EVEstruct.h"

struct OBJ_tdst_GameObject_;

// ---- Records -----------------------------------------------------------------------------------------
// One compiled script node as a script-function record holds it (8 bytes): the script system's node.
struct EVE_tdst_AINode_ {
  uint32_t ul_Value;
  int16_t w_Param;
  int8_t c_Flags;
  int8_t c_Kind;  // 31 ends the list
};
static_assert(sizeof(EVE_tdst_AINode_) == 8, "a script node is 8 bytes");
constexpr int32_t EVE_C_AINodeKind_End = 31;
// The script system's "no function" id.
constexpr int32_t EVE_C_AIFunction_None = 6000;
// Arguments a script-function event hands on: nodes from the argument start (the longest list reads 15).
constexpr uint32_t EVE_C_AIFunction_MaxArgs = 16;

// Recorder-key kinds.
constexpr uint16_t EVE_C_VCRKey_AIKey = 2;
constexpr uint16_t EVE_C_VCRKey_FOVKey = 17;
constexpr uint32_t EVE_C_FOVKey_NoView = 0xDEADBABEu;

// Magic-box key kinds.
constexpr uint32_t EVE_C_MagicKey_Focal = 1;
constexpr uint32_t EVE_C_MagicKey_Light = 2;

// What a morph key writes of a morphing modifier: its target count and its channels, each a target list
// (null: none; else room for at least 4 targets) of a target count, a factor and a value.
struct EVE_tdst_MorphChannel_ {
  uint32_t ul_NbTargets;
  uint32_t* pul_Targets;
  float f_Factor;
  float f_Value;
};
struct EVE_tdst_Morphing_ {
  uint32_t ul_NbTargets;
  uint32_t ul_NbChannels;
  EVE_tdst_MorphChannel_* pst_Channels;
};

// The script system's current function, instance and object, saved and restored around a call.
struct EVE_tdst_ScriptContext_ {
  void* p_Function;
  void* p_Instance;
  OBJ_tdst_GameObject_* pst_Object;
};

// ---- What the keys need of the later modules ---------------------------------------------------------
// The game fills this table at start-up; until then, and for a null slot, the key does nothing (a
// script-function event calls nothing, its nodes stay unresolved).
struct EVE_tdst_KeyHooks_ {
  // The script system's category of a node kind, and the function id of a function node's parameter.
  int32_t (*pfni_NodeCategory)(int32_t kind);
  int32_t (*pfni_FunctionId)(int32_t parameter);
  // Reads and sets the current function, instance and object (the companions take instance and object).
  void (*pfn_GetScriptContext)(EVE_tdst_ScriptContext_* context);
  void (*pfn_SetScriptContext)(const EVE_tdst_ScriptContext_* context);
  // Calls library function `id` on the target with the node values from the argument start.
  void (*pfn_CallFunction)(int32_t id, OBJ_tdst_GameObject_* target, const uint32_t* values);
  // Resolution of a record's nodes: an object reference, and the script system's link table.
  uint32_t (*pfnul_ResolveOneRef)(int32_t type, uint32_t value, int32_t flag);
  uint16_t (*pfnuw_EnumLink)(int32_t identifier);
  // Restores the object's script instance from an AI key record (tracks, nodes, saved variables).
  void (*pfn_RestoreInstance)(OBJ_tdst_GameObject_* object, const char* record);
  // Gives view `view` of the object's world the focal and makes the display's camera take it.
  void (*pfn_SetViewFocal)(OBJ_tdst_GameObject_* object, uint32_t view, float focal);
  // The first view of the current world takes the focal.
  void (*pfn_SetWorldFocal)(float focal);
  void (*pfn_LightSetColor)(OBJ_tdst_GameObject_* light, uint32_t colour);
  void (*pfn_LightSetNearFar)(OBJ_tdst_GameObject_* light, float nearDistance, float farDistance);
  // The object's morphing modifier, or null.
  EVE_tdst_Morphing_* (*pfnp_GetMorphing)(OBJ_tdst_GameObject_* object);
};
// Null clears the table; it is read at each call, so it must outlive its use.
void EVE_SetKeyHooks(const EVE_tdst_KeyHooks_* hooks);
const EVE_tdst_KeyHooks_* EVE_GetKeyHooks();

// ---- Script-function events --------------------------------------------------------------------------
// Resolves the record's nodes once: object references, then parameters (but those of the special kinds
// 25 to 30) and kinds through the link table.
void EVE_Event_AIFunction_Resolve(EVE_tdst_Event_* event, int32_t flag);
// Walks the nodes to the function and its arguments and calls it on its target. Fixed: the walk stopped
// only at an end node; it is bounded by the record's node count.
void EVE_Event_AIFunction_Play(EVE_tdst_Event_* event);

// ---- Recorder keys -----------------------------------------------------------------------------------
uint16_t EVE_uw_Event_VCRKey_GetType(const EVE_tdst_Event_* event);
void EVE_Event_VCRKey_Play(EVE_tdst_Event_* event, EVE_tdst_Params_* params);
void EVE_Event_AIKey_Play(EVE_tdst_Event_* event);
void EVE_Event_FOVKey_Play(EVE_tdst_Event_* event);

// ---- Morph and magic-box keys ------------------------------------------------------------------------
// The record after its size word (null without one); the morph key's flags; its time-warp table.
char* EVE_Event_MorphKey_GetParam(const EVE_tdst_Event_* event);
uint16_t EVE_Event_MorphKey_us_GetFlags(const EVE_tdst_Event_* event);
float* EVE_Event_MorphKey_pf_GetTimeKey(const EVE_tdst_Event_* event);
char* EVE_Event_MagicKey_GetParam(const EVE_tdst_Event_* event);
// Fixed: an index equal to the target count passed the bounds check and read one past the targets; the
// indices must lie below the count. A duration of 0 sixtieths divides by 1 instead of 0.
void EVE_Event_MorphKey_Play(EVE_tdst_Event_* event);
// The share of a key's duration (its low 15 bits, in sixtieths) that the time spent covers, at most 1.
float EVE_f_KeyProgress(const EVE_tdst_Event_* event, float spent);
void EVE_Event_MagicKey_Play(EVE_tdst_Event_* event);

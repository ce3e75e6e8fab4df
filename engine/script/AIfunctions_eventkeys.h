// What the script-function and recorder event keys of the event tracks need of the script system: the
// node categories and function ids, the current-execution context, the call of a library function by id
// with the node values of the event's arguments, and the restore of an instance from a recorder record.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
struct EVE_tdst_ScriptContext_;

int32_t AI_i_EventKey_NodeCategory(int32_t kind);
// The function id of a function node's parameter; the "no function" id past the table.
int32_t AI_i_EventKey_FunctionId(int32_t parameter);
void AI_EventKey_GetContext(EVE_tdst_ScriptContext_* context);
void AI_EventKey_SetContext(const EVE_tdst_ScriptContext_* context);
// Calls the library function of an id on the target: argument k is values[k] read as an integer, a
// float or an object, a vector the three values from its place. An id outside the table does nothing.
void AI_EventKey_CallFunction(int32_t id, OBJ_tdst_GameObject_* target, const uint32_t* values);
// Restores the object's script instance from a recorder record: the five track functions and resume
// nodes, the variables from the saved buffer through the model's rewind description; scripts back on.
void AI_EventKey_RestoreInstance(OBJ_tdst_GameObject_* object, const char* record);
uint16_t AI_uw_EventKey_EnumLink(int32_t identifier);

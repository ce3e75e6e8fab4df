// Records of the script runtime, shared by layout with the compiled-script module and the script function
// library: nodes, functions, models, variable descriptions, instances, registered callbacks, messages and
// message boxes. The module reads and writes instance fields directly, so field order is part of the
// contract. Records held in memory use native pointers; the records stored inside variable buffers (a
// message, a trigger) have layouts fixed by the data and keep their addresses in 32-bit words.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "platform/host/addr32.h"

struct OBJ_tdst_GameObject_;

// One node of a script function's node array (8 bytes in the files). After resolution the type (except
// for the special categories 25 to 30) and the category hold runtime indices.
struct AI_tdst_Node_ {
  int32_t l_Param;
  int16_t w_Type;
  int8_t c_Flags;     // 0x4 on the first node: the array is resolved
  int8_t c_Category;  // 31 ends the array (the end node belongs to it)
};

constexpr int8_t AI_Cc_NodeResolved = 0x4;
constexpr int32_t AI_Ci_CategoryEnd = 31;

struct AI_tdst_Local_ {
  uint32_t i_Type;
  uint32_t i_Offset;
  char asz_Name[50];
};

struct AI_tdst_LocalStackFrame_ {
  uint32_t ul_Word0;
  uint32_t ul_Word1;
  uint32_t ul_Word2;
  uint32_t ul_Word3;
};

using AI_tdpfn_Native = int32_t (*)();

struct AI_tdst_Function_ {
  AI_tdst_Node_* pst_Nodes;
  int32_t l_Header;
  char* pc_Strings;
  uint16_t uw_NbUses;
  AI_tdpfn_Native pfn_Native;
  int32_t l_NativeMark;  // -1 when the loader set pfn_Native
  // Host: the node count and the string block's size, so that walks over the array stop at its end even
  // without an end node and string offsets are checked against the block.
  uint32_t ul_NbNodes;
  uint32_t ul_StringSize;
};

struct AI_tdst_VarInfo_ {
  uint32_t ul_Offset;
  uint32_t ul_Dims;  // bits 30-31: dimension words first; bits 0-29: element count
  int16_t w_Type;
  int16_t w_Flags;
};

constexpr int16_t AI_Cw_VarSaved = 0x10;
constexpr int16_t AI_Cw_VarReinit = 0x20;
constexpr int16_t AI_Cw_VarCommon = 0x400;

struct AI_tdst_EditorVarInfo_ {
  uint32_t ul_NameCrc;
  int32_t l_Reserved;
};

struct AI_tdst_RewindRun_ {
  int32_t l_Offset;
  int32_t l_Size;
};

struct AI_tdst_VarDes_ {
  char* pc_Init;
  uint32_t ul_InitSize;
  AI_tdst_VarInfo_* pst_VarInfos;
  uint32_t ul_NbVars;
  uint32_t ul_Rewind;
  AI_tdst_RewindRun_* pst_RewindRuns;
  AI_tdst_EditorVarInfo_* pst_EditorInfos;
  AI_tdst_Function_* apst_TrackFct[5];
  uint32_t ul_NbCallbacks;
  AI_tdst_Function_** ppst_Callbacks;
};

struct AI_tdst_Model_ {
  uint32_t ul_Header;
  AI_tdst_VarDes_* pst_VarDes;
  AI_tdst_Function_** ppst_Functions;
  uint32_t ul_NbFunctions;
  uint16_t uw_NbUses;
  uint8_t c_Resolved;
  uint8_t c_Disabled;
  void* p_VFuncDisp;
};

// The resume position that makes a track function start from its beginning.
inline AI_tdst_Node_* const AI_Cpst_StartNode = reinterpret_cast<AI_tdst_Node_*>(~uintptr_t{0});

struct AI_tdst_CallbackEntry_ {
  AI_tdst_Function_* pst_Function;
  int32_t l_Number;
  OBJ_tdst_GameObject_* pst_GameObject;
};

struct AI_tdst_Instance_ {
  AI_tdst_Model_* pst_Model;
  AI_tdst_Node_* apst_JumpNode[5];
  AI_tdst_Function_* apst_TrackFct[5];
  float af_TrackWait[5];
  uint8_t c_TrackMsg;
  char* pc_VarsInit;
  char* pc_Vars;
  int32_t l_NbCallbacks;
  AI_tdst_CallbackEntry_* pst_Callbacks;
  AI_tdst_VarDes_* pst_VarDes;
};

// A message: thirteen 32-bit words (52 bytes), the layout of the message type in variable buffers.
struct AI_tdst_MessageOnly {
  host::Addr32<OBJ_tdst_GameObject_> pst_Sender;
  host::Addr32<OBJ_tdst_GameObject_> pst_Object;
  MATH_tdst_Vector_ st_Vector1;
  MATH_tdst_Vector_ st_Vector2;
  float f_Float1;
  float f_Float2;
  int32_t i_Int1;
  int32_t i_Int2;
  int32_t i_Id;
};
static_assert(sizeof(AI_tdst_MessageOnly) == 52, "a message is thirteen words");

struct AI_tdst_Message_ : AI_tdst_MessageOnly {
  AI_tdst_Message_() : AI_tdst_MessageOnly{} {}
};
static_assert(sizeof(AI_tdst_Message_) == 52, "a message is thirteen words");

constexpr uint32_t AI_Cul_MessageBoxSlots = 5;

// The message box of a game object with identity flag 0x8000.
struct AI_tdst_MessageBox_ {
  AI_tdst_Message_ ast_Messages[AI_Cul_MessageBoxSlots];
  uint32_t ul_NbMessages;
};

// A trigger (variable type 53): 124 bytes of a variable buffer. Word 0 the function's data key, word 1 the
// resolved function (32-bit: 0 or 0xFFFFFFFF when unresolved), byte 8 nonzero when set, the message at 72.
constexpr uint32_t AI_Cul_TriggerSize = 124;
constexpr uint32_t AI_Cul_TriggerFunction = 4;
constexpr uint32_t AI_Cul_TriggerSet = 8;
constexpr uint32_t AI_Cul_TriggerMessage = 72;
struct SCR_tt_Trigger_ {
  uint8_t auc_Bytes[AI_Cul_TriggerSize];
};

// Size of a variable: dimension words, then its elements.
inline uint32_t AI_ul_VarDims(const AI_tdst_VarInfo_& v) { return v.ul_Dims >> 30; }
inline uint32_t AI_ul_VarCount(const AI_tdst_VarInfo_& v) { return v.ul_Dims & 0x3FFFFFFFu; }

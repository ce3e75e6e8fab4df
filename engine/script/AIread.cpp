// The loader's typed readers of the script runtime's records.
#include "engine/script/AIread.h"

void _LOA_ReadAINode(char** cursor, const char* end, AI_tdst_Node_* node, uint32_t flags) {
  // The size must match the reads below, 4 + 2 + 1 + 1 = 8 bytes; when _LOA_SkipStruct returns
  // true, no field is read here.
  if (_LOA_SkipStruct(cursor, end, node, 8, flags)) return;
  node->l_Param = _LOA_ReadLong(cursor, end, flags);
  node->w_Type = _LOA_ReadShort(cursor, end, flags);
  node->c_Flags = _LOA_ReadChar(cursor, end, flags);
  node->c_Category = _LOA_ReadChar(cursor, end, flags);
}

void _LOA_ReadAILocalStackFrame(char** cursor, const char* end, AI_tdst_LocalStackFrame_* frame,
                                uint32_t flags) {
  if (_LOA_SkipStruct(cursor, end, frame, 16, flags)) return;
  frame->ul_Word0 = _LOA_ReadULong(cursor, end, flags);
  frame->ul_Word1 = _LOA_ReadULong(cursor, end, flags);
  frame->ul_Word2 = _LOA_ReadULong(cursor, end, flags);
  frame->ul_Word3 = _LOA_ReadULong(cursor, end, flags);
}

void _LOA_ReadAILocal(char** cursor, const char* end, AI_tdst_Local_* local, uint32_t flags) {
  // 60 includes the closing 16-bit word: 4 + 4 + 50 + 2.
  if (_LOA_SkipStruct(cursor, end, local, 60, flags)) return;
  local->i_Type = _LOA_ReadULong(cursor, end, flags);
  local->i_Offset = _LOA_ReadULong(cursor, end, flags);
  _LOA_ReadString(cursor, end, local->asz_Name, 50, flags);
  // Called only for its effect on the cursor: the value is dropped, and the fixed flag is passed
  // in place of the caller's flags.
  _LOA_ReadUShort(cursor, end, LOA_eBinFlags_NotInBin);
}

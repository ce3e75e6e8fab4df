// The loader's typed readers of the script runtime's records, on the loader's cursor and buffer end
// (engine/base/LOAread.h): a node, a local stack frame and a local, field by field.
#pragma once

#include <cstdint>

#include "engine/base/LOAread.h"
#include "engine/script/AIstruct.h"

void _LOA_ReadAINode(char** cursor, const char* end, AI_tdst_Node_* node,
                     uint32_t flags = LOA_eBinFlags_Normal);
void _LOA_ReadAILocalStackFrame(char** cursor, const char* end, AI_tdst_LocalStackFrame_* frame,
                                uint32_t flags = LOA_eBinFlags_Normal);
// Two words, a 50-byte text and a 16-bit word that is absent from binary data (60 bytes, 58 in binary data).
void _LOA_ReadAILocal(char** cursor, const char* end, AI_tdst_Local_* local,
                      uint32_t flags = LOA_eBinFlags_Normal);

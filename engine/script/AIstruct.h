// Records of the script runtime that the engine's loader fills from data files. Least form: the fields the
// typed readers read, in their order.
#pragma once

#include <cstdint>

struct AI_tdst_Node_ {
  uint32_t l_Param;
  int16_t w_Param;
  uint8_t c_Type;
  uint8_t c_Flags;
};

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

// The fight-matrix database: the process-wide table of fight matrices a bank may name by file key, loaded
// from its file and kept while banks refer to it (one reference per bank alive).
#pragma once

#include <cstdint>

struct AG_FightMatrix {
  char ac_Name[8];
  uint32_t ul_Word0;
  uint32_t ul_Word1;
  float f_Value;
  uint32_t ul_Word2;
  uint32_t ul_Word3;
  uint32_t ul_Word4;
  uint32_t ul_Word5;
  uint32_t ul_Word6;
  uint8_t uc_Byte0;
  uint8_t uc_Byte1;
};

class AG_FightMatrixDB {
 public:
  // The singleton, created on first use; null without memory.
  static AG_FightMatrixDB* Get();
  static AG_FightMatrixDB* sp_FightMatrixDB;

  // Reads a fight-matrix file; nothing while loaded. False for a damaged file (the database then stays
  // unloaded). Host: the matrix count is bounded by the bytes the file holds.
  bool LoadBin(const void* data, uint32_t size);
  void Unload();
  void AddRef() { ++ul_RefCount; }
  // One reference less; at 0 the archive forgets the database and it is deleted.
  void DecRefCount();

  uint32_t ul_Version = 0;
  AG_FightMatrix* pst_Matrices = nullptr;
  uint32_t ul_Count = 0;
  uint32_t ul_DefaultWord = 0xFFFFFFFFu;  // a pose's default byte
  uint32_t ul_Word = 0xFFFFFFFFu;
  uint32_t aul_Extra[3] = {};
  uint32_t ul_RefCount = 0;
  bool b_Loaded = false;
};

// The load callback of a fight-matrix key: the database (loaded from the file, a loaded one unloaded
// first), 0 for an empty, missing or damaged file.
uintptr_t AG_ul_FightMatrixCallback(uint32_t key);

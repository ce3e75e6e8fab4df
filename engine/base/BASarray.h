// BAS_tdst_barray_: the engine's map from 32-bit keys to values, an array of pairs sorted by key (unsigned
// order) for binary search. The archive's key tables fill it in bulk: with BAS_bsortmode 0 insertion only
// appends and the caller sorts once at the end with BAS_bsort.
#pragma once

#include <cstdint>

// The value is pointer-sized: the archive keeps addresses in it.
struct BAS_tdst_Key_ {
  uint32_t key;
  uintptr_t value;
};

struct BAS_tdst_barray_ {
  BAS_tdst_Key_* entries;
  int32_t count;
  int32_t capacity;
  int32_t grow;
};

// What a search returns for a missing key, and an insertion or removal for a failure.
constexpr uintptr_t BAS_Cul_NotFound = 0xFFFFFFFFu;

// 1: insertion keeps the array sorted and keys unique. 0: insertion appends (bulk mode).
extern int32_t BAS_bsortmode;

void BAS_binit(BAS_tdst_barray_* array, int32_t size);
void BAS_bfree(BAS_tdst_barray_* array);
// The value of key, or BAS_Cul_NotFound. position, when given, receives the pair just before the key's
// place (the found pair, or where the key would go, is one after it), or null when that place is the first.
uintptr_t BAS_bsearch(uint32_t key, const BAS_tdst_barray_* array, BAS_tdst_Key_** position);
uintptr_t BAS_bsearch(uint32_t key, const BAS_tdst_barray_* array);
// Returns the index of the pair that was stored or replaced, or BAS_Cul_NotFound when the array could not
// grow (the array is then unchanged).
uintptr_t BAS_binsert(uint32_t key, uintptr_t value, BAS_tdst_barray_* array);
// *value = the removed value (0 when none). Returns the index the pair had, or BAS_Cul_NotFound for a
// missing key (an empty array included).
uintptr_t BAS_bdeletegetval(uint32_t key, BAS_tdst_barray_* array, uintptr_t* value);
// Sorts the pairs in use by key; the order of equal keys is not defined.
void BAS_bsort(BAS_tdst_barray_* array);
int BAS_barray_callback(const void* a, const void* b);

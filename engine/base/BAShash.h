// BAS_tdst_hmap_: a map from pointer-sized keys to pointer-sized values with constant-time insertion,
// search and removal on average (open addressing, linear probing, at most half full). It keeps no order;
// BAS_tdst_barray_ is the map for callers that walk the keys sorted.
#pragma once

#include <cstdint>

struct BAS_tdst_HashSlot_ {
  uintptr_t key;
  uintptr_t value;
  uintptr_t used;
};

struct BAS_tdst_hmap_ {
  BAS_tdst_HashSlot_* slots;
  uint32_t capacity;  // a power of two, or 0 before the first insertion
  uint32_t count;
};

void BAS_hinit(BAS_tdst_hmap_* map);
// Room for count pairs without growing; false when the memory could not be had (the map is unchanged).
bool BAS_hreserve(BAS_tdst_hmap_* map, uint32_t count);
// Empties the map and keeps its memory.
void BAS_hclear(BAS_tdst_hmap_* map);
void BAS_hfree(BAS_tdst_hmap_* map);
namespace BAS_detail {
inline uint32_t Home(uintptr_t key, uint32_t capacity) {
  const uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 32) & (capacity - 1);
}
// The slot holding key, or the empty slot where it would go (the map has slots).
inline uint32_t Find(const BAS_tdst_hmap_* map, uintptr_t key) {
  const uint32_t mask = map->capacity - 1;
  uint32_t i = Home(key, map->capacity);
  while (map->slots[i].used && map->slots[i].key != key) i = (i + 1) & mask;
  return i;
}
}  // namespace BAS_detail

// Asks for the memory of the key's home slot ahead of a search or insertion: a large map's slots are
// far apart in memory, and a loader that knows its next keys hides the wait for them.
inline void BAS_hprefetch(const BAS_tdst_hmap_* map, uintptr_t key) {
  if (map->capacity != 0) __builtin_prefetch(&map->slots[BAS_detail::Home(key, map->capacity)]);
}
// True and *value set when the key is there.
inline bool BAS_hsearch(const BAS_tdst_hmap_* map, uintptr_t key, uintptr_t* value) {
  if (map->count == 0) return false;
  const BAS_tdst_HashSlot_& slot = map->slots[BAS_detail::Find(map, key)];
  if (!slot.used) return false;
  *value = slot.value;
  return true;
}
// BAS_hinsert stores the pair, replacing the key's value; false when the map could not grow (it is then
// unchanged). BAS_hexchange does the same, telling whether the key was added or its value replaced (the
// old value then in `previous`, which may be null).
enum BAS_eInsert_ { BAS_eInsert_Failed, BAS_eInsert_Added, BAS_eInsert_Replaced };
inline BAS_eInsert_ BAS_hexchange(BAS_tdst_hmap_* map, uintptr_t key, uintptr_t value, uintptr_t* previous) {
  uint32_t i = 0;
  if (map->capacity != 0) {
    i = BAS_detail::Find(map, key);
    BAS_tdst_HashSlot_& slot = map->slots[i];
    if (slot.used) {
      if (previous != nullptr) *previous = slot.value;
      slot.value = value;
      return BAS_eInsert_Replaced;
    }
  }
  if (2 * (static_cast<uint64_t>(map->count) + 1) > map->capacity) [[unlikely]] {
    if (!BAS_hreserve(map, map->count + 1)) return BAS_eInsert_Failed;
    i = BAS_detail::Find(map, key);
  }
  map->slots[i] = {key, value, 1};
  map->count += 1;
  return BAS_eInsert_Added;
}
inline bool BAS_hinsert(BAS_tdst_hmap_* map, uintptr_t key, uintptr_t value) {
  return BAS_hexchange(map, key, value, nullptr) != BAS_eInsert_Failed;
}
// Removes the key; true and *value set to its value when it was there.
bool BAS_hdelete(BAS_tdst_hmap_* map, uintptr_t key, uintptr_t* value);

// Hashed key/value maps.
#include "engine/base/BAShash.h"

#include <cstring>

#include "framework/MEMdyn.h"

namespace {

using BAS_detail::Find;
using BAS_detail::Home;

bool Rehash(BAS_tdst_hmap_* map, uint32_t capacity) {
  const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(BAS_tdst_HashSlot_);
  if (bytes > UINT32_MAX) return false;
  auto* slots = static_cast<BAS_tdst_HashSlot_*>(_MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr));
  if (slots == nullptr) return false;
  std::memset(slots, 0, static_cast<size_t>(bytes));
  BAS_tdst_hmap_ grown{slots, capacity, map->count};
  for (uint32_t i = 0; i < map->capacity; ++i)
    if (map->slots[i].used) grown.slots[Find(&grown, map->slots[i].key)] = map->slots[i];
  if (map->slots != nullptr) _MEM_Free(map->slots);
  *map = grown;
  return true;
}

}  // namespace

void BAS_hinit(BAS_tdst_hmap_* map) { *map = {nullptr, 0, 0}; }

bool BAS_hreserve(BAS_tdst_hmap_* map, uint32_t count) {
  if (count > 0x40000000u) return false;
  uint32_t capacity = 16;
  while (capacity < 2 * count) capacity *= 2;
  return capacity <= map->capacity || Rehash(map, capacity);
}

void BAS_hclear(BAS_tdst_hmap_* map) {
  // An empty map has no slot in use: removals shift pairs back instead of leaving marks.
  if (map->count == 0) return;
  if (map->slots != nullptr) std::memset(map->slots, 0, map->capacity * sizeof(BAS_tdst_HashSlot_));
  map->count = 0;
}

void BAS_hfree(BAS_tdst_hmap_* map) {
  if (map->slots != nullptr) _MEM_Free(map->slots);
  BAS_hinit(map);
}

bool BAS_hdelete(BAS_tdst_hmap_* map, uintptr_t key, uintptr_t* value) {
  if (map->count == 0) return false;
  const uint32_t mask = map->capacity - 1;
  uint32_t hole = Find(map, key);
  if (!map->slots[hole].used) return false;
  *value = map->slots[hole].value;
  // Shift back the pairs after the hole that would no longer be found past it.
  for (uint32_t j = (hole + 1) & mask; map->slots[j].used; j = (j + 1) & mask) {
    const uint32_t home = Home(map->slots[j].key, map->capacity);
    // The pair at j stays when its home lies cyclically in (hole, j].
    const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (stays) continue;
    map->slots[hole] = map->slots[j];
    hole = j;
  }
  map->slots[hole].used = 0;
  map->count -= 1;
  return true;
}

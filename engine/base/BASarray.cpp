// Sorted key/value arrays.
#include "engine/base/BASarray.h"

#include <cstdlib>
#include <cstring>

#include "framework/MEMdyn.h"

// Shared by the whole process: code that sets 0 for a bulk fill must put the old value back, or
// later insertions into other arrays append unsorted and the binary search misses keys.
int32_t BAS_bsortmode = 1;

// Overwrites the fields without freeing, so an array in use goes through BAS_bfree first. size is
// also the growth step: with 0, Grow finds no larger capacity and insertions fail.
void BAS_binit(BAS_tdst_barray_* array, int32_t size) {
  array->entries = nullptr;
  array->count = 0;
  array->capacity = size;
  array->grow = size;
  if (size > 0) {
    const uint64_t bytes = static_cast<uint64_t>(size) * sizeof(BAS_tdst_Key_);
    array->entries = bytes <= UINT32_MAX
                         ? static_cast<BAS_tdst_Key_*>(_MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr))
                         : nullptr;
    // A failed allocation claims no capacity, so that no insertion writes through a null array.
    if (!array->entries) array->capacity = 0;
  }
}

// grow is kept, so a later insertion can allocate again from capacity 0.
void BAS_bfree(BAS_tdst_barray_* array) {
  if (array->entries) _MEM_Free(array->entries);
  array->entries = nullptr;
  array->capacity = 0;
  array->count = 0;
}

// With keys 10, 20, 30, a search for 25 ends with low = 2 and position at 20; a search for 5 ends
// with low = 0 and position null.
uintptr_t BAS_bsearch(uint32_t key, const BAS_tdst_barray_* array, BAS_tdst_Key_** position) {
  int32_t low = 0, high = array->count - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const uint32_t k = array->entries[mid].key;
    if (k == key) {
      if (position) *position = mid > 0 ? &array->entries[mid - 1] : nullptr;
      return array->entries[mid].value;
    }
    if (k < key)
      low = mid + 1;
    else
      high = mid - 1;
  }
  // low is where the key would go.
  if (position) *position = low > 0 ? &array->entries[low - 1] : nullptr;
  return BAS_Cul_NotFound;
}

uintptr_t BAS_bsearch(uint32_t key, const BAS_tdst_barray_* array) {
  return BAS_bsearch(key, array, nullptr);
}

namespace {
// Makes room for one more pair. A failed growth keeps the array as it was.
bool Grow(BAS_tdst_barray_* array) {
  if (array->count < array->capacity) return true;
  // Summed in 64 bits, so that a capacity near INT32_MAX is refused instead of wrapping.
  const int64_t capacity = static_cast<int64_t>(array->capacity) + array->grow;
  if (capacity <= array->count || capacity > INT32_MAX) return false;
  const uint64_t bytes = static_cast<uint64_t>(capacity) * sizeof(BAS_tdst_Key_);
  if (bytes > UINT32_MAX) return false;
  void* p = array->entries ? _MEM_p_Realloc(array->entries, static_cast<uint32_t>(bytes))
                           : _MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr);
  if (!p) return false;
  array->entries = static_cast<BAS_tdst_Key_*>(p);
  array->capacity = static_cast<int32_t>(capacity);
  return true;
}
}  // namespace

uintptr_t BAS_binsert(uint32_t key, uintptr_t value, BAS_tdst_barray_* array) {
  // Comes before the search because growing may move the entries, which would leave position
  // pointing into the old block.
  if (!Grow(array)) return BAS_Cul_NotFound;
  int32_t index = array->count;
  if (BAS_bsortmode != 0) {
    BAS_tdst_Key_* position;
    BAS_bsearch(key, array, &position);
    index = position ? static_cast<int32_t>(position - array->entries) + 1 : 0;
    if (index < array->count && array->entries[index].key == key) {
      array->entries[index].value = value;
      return static_cast<uintptr_t>(index);
    }
    // The ranges overlap, hence memmove. Inserting 25 into 10, 20, 30 gives index 2 and moves one
    // pair; a key above all others moves none.
    std::memmove(&array->entries[index + 1], &array->entries[index],
                 static_cast<size_t>(array->count - index) * sizeof(BAS_tdst_Key_));
  }
  array->entries[index].key = key;
  array->entries[index].value = value;
  array->count += 1;
  return static_cast<uintptr_t>(index);
}

uintptr_t BAS_bdeletegetval(uint32_t key, BAS_tdst_barray_* array, uintptr_t* value) {
  *value = 0;
  if (array->count == 0) return BAS_Cul_NotFound;
  BAS_tdst_Key_* position;
  if (BAS_bsearch(key, array, &position) == BAS_Cul_NotFound) {
    // A stored value may itself be 0xFFFFFFFF: look at the pair itself.
    const int32_t at = position ? static_cast<int32_t>(position - array->entries) + 1 : 0;
    if (at >= array->count || array->entries[at].key != key) return BAS_Cul_NotFound;
  }
  // position is the pair before the key's, so null means index 0.
  const int32_t index = position ? static_cast<int32_t>(position - array->entries) + 1 : 0;
  *value = array->entries[index].value;
  std::memmove(&array->entries[index], &array->entries[index + 1],
               static_cast<size_t>(array->count - index - 1) * sizeof(BAS_tdst_Key_));
  array->count -= 1;
  return static_cast<uintptr_t>(index);
}

int BAS_barray_callback(const void* a, const void* b) {
  const uint32_t ka = static_cast<const BAS_tdst_Key_*>(a)->key;
  const uint32_t kb = static_cast<const BAS_tdst_Key_*>(b)->key;
  // Compares instead of subtracting: the difference of 0xFFFFFFFF and 1 would turn negative as an
  // int and break the unsigned order.
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

void BAS_bsort(BAS_tdst_barray_* array) {
  if (array->count > 1)
    std::qsort(array->entries, static_cast<size_t>(array->count), sizeof(BAS_tdst_Key_), BAS_barray_callback);
}

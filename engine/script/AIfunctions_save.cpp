// The library's save functions.
#include "engine/script/AIfunctions_save.h"

#include <cstring>

#include "engine/base/INOsaving.h"
#include "engine/script/AI.h"
#include "engine/script/AIgao.h"
#include "framework/MEMdyn.h"
#include "framework/mempagemarker.h"
#include "platform/host/addr32.h"

namespace {

// String elements are words holding addresses, which mean nothing after a load, so Pack and Unpack
// treat this type apart from plain data.
constexpr int16_t kStringType = 4;
constexpr uint32_t kMaxSavedString = 40;  // 39 characters and the terminator
constexpr uint32_t kPoolSize = INO_Cul_SavStringSize;
constexpr uint32_t kBlockSize = INO_Cul_SavDataSize;

AI_tdst_Instance_* Universe() {
  const AI_tdst_ObjectHooks_& h = AI_gst_ObjectHooks();
  return h.pfn_GetUniverseInstance != nullptr ? h.pfn_GetUniverseInstance() : nullptr;
}

// The instance's own description comes first, then its model's. A non-null answer also guarantees
// that the instance and its variable memory exist, so Pack and Unpack test nothing more.
const AI_tdst_VarDes_* VarDesOf(const AI_tdst_Instance_* u) {
  if (u == nullptr || u->pc_Vars == nullptr) return nullptr;
  const AI_tdst_VarDes_* d = u->pst_VarDes;
  if (d == nullptr && u->pst_Model != nullptr) d = u->pst_Model->pst_VarDes;
  return d != nullptr && d->pst_VarInfos != nullptr ? d : nullptr;
}

// A type outside the table counts as zero bytes, so Pack and Unpack both step over its elements
// and stay aligned.
uint32_t ElementSize(const AI_tdst_VarInfo_& v) {
  return v.w_Type >= 0 && static_cast<uint32_t>(v.w_Type) < AI_Cul_NbTypes ? AI_gast_Types[v.w_Type].uw_Size : 0;
}

// The block is packed without padding, so a word can start at any byte; memcpy avoids an unaligned
// access.
uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
void StoreWord(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// Stores one string in the pool at *u and answers its offset; a full pool answers 799, its last
// terminator, so the element reads back empty.
uint32_t PoolString(uint8_t* pool, uint32_t* u, const char* s) {
  // The position reaches 800 when a string fills the pool exactly; from then on every string
  // shares the empty one at 799.
  if (*u >= kPoolSize) return kPoolSize - 1;
  // The count includes the terminator, so a string of 50 characters is cut to 39 and takes 40
  // bytes.
  const uint32_t k = static_cast<uint32_t>(strnlen(s, kMaxSavedString - 1)) + 1;
  const uint32_t at = *u;
  if (at + k <= kPoolSize) {
    std::memcpy(pool + at, s, k - 1);
    pool[at + k - 1] = 0;
    *u = at + k;
  } else {
    // Stores what still fits. With 20 bytes wanted at 790, 9 characters are copied, the terminator
    // goes to 799 and the position stays there.
    std::memcpy(pool + at, s, kPoolSize - 1 - at);
    pool[kPoolSize - 1] = 0;
    *u = kPoolSize - 1;
  }
  return at;
}

// Writes the flagged variables back to back in description order, each as its dimension words
// followed by its elements. An array with one dimension of 3 and 4-byte elements takes 4 + 12 = 16
// bytes. No names or sizes are stored, so Unpack must walk the same descriptions with the same
// flag.
void Pack(int16_t flag, uint8_t* block, uint8_t* pool) {
  const AI_tdst_Instance_* u = Universe();
  const AI_tdst_VarDes_* d = VarDesOf(u);
  if (d == nullptr) return;
  uint32_t w = 0;
  uint32_t at = 0;
  // An empty string for null elements: byte 0 of a pool is written before any string lands there.
  bool emptyKnown = false;
  uint32_t emptyAt = 0;
  for (uint32_t i = 0; i < d->ul_NbVars; ++i) {
    const AI_tdst_VarInfo_& v = d->pst_VarInfos[i];
    if ((v.w_Flags & flag) == 0) continue;
    const uint32_t dims = 4 * AI_ul_VarDims(v);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(u->pc_Vars) + v.ul_Offset;
    const uint32_t n = AI_ul_VarCount(v);
    // A variable that does not fit ends the packing; those already written remain in the block.
    if (w + dims > kBlockSize) return;
    std::memcpy(block + w, src, dims);
    w += dims;
    if (v.w_Type != kStringType) {
      // Computed in 64 bits, so that a large count cannot wrap around and pass the size test.
      const uint64_t bytes = static_cast<uint64_t>(n) * ElementSize(v);
      if (w + bytes > kBlockSize) return;
      std::memcpy(block + w, src + dims, static_cast<size_t>(bytes));
      w += static_cast<uint32_t>(bytes);
      continue;
    }
    for (uint32_t j = 0; j < n; ++j) {
      if (w + 4 > kBlockSize) return;
      const char* p = host::Addr32<char>::FromWord(LoadWord(src + dims + 4 * j)).Get();
      uint32_t offset;
      if (p != nullptr) {
        offset = PoolString(pool, &at, p);
      } else {
        // A null element saves an empty string: keeping the slot would restore a stale one.
        if (!emptyKnown) {
          // The first null element puts one terminator in the pool, and later ones reuse its
          // offset.
          emptyAt = PoolString(pool, &at, "");
          emptyKnown = true;
        }
        offset = emptyAt;
      }
      // The block holds the offset in the pool, not the address.
      StoreWord(block + w, offset);
      w += 4;
    }
  }
}

// The saved string at offset o of the pool: only an offset inside the pool whose string ends inside it,
// else an empty string.
const char* PoolAt(const uint8_t* pool, uint32_t o) {
  if (o >= kPoolSize || std::memchr(pool + o, 0, kPoolSize - o) == nullptr) return "";
  return reinterpret_cast<const char*>(pool + o);
}

void Unpack(int16_t flag, const uint8_t* block, const uint8_t* pool, bool checkOld) {
  AI_tdst_Instance_* u = Universe();
  const AI_tdst_VarDes_* d = VarDesOf(u);
  if (d == nullptr) return;
  uint32_t r = 0;
  for (uint32_t i = 0; i < d->ul_NbVars; ++i) {
    const AI_tdst_VarInfo_& v = d->pst_VarInfos[i];
    if ((v.w_Flags & flag) == 0) continue;
    const uint32_t dims = 4 * AI_ul_VarDims(v);
    uint8_t* dst = reinterpret_cast<uint8_t*>(u->pc_Vars) + v.ul_Offset;
    // The element count comes from the live variable. The saved dimension words are stepped over,
    // not restored.
    const uint32_t n = AI_ul_VarCount(v);
    if (r + dims > kBlockSize) return;
    r += dims;
    if (v.w_Type != kStringType) {
      const uint64_t bytes = static_cast<uint64_t>(n) * ElementSize(v);
      if (r + bytes > kBlockSize) return;
      std::memcpy(dst + dims, block + r, static_cast<size_t>(bytes));
      r += static_cast<uint32_t>(bytes);
      continue;
    }
    for (uint32_t j = 0; j < n; ++j) {
      if (r + 4 > kBlockSize) return;
      const char* s = PoolAt(pool, LoadWord(block + r));
      r += 4;
      const uint32_t size = static_cast<uint32_t>(std::strlen(s)) + 1;
      // Each element gets its own allocation, because the pool is overwritten by the next packing.
      char* fresh = static_cast<char*>(_MEM_p_Alloc(size, "AI::SaveString"));
      // The slot then keeps its former string. The read position has already moved on, so the
      // following elements still line up.
      if (fresh == nullptr) continue;
      std::memcpy(fresh, s, size);
      uint8_t* slot = dst + dims + 4 * j;
      char* old = host::Addr32<char>::FromWord(LoadWord(slot)).Get();
      // With this check on, a slot value that the page marker does not recognise, or that cannot
      // be tested for want of a marker, counts as no old string.
      if (checkOld) {
        const Quor::MemPageMarker* marker = Quor::MemPageMarker::Instance();
        if (marker == nullptr || !marker->ValidatePointer(old)) old = nullptr;
      }
      // The new string takes over the old one's entry in the watch list, or is appended if there
      // was none. Replace compares addresses and does not read the old text.
      if ((old == nullptr || replace(old, fresh) == 0) && g_WatchStrings != nullptr) g_WatchStrings->push_back(fresh);
      StoreWord(slot, host::Addr32<char>(fresh).word());
    }
  }
}

}  // namespace

int32_t replace(char* oldString, char* newString) {
  if (g_WatchStrings == nullptr) return 0;
  for (char*& entry : *g_WatchStrings) {
    if (entry == oldString) {
      entry = newString;
      return 1;
    }
  }
  return 0;
}

// Fills the save manager's memory blocks and nothing more; requests to the manager go through
// AI_EvalFunc_SAVERequest_C.
void AI_EvalFunc_SAVEValidate_C() {
  Pack(AI_Cw_VarSaved, INO_gst_SavManager.auc_ProfileData, INO_gst_SavManager.auc_ProfileStrings);
}

void AI_EvalFunc_SAVEValidateAl_C() {
  Pack(AI_Cw_VarCommon, INO_gst_SavManager.auc_SharedData, INO_gst_SavManager.auc_SharedStrings);
}

// The profile's old string addresses are checked before use; the common block's, below, are passed
// to replace as they are.
void AI_EvalFunc_SAVEUnvalidate_C() {
  Unpack(AI_Cw_VarSaved, INO_gst_SavManager.auc_ProfileData, INO_gst_SavManager.auc_ProfileStrings, true);
}

void AI_EvalFunc_SAVEUnvalidateAl_C() {
  Unpack(AI_Cw_VarCommon, INO_gst_SavManager.auc_SharedData, INO_gst_SavManager.auc_SharedStrings, false);
}

int32_t AI_EvalFunc_SAVERequest_C(int32_t request, int32_t value) { return INO_i_SavRequest(request, value); }

// Personalities and their manager.
#include "engine/script/AIfunctions_personality.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/script/AIfunctions_decision.h"
#include "framework/MEMdyn.h"

// Parses personality records from archive data and keeps them in one lazily created manager that
// counts their uses. The loading callback creates a personality with no uses and fills it; the
// post-loading callback adds one use per reference, and DestroyPersonality takes one away. When
// the list empties the manager deletes itself, so callers should fetch it through Get each time
// rather than keep the pointer.
AI_PersonalityMgr* AI_PersonalityMgr::ms_PersonalityMgr = nullptr;

namespace {

// The 64-bit count keeps the size from wrapping before the 32-bit limit is checked. Zeroing
// replaces constructors, so a moment not yet parsed has a null pair pointer and a zero count.
template <class T>
T* AllocArray(uint64_t count) {
  const uint64_t bytes = count * sizeof(T);
  if (count == 0 || bytes > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(bytes), nullptr);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(bytes));
  return static_cast<T*>(p);
}

}  // namespace

bool AI_Personality::AI_st_Moment::LoadBinary(char** cursor, const char* end, int) {
  AIReader r{cursor, end};
  l_Value = static_cast<int32_t>(r.U32());
  const uint32_t pairs = r.U32();
  // A pair takes 8 bytes, so with 20 bytes left 2 pairs pass and 3 fail before any allocation.
  if (r.bad || pairs > r.Left() / 8) return false;
  if (pairs == 0) return true;
  pl_Pairs = AllocArray<int32_t>(2ull * pairs);
  if (pl_Pairs == nullptr) return false;
  ul_NbPairs = pairs;
  for (uint32_t i = 0; i < 2 * pairs; ++i) pl_Pairs[i] = static_cast<int32_t>(r.U32());
  return !r.bad;
}

void AI_Personality::AI_st_Moment::Unload() {
  _MEM_Free(pl_Pairs);
  pl_Pairs = nullptr;
  ul_NbPairs = 0;
}

bool AI_Personality::LoadBinary(char* data, uint32_t size) {
  if (b_Loaded != 0 || data == nullptr || size == 0) return false;
  char* cursor = data;
  // The reader works through the address of cursor, so the moments and the block copy below
  // continue from wherever it has got to.
  AIReader r{&cursor, data + size};
  uw_Version = r.U16();
  if (r.bad || uw_Version != 0) return false;
  uw_Value2 = r.U16();
  const uint16_t values = r.U16();
  const uint16_t moments = r.U16();
  l_Value = static_cast<int32_t>(r.U32());
  ul_Id = r.U32();
  bool ok = !r.bad && values <= r.Left() / 4;
  if (ok && values != 0) {
    pl_Values = AllocArray<int32_t>(values);
    ok = pl_Values != nullptr;
    // The count is set only once the array exists, so Unload never walks a missing one.
    if (ok) uw_NbValues = values;
    for (uint32_t i = 0; ok && i < values; ++i) pl_Values[i] = static_cast<int32_t>(r.U32());
  }
  // The smallest moment is 8 bytes, a value and a zero pair count; this bounds the allocation
  // before any moment is read.
  ok = ok && moments <= r.Left() / 8;
  if (ok && moments != 0) {
    pst_Moments = AllocArray<AI_st_Moment>(moments);
    ok = pst_Moments != nullptr;
    if (ok) uw_NbMoments = moments;
    for (uint32_t i = 0; ok && i < moments; ++i) ok = pst_Moments[i].LoadBinary(&cursor, r.end, uw_Version);
  }
  const uint32_t block = ok ? r.U32() : 0;
  ok = ok && !r.bad && block <= r.Left();
  if (ok && block != 0) {
    pc_Block = static_cast<char*>(_MEM_p_Alloc(block, nullptr));
    ok = pc_Block != nullptr;
    if (ok) {
      std::memcpy(pc_Block, cursor, block);
      ul_BlockSize = block;
    }
  }
  // Failures after the version check end here, where Unload frees whatever had been built.
  if (!ok) {
    LOG_Msg(0, 2, "AI_Personality::LoadBinary, damaged data: not loaded\n");
    Unload();
    return false;
  }
  b_Loaded = 1;
  return true;
}

void AI_Personality::Unload() {
  _MEM_Free(pl_Values);
  pl_Values = nullptr;
  // Pairs are freed before the array that holds their pointers, and while uw_NbMoments is still
  // valid. Everything is then reset, so a second call from the destructor finds nothing left.
  for (uint32_t i = 0; pst_Moments != nullptr && i < uw_NbMoments; ++i) pst_Moments[i].Unload();
  _MEM_Free(pst_Moments);
  pst_Moments = nullptr;
  _MEM_Free(pc_Block);
  pc_Block = nullptr;
  uw_NbValues = uw_NbMoments = 0;
  ul_BlockSize = 0;
  b_Loaded = 0;
}

AI_PersonalityMgr* AI_PersonalityMgr::Get() {
  if (ms_PersonalityMgr == nullptr) ms_PersonalityMgr = new (std::nothrow) AI_PersonalityMgr;
  return ms_PersonalityMgr;
}

AI_PersonalityMgr::~AI_PersonalityMgr() {
  for (AI_Personality* p : m_List) delete p;
  m_List.clear();
  if (ms_PersonalityMgr == this) ms_PersonalityMgr = nullptr;
}

AI_Personality* AI_PersonalityMgr::GetPersonality(const char* name) const {
  if (name == nullptr) return nullptr;
  const uint32_t id = AI_crc32(name);
  for (AI_Personality* p : m_List)
    if (p->ul_Id == id) return p;
  return nullptr;
}

AI_Personality* AI_PersonalityMgr::CreatePersonality(const char* name) {
  // A null name matches nothing, so the loading callback gets a new entry every time; LoadBinary
  // then replaces its id with the file's.
  if (AI_Personality* p = GetPersonality(name)) return p;
  auto* p = new (std::nothrow) AI_Personality;
  if (p == nullptr) return nullptr;
  p->ul_Id = AI_crc32(name);
  m_List.push_back(p);
  return p;
}

void AI_PersonalityMgr::DestroyPersonality(AI_Personality* personality) {
  if (personality == nullptr || m_List.empty()) return;
  const auto it = std::find(m_List.begin(), m_List.end(), personality);
  if (it == m_List.end()) return;
  // With two uses the first call leaves 1 and keeps it, the second reaches 0 and deletes it. One
  // that never gained a use goes at the first call.
  if (--personality->l_NbUses <= 0) {
    m_List.erase(it);
    // The archive maps are told while the address still belongs to this personality.
    if (BFManager* m = BFManager::GetInstance(); m != nullptr && m->MapsExist())
      m->DeleteAddress(reinterpret_cast<uintptr_t>(personality));
    delete personality;
  }
  // No member may be touched after this; the next Get builds a new manager.
  if (m_List.empty()) delete this;  // clears the singleton
}

uintptr_t AI_ul_PersonalityLoadingCallback(uint32_t key) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetCurrentArchive() : nullptr;
  uint32_t length = 0;
  char* data = archive != nullptr ? archive->ReadFileTmp(key, &length, true, false) : nullptr;
  if (data == nullptr || length == 0) return 0;
  AI_PersonalityMgr* m = AI_PersonalityMgr::Get();
  AI_Personality* p = m != nullptr ? m->CreatePersonality(nullptr) : nullptr;
  if (p == nullptr) return 0;
  // The result is not tested: damaged data still yields a listed personality, with b_Loaded at 0.
  // The contents are copied out, so nothing points into the temporary read buffer.
  p->LoadBinary(data, length);
  return reinterpret_cast<uintptr_t>(p);
}

void AI_PersonalityPostLoadingCallback(uintptr_t personality) {
  if (personality != 0) ++reinterpret_cast<AI_Personality*>(personality)->l_NbUses;
}

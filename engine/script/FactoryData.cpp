/*
 * Keeps a current and a saved context of script tables in step, so that a restart can go back to
 * the saved one. The manager creates both contexts and gives both a universe buffer of the same
 * requested size; restoring copies the saved context over the current one. Tables grow during a
 * copy but do not shrink, while the message block is replaced whole.
 */
#include "engine/script/FactoryData.h"

#include <cstring>

#include "framework/MEMdyn.h"

namespace FactoryDataManagement {

Manager Manager::m_Instance;

namespace {

constexpr uint32_t kRecords = 32;
constexpr uint32_t kPointers = 8192;

// The size comes in as 64 bits so that a count times an element size is checked before it is
// narrowed. Size 0 gives null, like a failed allocation.
void* AllocZeroed(uint64_t size) {
  if (size == 0 || size > UINT32_MAX) return nullptr;
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(size), "AI::FactoryData");
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
  return p;
}

}  // namespace

Context::Context() {
  pst_Records = static_cast<Record*>(AllocZeroed(uint64_t{kRecords} * sizeof(Record)));
  // A capacity is nonzero only when its table exists, so a failed allocation reads as an empty
  // table that Copy can still grow.
  ul_MaxRecords = pst_Records != nullptr ? kRecords : 0;
  ppv_Pointers = static_cast<void**>(AllocZeroed(uint64_t{kPointers} * sizeof(void*)));
  ul_MaxPointers = ppv_Pointers != nullptr ? kPointers : 0;
}

Context::~Context() { FreeContent(); }

// Resets the counts but keeps both tables, their old entries and the universe buffer; only the
// message block is released.
void Context::Clear() {
  ul_NbRecords = 0;
  ul_NbPointers = 0;
  _MEM_Free(pc_Messages);
  pc_Messages = nullptr;
  ul_MessagesSize = 0;
}

void Context::FreeContent() {
  _MEM_Free(pst_Records);
  _MEM_Free(ppv_Pointers);
  _MEM_Free(pc_Universe);
  _MEM_Free(pc_Messages);
  // Pointers are cleared together with counts and capacities, so the destructor running after an
  // explicit call does not free a block twice.
  pst_Records = nullptr;
  ppv_Pointers = nullptr;
  pc_Universe = pc_Messages = nullptr;
  ul_NbRecords = ul_MaxRecords = ul_NbPointers = ul_MaxPointers = 0;
  ul_UniverseSize = ul_MessagesSize = ul_Reserved = 0;
}

// The old content is dropped, not carried over. Size 0 succeeds and leaves no buffer.
bool Context::AllocateUniverseBuffer(uint32_t size) {
  _MEM_Free(pc_Universe);
  pc_Universe = static_cast<char*>(AllocZeroed(size));
  ul_UniverseSize = pc_Universe != nullptr ? size : 0;
  return size == 0 || pc_Universe != nullptr;
}

bool Context::SetMessages(const void* data, uint32_t size) {
  char* copy = nullptr;
  if (size != 0) {
    // The new block is filled before the old one is freed, so a failed allocation leaves the old
    // messages in place.
    copy = static_cast<char*>(_MEM_p_Alloc(size, "AI::FactoryData"));
    if (copy == nullptr) return false;
    std::memcpy(copy, data, size);
  }
  _MEM_Free(pc_Messages);
  pc_Messages = copy;
  ul_MessagesSize = size;
  return true;
}

bool Context::Copy(const Context& other) {
  if (other.ul_MaxRecords > ul_MaxRecords) {
    auto* grown = static_cast<Record*>(
        _MEM_p_Realloc(pst_Records, other.ul_MaxRecords * static_cast<uint32_t>(sizeof(Record))));
    if (grown == nullptr) return false;
    pst_Records = grown;
    ul_MaxRecords = other.ul_MaxRecords;
  }
  // The whole capacity is copied, not just the entries in use, which is why the table had to grow
  // first.
  if (other.pst_Records != nullptr)
    std::memcpy(pst_Records, other.pst_Records, sizeof(Record) * other.ul_MaxRecords);
  ul_NbRecords = other.ul_NbRecords;
  ul_Reserved = 0;
  // The pointer table holds pointers: its capacity times the size of a pointer is copied (not times 4).
  if (other.ul_MaxPointers > ul_MaxPointers) {
    auto* grown = static_cast<void**>(
        _MEM_p_Realloc(ppv_Pointers, other.ul_MaxPointers * static_cast<uint32_t>(sizeof(void*))));
    if (grown == nullptr) return false;
    ppv_Pointers = grown;
    ul_MaxPointers = other.ul_MaxPointers;
  }
  if (other.ppv_Pointers != nullptr)
    std::memcpy(ppv_Pointers, other.ppv_Pointers, sizeof(void*) * other.ul_MaxPointers);
  ul_NbPointers = other.ul_NbPointers;
  // The universe buffer is not resized here; the smaller size limits the copy. With 100 bytes here
  // and 64 there, 64 are copied and the last 36 keep their values.
  const uint32_t n = ul_UniverseSize < other.ul_UniverseSize ? ul_UniverseSize : other.ul_UniverseSize;
  if (n != 0) std::memcpy(pc_Universe, other.pc_Universe, n);
  return SetMessages(other.pc_Messages, other.ul_MessagesSize);
}

void Manager::Initialize() {
  if (pst_Current == nullptr) pst_Current = new Context;
  if (pst_Saved == nullptr) pst_Saved = new Context;
}

void Manager::Shutdown() {
  delete pst_Current;
  delete pst_Saved;
  pst_Current = pst_Saved = nullptr;
}

void Manager::AllocateUniverseBuffer(uint32_t size) {
  if (pst_Current != nullptr) pst_Current->AllocateUniverseBuffer(size);
  if (pst_Saved != nullptr) pst_Saved->AllocateUniverseBuffer(size);
}

void Manager::RestoreContext() {
  if (pst_Current != nullptr && pst_Saved != nullptr) pst_Current->Copy(*pst_Saved);
}

void Manager::ResetAll() {
  if (pst_Current != nullptr) pst_Current->Clear();
  if (pst_Saved != nullptr) pst_Saved->Clear();
}

}  // namespace FactoryDataManagement

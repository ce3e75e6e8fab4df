// The fight-matrix database: its file, its singleton and its references.
#include "engine/anim/AGfightmatrix.h"

#include <cstring>
#include <new>

#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

// Parses a fight-matrix file into a table in engine memory and gives access to it through one
// process-wide object. The load callback reads the file through the default archive and hands the
// bytes to LoadBin, which changes the object once the whole parse has succeeded. Loading and
// counting are separate: the callback takes no reference, and the DecRefCount that reaches zero
// destroys table and object together.
AG_FightMatrixDB* AG_FightMatrixDB::sp_FightMatrixDB = nullptr;

namespace {
constexpr host::Endian kLE = host::Endian::kLittle;
// The bytes of the smallest matrix record (version 0).
constexpr uint32_t kMinMatrix = 8 + 4 * 5 + 2;
}  // namespace

// Built by placement new in engine memory, which is why DecRefCount runs the destructor by hand
// and then frees the block.
AG_FightMatrixDB* AG_FightMatrixDB::Get() {
  if (sp_FightMatrixDB == nullptr) {
    void* p = _MEM_p_Alloc(sizeof(AG_FightMatrixDB), "ENG::AG::FightMatrixDB");
    if (p != nullptr) sp_FightMatrixDB = new (p) AG_FightMatrixDB;
  }
  return sp_FightMatrixDB;
}

void AG_FightMatrixDB::Unload() {
  _MEM_Free(pst_Matrices);
  pst_Matrices = nullptr;
  ul_Count = 0;
  b_Loaded = false;
}

bool AG_FightMatrixDB::LoadBin(const void* data, uint32_t size) {
  if (b_Loaded) return true;
  host::ByteReader r(data, size);
  const uint32_t version = r.U32(kLE);
  const uint32_t count = r.U32(kLE);
  const uint32_t defaultWord = r.U32(kLE);
  const uint32_t word = version > 2 ? r.U32(kLE) : 0xFFFFFFFFu;
  const uint32_t extras = r.U32(kLE);
  if (r.failed() || extras > r.remaining() / 4) return false;
  uint32_t extra[3] = {};
  for (uint32_t i = 0; i < extras; ++i) {
    const uint32_t w = r.U32(kLE);
    if (i < 3) extra[i] = w;
  }
  // The smallest record takes 30 bytes (8 + 20 + 2), so 300 remaining bytes admit at most 10
  // matrices.
  if (count > r.remaining() / kMinMatrix) return false;
  AG_FightMatrix* m = nullptr;
  if (count != 0) {
    m = static_cast<AG_FightMatrix*>(
        _MEM_p_Alloc(count * static_cast<uint32_t>(sizeof(AG_FightMatrix)), "ENG::AG::FightMatrix"));
    if (m == nullptr) return false;
    // Fields an older version lacks, such as ul_Word4 before version 3, stay 0.
    std::memset(m, 0, count * sizeof(AG_FightMatrix));
  }
  for (uint32_t i = 0; i < count; ++i) {
    AG_FightMatrix& x = m[i];
    for (char& c : x.ac_Name) c = static_cast<char>(r.U8());
    x.ul_Word0 = r.U32(kLE);
    x.ul_Word1 = r.U32(kLE);
    if (version != 0) x.f_Value = r.F32(kLE);
    x.ul_Word2 = r.U32(kLE);
    x.ul_Word3 = r.U32(kLE);
    if (version > 2) {
      x.ul_Word4 = r.U32(kLE);
      x.ul_Word5 = r.U32(kLE);
    }
    x.ul_Word6 = r.U32(kLE);
    x.uc_Byte0 = r.U8();
    x.uc_Byte1 = r.U8();
  }
  if (r.failed()) {
    _MEM_Free(m);
    return false;
  }
  ul_Version = version;
  ul_DefaultWord = defaultWord;
  ul_Word = word;
  std::memcpy(aul_Extra, extra, sizeof(extra));
  pst_Matrices = m;
  ul_Count = count;
  b_Loaded = true;
  return true;
}

void AG_FightMatrixDB::DecRefCount() {
  if (ul_RefCount > 0) --ul_RefCount;
  if (ul_RefCount != 0) return;
  // The archive manager must drop the address while it is still valid, before the memory goes.
  if (BFManager* manager = BFManager::GetInstance())
    manager->DeleteAddress(reinterpret_cast<uintptr_t>(this));
  Unload();
  if (sp_FightMatrixDB == this) sp_FightMatrixDB = nullptr;
  this->~AG_FightMatrixDB();
  _MEM_Free(this);
}

uintptr_t AG_ul_FightMatrixCallback(uint32_t key) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return 0;
  uint32_t length = 0;
  char* buffer = archive->ReadFileTmp(key, &length, true, false);
  if (buffer == nullptr || length == 0) return 0;
  AG_FightMatrixDB* db = AG_FightMatrixDB::Get();
  if (db == nullptr) return 0;
  // Needed because LoadBin returns at once while loaded and would keep the old table. Unload
  // leaves ul_RefCount alone, so holders stay counted across a reload.
  if (db->b_Loaded) db->Unload();
  return db->LoadBin(buffer, length) ? reinterpret_cast<uintptr_t>(db) : 0;
}

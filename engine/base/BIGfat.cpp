// One opened archive: header, chained file allocation tables into a key map, whole-file reads by key with
// branch files and in-file headers, and the special files read at opening.
#include "engine/base/BIGfat.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/base/BIGcomp.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"
#include "platform/host/bytes.h"

// With 2, GetFileLength, ReadNoSeek and ReadFileTmp take the next bytes in sequence and ignore the
// key. ReadWhole, and so ReadFileTmpMustFree, looks the key up in every mode.
int32_t BIG_gi_ReadMode = 0;
char BIG_gsz_VersionTag[128] = {};

namespace {

// Index of the 8-byte entry that ResolveBranch takes from a branch table; 7 reads the key at
// offset 56.
uint32_t BIG_sgul_BranchPlatform = 7;

constexpr uint32_t kMagic = 0x00474942u;  // "BIG\0" read little-endian
constexpr uint32_t kEntryBatch = 100;

// The sort has to be stable, as only the reading order tells which of two equal keys came last:
// (5,a), (3,b), (5,c) becomes (3,b), (5,c).
template <typename V>
void SortKeepLast(std::vector<std::pair<uint32_t, V>>* v) {
  std::stable_sort(v->begin(), v->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of equal keys the entry read last wins.
  size_t out = 0;
  for (size_t i = 0; i < v->size(); ++i) {
    if (i + 1 < v->size() && (*v)[i + 1].first == (*v)[i].first) continue;
    (*v)[out++] = (*v)[i];
  }
  v->resize(out);
}

// Needs v sorted by key. The result points into the vector and ends with its next change.
template <typename V>
const std::pair<uint32_t, V>* Find(const std::vector<std::pair<uint32_t, V>>& v, uint32_t key) {
  auto it = std::lower_bound(v.begin(), v.end(), key, [](const auto& e, uint32_t k) { return e.first < k; });
  return it != v.end() && it->first == key ? &*it : nullptr;
}

// Its address doubles as a flag: ReadWhole compares the request function with it to know whether
// the buffer is its own to free.
char* AllocMustFree(uint32_t size) { return static_cast<char*>(_MEM_p_Alloc(size, nullptr)); }

}  // namespace

void BIG_SetBranchPlatform(uint32_t index) { BIG_sgul_BranchPlatform = index; }
uint32_t BIG_ul_GetBranchPlatform() { return BIG_sgul_BranchPlatform; }

// Walks 8-byte pairs until one starts with 0xFFFFFFFF and counts that pair in: a terminator in the
// third pair gives 24. Data that ends before a terminator gives 0xFFFFFFFF.
uint32_t HEAderBFFile::GetHeaderSize(const char* data, uint32_t length) {
  host::ByteReader r(data, length);
  while (true) {
    uint32_t first = r.U32();
    r.Skip(4);
    if (r.failed()) return 0xFFFFFFFFu;
    if (first == 0xFFFFFFFFu) return static_cast<uint32_t>(r.offset());
  }
}

BFArchive::BFArchive(uint32_t enabled) : m_ulEnabled(enabled), m_ulCurrentStreamKey(BIG_C_InvalidKey) {
  m_stHeader = {};
  // Gives the array defined fields before Close, which frees it, can run.
  BAS_binit(&m_StreamSizes, 0);
  m_szName[0] = 0;
  m_szPath[0] = 0;
}

BFArchive::~BFArchive() {
  Close();
  BAS_bfree(&m_StreamSizes);
}

// Runs before each opening, after a failed one and on destruction, so it has to work on an archive
// in any state. m_szFault is left alone, which keeps the reason readable after Open returns 0.
void BFArchive::Close() {
  m_KeyToPos.clear();
  m_Fats.clear();
  m_File.Close();
  m_Stream.Close();
  BAS_bfree(&m_StreamSizes);
  BAS_binit(&m_StreamSizes, 0);
  FreeWOLInfo();
  m_bOpen = false;
}

bool BFArchive::IOSeek(uint64_t position, bool toEnd) {
  return m_File.Seek(toEnd ? m_File.Size() : position);
}

int64_t BFArchive::IORead(void* destination, uint32_t n) {
  LOA_MediaErrorWait();
  return m_File.Read(destination, n);
}

// A short read counts as failure; 0 bytes succeed without touching the file.
bool BFArchive::ReadExact(void* destination, uint32_t n) {
  return n == 0 || IORead(destination, n) == static_cast<int64_t>(n);
}

// The result is always false, so that a check can record its reason and fail in one return
// statement.
bool BFArchive::Fault(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(m_szFault, sizeof(m_szFault), format, args);
  va_end(args);
  return false;
}

bool BFArchive::ReadHeader() {
  uint8_t bytes[BIG_Cul_HeaderSize];
  if (!ReadExact(bytes, BIG_Cul_HeaderSize)) return Fault("it is shorter than its header");
  m_stHeader = {};
  host::ByteReader r(bytes, BIG_Cul_HeaderSize);
  m_stHeader.ul_Magic = r.U32();
  m_stHeader.ul_Version = r.U32();
  for (uint32_t& w : m_stHeader.aul_NotRead) w = r.U32();
  m_stHeader.ul_NbFats = r.U32();
  m_stHeader.ul_UniverseKey = r.U32();
  if (m_stHeader.ul_Magic != kMagic) return Fault("it is not an archive (it does not start with \"BIG\")");
  // The second header follows directly in the file. For versions up to the limit, the archive id
  // and default keys stay 0 from the reset above.
  if (m_stHeader.ul_Version > BIG_Cul_ExtendedVersion) {
    static_assert(BIG_Cul_ExtendedHeaderSize == BIG_Cul_HeaderSize, "one buffer holds either header");
    if (!ReadExact(bytes, BIG_Cul_ExtendedHeaderSize)) return Fault("it is shorter than its header");
    host::ByteReader e(bytes, BIG_Cul_ExtendedHeaderSize);
    m_stHeader.ul_ArchiveId = e.U32();
    for (uint32_t& key : m_stHeader.aul_DefaultKeys) key = e.U32();
  }
  return true;
}

// Works in two passes: first all descriptors, to add up and check the entry count, then the
// entries. The memory reserved for the map is thus bounded by the file's size.
bool BFArchive::ReadAllFATs() {
  uint32_t count = m_stHeader.ul_NbFats;
  // Host: an archive without tables holds nothing, and a table count whose descriptors cannot fit in
  // the file is damage, not an allocation to try.
  if (count == 0) return Fault("its table count is 0");
  if (static_cast<uint64_t>(count) * BIG_Cul_FatDescriptorSize > m_File.Size())
    return Fault("its table count (%u) does not fit in the file", count);
  m_Fats.assign(count, BIG_tdst_FatDescriptor{});
  uint64_t total = 0;
  for (BIG_tdst_FatDescriptor& fat : m_Fats) {
    uint8_t d[BIG_Cul_FatDescriptorSize];
    if (!ReadExact(d, sizeof(d))) return Fault("a table runs past the end of the file");
    host::ByteReader r(d, sizeof(d));
    fat.ul_NbEntries = r.U32();
    fat.ul_NotRead1 = r.U32();
    fat.ul_EntriesPos = r.U32();
    fat.ul_NextEntriesPos = r.U32();
    for (uint32_t& w : fat.aul_NotRead) w = r.U32();
    uint32_t next = fat.ul_NextEntriesPos;
    // The stored position is that of the next table's entries, and its descriptor lies just before
    // them, hence the step back. The first comparison keeps the subtraction from wrapping. With
    // 0xFFFFFFFF there is no seek, and a further descriptor would be read from where the file
    // stands.
    if (next != 0xFFFFFFFFu &&
        (next < BIG_Cul_FatDescriptorSize || !IOSeek(next - BIG_Cul_FatDescriptorSize, false)))
      return Fault("a table's next table (at %u) lies outside the file", next);
    total += fat.ul_NbEntries;
  }
  if (total * BIG_Cul_FatEntrySize > m_File.Size())
    return Fault("its tables' %llu entries do not fit in the file", static_cast<unsigned long long>(total));
  std::vector<uint8_t> batch(kEntryBatch * BIG_Cul_FatEntrySize);
  m_KeyToPos.clear();
  m_KeyToPos.reserve(static_cast<size_t>(total));
  for (const BIG_tdst_FatDescriptor& fat : m_Fats) {
    uint32_t entries = fat.ul_NbEntries;
    if (entries == 0) continue;
    if (!IOSeek(fat.ul_EntriesPos, false))
      return Fault("a table's entries (at %u) lie outside the file", fat.ul_EntriesPos);
    while (entries != 0) {
      // 250 entries are read as 100, 100 and 50.
      uint32_t n = std::min(entries, kEntryBatch);
      if (!ReadExact(batch.data(), n * BIG_Cul_FatEntrySize))
        return Fault("a table's entries run past the end of the file");
      host::ByteReader r(batch.data(), n * BIG_Cul_FatEntrySize);
      for (uint32_t i = 0; i < n; ++i) {
        uint32_t pos = r.U32();
        uint32_t key = r.U32();
        // The invalid key means "no key" elsewhere, as in ResolveBranch, so it must not become
        // searchable.
        if (key != BIG_C_InvalidKey) m_KeyToPos.emplace_back(key, pos);
      }
      entries -= n;
    }
  }
  // Find needs this order. Entries were added table by table, so a later table overrides an
  // earlier one.
  SortKeepLast(&m_KeyToPos);
  return CheckEntries();
}

// Host: every entry must point inside the file, so that an archive cut short is refused when it opens
// rather than giving missing files one by one while the game runs. (A file whose length runs past the
// end is refused when it is read.)
bool BFArchive::CheckEntries() {
  // The 4 bytes are the file's length word: in an archive of 100 bytes, position 96 passes and 97
  // is refused. Testing for a position beyond the size first keeps the subtraction from wrapping.
  const uint64_t size = m_File.Size();
  for (const auto& e : m_KeyToPos)
    if (e.second > size || size - e.second < 4)
      return Fault("the entry of key %08X points past the end of the file (at %llu of %llu bytes)", e.first,
                   static_cast<unsigned long long>(e.second), static_cast<unsigned long long>(size));
  return true;
}

// Returns 1 or 0. Failing to read a special file does not fail the opening, as those loaders
// report nothing back.
int32_t BFArchive::Open(const char* name, int32_t skipSpecialFiles) {
  Close();
  if (name == nullptr) return 0;
  char path[512];
  // A name with a colon already has its device; any other gets "game:" in front, so data/a.bf
  // becomes game:data\a.bf.
  if (std::strchr(name, ':') != nullptr) {
    std::snprintf(path, sizeof(path), "%s", name);
  } else {
    std::snprintf(path, sizeof(path), "game:%s", name);
  }
  for (char* c = path; *c; ++c)
    if (*c == '/') *c = '\\';
  std::snprintf(m_szPath, sizeof(m_szPath), "%s", path);

  m_szFault[0] = 0;
  if (!m_File.Open(path)) Fault("the file cannot be opened");
  // Evaluation stops at the first failure, so m_szFault keeps the earliest reason.
  if (m_szFault[0] != 0 || !ReadHeader() || !ReadAllFATs()) {
    Close();
    return 0;
  }
  m_bOpen = true;
  if (!skipSpecialFiles) {
    LoadBinFileSizeGroup();
    LoadWOLInfo(0);
    LoadVersionTag();
  }
  m_Stream.SetFile(path);
  m_Stream.SetPrefetchSize(0x20000);
  std::snprintf(m_szName, sizeof(m_szName), "%s", name);
  return 1;
}

// The position is that of the file's length word; the data starts 4 bytes later.
uint64_t BFArchive::SearchKeyToPos(uint32_t key) const {
  const auto* e = Find(m_KeyToPos, key);
  return e == nullptr ? BIG_C_InvalidPos : e->second;
}

// 0 stands for a missing or unreadable file as well as for an empty one. The branch flag shares
// the word with the length and is masked out.
uint32_t BFArchive::GetFileLength(uint32_t key) {
  uint8_t w[4];
  if (BIG_gi_ReadMode == 2) {
    char* p = nullptr;
    if (!Read_SpeedMode(&p, 4)) return 0;
    return BIGcomp_ui_Read32(p) & ~BIG_Cul_BranchFlag;
  }
  uint64_t pos = SearchKeyToPos(key);
  if (pos == BIG_C_InvalidPos || !IOSeek(pos, false) || !ReadExact(w, 4)) return 0;
  return BIGcomp_ui_Read32(w) & ~BIG_Cul_BranchFlag;
}

// Despite the name, it seeks to the key's position unless the read mode is 2. It reads from there,
// so the first 4 bytes delivered are the length word.
uint64_t BFArchive::ReadNoSeek(uint32_t key, void* destination, uint32_t n) {
  if (n == 0) return 0;
  uint64_t pos = BIG_C_InvalidPos;
  if (BIG_gi_ReadMode != 2) {
    pos = SearchKeyToPos(key);
    if (pos == BIG_C_InvalidPos || !IOSeek(pos, false)) return BIG_C_InvalidPos;
  }
  if (!ReadExact(destination, n)) return BIG_C_InvalidPos;
  return pos;
}

bool BFArchive::ReadAtPos(uint64_t position, void* destination, uint32_t n) {
  if (n == 0) return true;
  return IOSeek(position, false) && ReadExact(destination, n);
}

// Takes the platform's entry, or the first entry when the table is too short or that key is 0.
// With index 7, a table of 64 bytes is read at offset 56, one of 40 bytes (5 entries) at offset 0.
uint32_t BFArchive::ResolveBranch(const char* data, uint32_t length) const {
  if (data == nullptr || length == 0) return BIG_C_InvalidKey;
  uint32_t entries = length / 8;
  uint32_t key = 0;
  if (BIG_sgul_BranchPlatform < entries) key = BIGcomp_ui_Read32(data + 8 * BIG_sgul_BranchPlatform);
  if (key == 0 && entries != 0) key = BIGcomp_ui_Read32(data);
  return key == 0 ? BIG_C_InvalidKey : key;
}

// Reads the key's whole file into a buffer from `request`; follows branches up to the depth limit. On
// a branch that gives no key, the result is the branch table with length 0 (shared buffer only).
bool BFArchive::ReadWhole(uint32_t key, char* (*request)(uint32_t), char** data, uint32_t* length,
                          bool followBranch, uint32_t depth) {
  *data = nullptr;
  *length = 0;
  uint64_t pos = SearchKeyToPos(key);
  uint8_t w[4];
  if (pos == BIG_C_InvalidPos || !IOSeek(pos, false) || !ReadExact(w, 4)) return false;
  uint32_t word = BIGcomp_ui_Read32(w);
  uint32_t len = word & ~BIG_Cul_BranchFlag;
  // Checked before the request, so a damaged length never asks for memory. The length word has
  // just been read, so the size is at least pos + 4 and the subtraction cannot wrap.
  if (static_cast<uint64_t>(len) > m_File.Size() - pos - 4) return false;
  // One byte more than the file, for the 0 written after the data so that text can be used as a
  // string.
  char* buffer = request(len + 1);
  if (buffer == nullptr) return false;  // too large for the buffer: length 0 (the console reported it)
  bool mustFree = request == AllocMustFree;
  if (!ReadExact(buffer, len)) {
    if (mustFree) _MEM_Free(buffer);
    return false;
  }
  buffer[len] = 0;
  if ((word & BIG_Cul_BranchFlag) != 0 && followBranch) {
    // The key must be taken out of the table first: the buffer is then freed, or requested again
    // for the chosen file.
    uint32_t chosen = ResolveBranch(buffer, len);
    if (mustFree) _MEM_Free(buffer);
    if (chosen == BIG_C_InvalidKey) {
      if (!mustFree) *data = buffer;
      return !mustFree;
    }
    // Ends a chain of branches that leads back to itself.
    if (depth + 1 >= BIG_Cul_MaxBranchDepth) return false;
    return ReadWhole(chosen, request, data, length, followBranch, depth + 1);
  }
  *data = buffer;
  *length = len;
  return true;
}

// The result lies in the shared buffer, past its start when a header was stripped, so the caller
// must not free it. An empty file gives a non-null pointer with length 0.
char* BFArchive::ReadFileTmp(uint32_t key, uint32_t* length, bool followBranch, bool stripHeader) {
  if (BIG_gi_ReadMode == 2) return BFManager::GetInstance()->IOFetchFile(length, this);
  char* data = nullptr;
  uint32_t len = 0;
  if (!ReadWhole(key, BIG_p_RequestBuffer, &data, &len, followBranch, 0)) {
    *length = 0;
    return nullptr;
  }
  // An empty file has no terminator to find and would otherwise be taken for a damaged header.
  if (stripHeader && len != 0) {
    uint32_t header = HEAderBFFile::GetHeaderSize(data, len);
    if (header == 0xFFFFFFFFu) {
      *length = 0;
      return nullptr;
    }
    data += header;
    len -= header;
  }
  *length = len;
  return data;
}

// The caller owns the result and releases it with _MEM_Free. Unlike ReadFileTmp, an empty file
// gives null.
char* BFArchive::ReadFileTmpMustFree(uint32_t key, uint32_t* length, bool followBranch, bool stripHeader) {
  char* data = nullptr;
  uint32_t len = 0;
  *length = 0;
  if (!ReadWhole(key, AllocMustFree, &data, &len, followBranch, 0)) return nullptr;
  if (len == 0) {
    _MEM_Free(data);
    return nullptr;
  }
  if (stripHeader) {
    uint32_t header = HEAderBFFile::GetHeaderSize(data, len);
    if (header == 0xFFFFFFFFu) {
      _MEM_Free(data);
      return nullptr;
    }
    // The data moves down instead of the pointer moving up, because the caller frees the address
    // returned here. The extra byte carries the closing 0 along: with length 100 and a header of
    // 24, 77 bytes move and the length becomes 76.
    std::memmove(data, data + header, len - header + 1);
    len -= header;
  }
  *length = len;
  return data;
}

void BFArchive::LoadBinFileSizeGroup() {
  BAS_bfree(&m_StreamSizes);
  BAS_binit(&m_StreamSizes, 0);
  if (!IsFilePresent(BinFileSizeKey)) return;
  uint32_t len = 0;
  char* data = ReadFileTmpMustFree(BinFileSizeKey, &len, true, false);
  if (data == nullptr) return;
  host::ByteReader r(data, len);
  BAS_bfree(&m_StreamSizes);
  // Sized for all pairs at once, so the insertions below do not need to grow the array. Bytes
  // after the last full pair are ignored.
  BAS_binit(&m_StreamSizes, static_cast<int32_t>(len / 8));
  // Bulk mode: appended as read, sorted once.
  int32_t mode = BAS_bsortmode;
  // The mode affects every array in the process, so the caller's value is put back right after the
  // loop.
  BAS_bsortmode = 0;
  for (uint32_t i = 0; i < len / 8; ++i) {
    uint32_t key = r.U32();
    uint32_t size = r.U32();
    BAS_binsert(key, size, &m_StreamSizes);
  }
  BAS_bsortmode = mode;
  // GetStreamSize searches by halves and finds keys reliably only after this sort.
  BAS_bsort(&m_StreamSizes);
  _MEM_Free(data);
}

uint32_t BFArchive::GetStreamSize(uint32_t key) const {
  uintptr_t size = BAS_bsearch(key, &m_StreamSizes);
  return size == BAS_Cul_NotFound ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
}

void BFArchive::LoadVersionTag() {
  // Cleared first, so that an archive without a tag does not show that of the archive opened
  // before it.
  BIG_gsz_VersionTag[0] = 0;
  if (!IsFilePresent(BinFileVersionTagKey)) return;
  uint32_t len = 0;
  char* data = ReadFileTmpMustFree(BinFileVersionTagKey, &len, true, false);
  if (data == nullptr) return;
  // The text starts at offset 32 and at most 127 characters are copied, up to offset 158, so 256
  // bytes cover the copy. strncpy writes no closing 0 when the text fills the count, hence the
  // next line.
  if (len >= 256) {
    std::strncpy(BIG_gsz_VersionTag, data + 32, 127);
    BIG_gsz_VersionTag[127] = 0;
  }
  _MEM_Free(data);
}

// The archive owns each record and its key array. Pointers from GetWOLInfo end here, thus also on
// Close and on a reload.
void BFArchive::FreeWOLInfo() {
  for (auto& e : m_WOLInfo) {
    delete[] e.second->pul_Keys;
    delete e.second;
  }
  m_WOLInfo.clear();
  m_WOLKeys.clear();
}

void BFArchive::LoadWOLInfo(int32_t) {
  FreeWOLInfo();
  if (!IsFilePresent(BinFileWOLInfoKey)) {
    m_WOLInfo.reserve(10);
    return;
  }
  uint32_t len = 0;
  char* data = ReadFileTmpMustFree(BinFileWOLInfoKey, &len, true, false);
  if (data == nullptr) return;
  host::ByteReader r(data, len);
  uint32_t count = r.U32();
  // Host: each record takes at least 40 bytes, so a count beyond that is damage and bounds the array.
  m_WOLInfo.reserve(std::min<uint32_t>(count, len / 40));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = r.U32();
    uint32_t n = r.U32();
    // The rest of the record is n keys of 4 bytes and a 32-byte name. Checking it in 64 bits
    // before allocating keeps a damaged n from wrapping or asking for huge memory; the records
    // read so far are kept.
    if (r.failed() || static_cast<uint64_t>(n) * 4 + 32 > r.remaining()) break;
    WOLInfo* info = new WOLInfo;
    info->ul_NbKeys = n;
    info->pul_Keys = new uint32_t[n == 0 ? 1 : n];
    for (uint32_t k = 0; k < n; ++k) info->pul_Keys[k] = r.U32();
    r.Bytes(info->sz_Name, 32);
    // The name may fill all 32 bytes, so its last one is given up for the terminator.
    info->sz_Name[31] = 0;
    m_WOLInfo.emplace_back(key, info);
    m_WOLKeys.push_back(key);
  }
  // Only m_WOLInfo is sorted, for Find; m_WOLKeys stays in file order. Equal keys are all kept,
  // and as the sort is stable the lookup returns the one read first, the reverse of SortKeepLast.
  std::stable_sort(m_WOLInfo.begin(), m_WOLInfo.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  _MEM_Free(data);
}

// Null for an unknown key; otherwise the record still belongs to the archive.
const WOLInfo* BFArchive::GetWOLInfo(uint32_t key) const {
  const auto* e = Find(m_WOLInfo, key);
  return e == nullptr ? nullptr : e->second;
}

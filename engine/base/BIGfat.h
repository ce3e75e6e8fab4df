// The archive file and one opened archive. All engine data lives in one little-endian archive in which
// every file is named by a 32-bit data key: a 44-byte header ("BIG", version, table count, universe key),
// above version 42 an extended header (archive id and ten default keys), chained file allocation tables
// of (position, key) entries, and at each position a length word (bit 31: a branch file choosing a key
// per platform) followed by the file's bytes, optionally opened by an in-file header.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/BASarray.h"
#include "engine/base/BIGfile.h"

// The two "no key" values.
constexpr uint32_t BIG_C_InvalidKey = 0xFFFFFFFFu;
constexpr uint32_t BIG_C_NullKey = 0;
constexpr uint64_t BIG_C_InvalidPos = ~uint64_t{0};

// Special files, found by their fixed keys.
constexpr uint32_t BinFileWOLInfoKey = 0xFC000001u;
constexpr uint32_t BinFileSizeKey = 0xFC000002u;
constexpr uint32_t BinFileAIModelsKey = 0xFC000006u;
constexpr uint32_t BinFileIncrementalBinInfoKey = 0xFC000007u;
constexpr uint32_t BinFileFlashPackageKey = 0xFC000008u;
constexpr uint32_t BinFileTextPackageKey = 0xFC000009u;

constexpr uint32_t BIG_Cul_HeaderSize = 44;
constexpr uint32_t BIG_Cul_ExtendedHeaderSize = 44;
constexpr uint32_t BIG_Cul_ExtendedVersion = 42;  // versions above this have the extended header
constexpr uint32_t BIG_Cul_FatDescriptorSize = 24;
constexpr uint32_t BIG_Cul_FatEntrySize = 8;
constexpr uint32_t BIG_Cul_BranchFlag = 0x80000000u;
// Branch files are followed at most this deep; a deeper chain is damage (the console had no limit).
constexpr uint32_t BIG_Cul_MaxBranchDepth = 8;

// Read mode: 2 while a load stream is being read, else 0.
extern int32_t BIG_gi_ReadMode;
// The version tag of the last archive opened, from its version-tag file.
extern char BIG_gsz_VersionTag[128];

void BIG_SetBranchPlatform(uint32_t index);
uint32_t BIG_ul_GetBranchPlatform();

// The optional header that opens a file's data: 8-byte records up to and including the first one whose
// first word is 0xFFFFFFFF.
struct HEAderBFFile {
  // Its size in bytes; host: bounded by the data's length, all ones when no closing record lies within it.
  static uint32_t GetHeaderSize(const char* data, uint32_t length);
};

// The archive header (44 bytes) and, above version 42, the extended header (44 more): one field list,
// the extended fields 0 when absent.
struct BIG_tdst_Header {
  uint32_t ul_Magic;  // "BIG" and a zero byte
  uint32_t ul_Version;
  uint32_t aul_NotRead[7];
  uint32_t ul_NbFats;
  uint32_t ul_UniverseKey;
  uint32_t ul_ArchiveId;
  // The keys BIG_InitDefaultKeys takes: version tag, editor texture, default texture, debug-font texture,
  // debug-font descriptor, default graphic material, system script functions, icon, high-resolution and
  // normal loading textures.
  uint32_t aul_DefaultKeys[10];
};

// A file allocation table descriptor (24 bytes); the next descriptor lies just before the next table.
struct BIG_tdst_FatDescriptor {
  uint32_t ul_NbEntries;
  uint32_t ul_NotRead1;
  uint32_t ul_EntriesPos;
  uint32_t ul_NextEntriesPos;  // 0xFFFFFFFF for the last table
  uint32_t aul_NotRead[2];
};

struct WOLInfo {
  uint32_t ul_NbKeys;
  uint32_t* pul_Keys;
  char sz_Name[32];
};

class BFArchive {
 public:
  explicit BFArchive(uint32_t enabled);
  ~BFArchive();
  BFArchive(const BFArchive&) = delete;
  BFArchive& operator=(const BFArchive&) = delete;

  // 1 on success; 0 leaves the archive closed, with what is wrong in GetOpenFault().
  int32_t Open(const char* name, int32_t skipSpecialFiles);
  // Why the last Open failed ("" after one that succeeded): the file missing, or the damage found.
  const char* GetOpenFault() const { return m_szFault; }
  void Close();

  uint64_t SearchKeyToPos(uint32_t key) const;
  bool IsFilePresent(uint32_t key) const { return SearchKeyToPos(key) != BIG_C_InvalidPos; }
  bool IsFileValid(uint32_t key) const { return key != BIG_C_InvalidKey; }
  uint32_t GetFileLength(uint32_t key);
  uint64_t ReadNoSeek(uint32_t key, void* destination, uint32_t n);
  bool ReadAtPos(uint64_t position, void* destination, uint32_t n);

  // The file's data in the shared temporary buffer, zero-terminated, valid until the next temporary read;
  // null with length 0 when it cannot be read. Inside a load stream: the stream's next file.
  char* ReadFileTmp(uint32_t key, uint32_t* length, bool followBranch, bool stripHeader);
  // A new buffer of length + 1 bytes, zero-terminated, freed with _MEM_Free; null with length 0 for
  // an empty or missing file. Never reads from a load stream.
  char* ReadFileTmpMustFree(uint32_t key, uint32_t* length, bool followBranch, bool stripHeader);
  uint32_t ResolveBranch(const char* data, uint32_t length) const;

  bool IOSeek(uint64_t position, bool toEnd);
  // Bytes read, -1 on error.
  int64_t IORead(void* destination, uint32_t n);

  const WOLInfo* GetWOLInfo(uint32_t key) const;
  const std::vector<uint32_t>& GetWOLKeys() const { return m_WOLKeys; }
  uint32_t GetUniverseKey() const { return m_stHeader.ul_UniverseKey; }
  const BIG_tdst_Header& GetHeader() const { return m_stHeader; }
  const char* GetName() const { return m_szName; }
  uint32_t IsEnabled() const { return m_ulEnabled; }
  size_t GetFileCount() const { return m_KeyToPos.size(); }
  // The index-th key in ascending order.
  uint32_t GetKeyAt(size_t index) const {
    return index < m_KeyToPos.size() ? m_KeyToPos[index].first : BIG_C_InvalidKey;
  }

  void LoadBinFileSizeGroup();
  void LoadVersionTag();
  void LoadWOLInfo(int32_t flag);
  void FreeWOLInfo();
  // The stream size recorded for a key, 0xFFFFFFFF when none.
  uint32_t GetStreamSize(uint32_t key) const;

  // Speed mode: the load stream of a root key.
  void BeginSpeedMode(uint32_t key);
  void EndSpeedMode();
  int32_t Read_SpeedMode(char** pointer, uint32_t n);
  uint32_t GetDataFromStreamingBuffer(uint32_t min, char* destination, uint32_t max);
  uint32_t GetCurrentStreamKey() const { return m_ulCurrentStreamKey; }
  BIGfile_Stream& GetStream() { return m_Stream; }

  // Reader state of the one load stream read at a time.
  static char* sm_pReadBuffer;
  static uint32_t sm_iReadSize;
  static uint32_t sm_iDecompressedSize;
  static uint64_t sm_ul64ReadSeek;
  static uint8_t* sm_pCompressedBuffer_r;
  static uint8_t* sm_pCompressedBuffer;
  static uint32_t sm_iCompressedSize;
  static uint8_t* sm_pCompressedNextBlock;
  static uint32_t sm_iBinFileSize;
  static uint32_t sm_iBinFileReadSize;
  static uint32_t sm_ulSizeOfCurrentBinFile;
  static uint64_t sm_ul64ReadPos;
  static uint64_t sm_ul64RealSeek;
  // Host: set when the stream cannot go on (damaged block, impossible sizes, data that cannot arrive);
  // every later read of the stream fails at once instead of waiting.
  static bool sm_bStreamFailed;
  static bool sm_bStreamEnded;

 private:
  bool ReadHeader();
  bool ReadAllFATs();
  bool ReadWhole(uint32_t key, char* (*request)(uint32_t), char** data, uint32_t* length, bool followBranch,
                 uint32_t depth);
  bool Fill(uint32_t n);
  bool ReadExact(void* destination, uint32_t n);
  bool Fault(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool CheckEntries();

  BIG_tdst_Header m_stHeader;
  char m_szFault[192] = {};
  char m_szName[256];
  BIGfile_File m_File;
  std::vector<BIG_tdst_FatDescriptor> m_Fats;
  std::vector<std::pair<uint32_t, uint64_t>> m_KeyToPos;  // sorted by key
  BIGfile_Stream m_Stream;
  BAS_tdst_barray_ m_StreamSizes;                        // stream key to size
  std::vector<std::pair<uint32_t, WOLInfo*>> m_WOLInfo;  // sorted by key
  std::vector<uint32_t> m_WOLKeys;
  char m_szPath[512];
  uint32_t m_ulEnabled;
  uint32_t m_ulCurrentStreamKey;
  bool m_bOpen = false;
};

// The archive manager and the BIG module: the opened archives, the default and current archive, the maps
// from data keys to loaded objects and back (so a key is loaded once and shared), the speed-mode stream
// buffer, the engine's default keys and the shared temporary read buffer.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/base/BASarray.h"
#include "engine/base/BAShash.h"
#include "engine/base/BIGfat.h"
#include "engine/base/CriticalSections.h"

// The speed-mode stream buffer: the first 0x100000 bytes receive decompressed data, the rest compressed.
// Host: the archive's own buffer (the console's layout shared it with the graphics FIFO).
constexpr uint32_t BIG_Cul_BinBufferSize = 0x1D7800;
constexpr uint32_t BIG_Cul_ReadWindowSize = 0x100000;
extern uint8_t* BIG_BinBuffer;

// The shared temporary read buffer, set up by the application start.
extern char* BIG_gp_GlobalBuffer;
extern int32_t BIG_gi_GlobalBufferSize;
extern char* BIG_gp_GlobalSpecialBuffer;
extern int32_t BIG_gi_GlobalSpecialBufferSize;

// The engine's default keys, replaced from the default archive's extended header.
extern uint32_t BinFileVersionTagKey;
extern uint32_t Big_C_EditorTextureKey;
extern uint32_t Big_C_DefaultTextureKey;
extern uint32_t Big_C_DebugFontTextureKey;
extern uint32_t Big_C_DebugFontDescriptorKey;
extern uint32_t Big_C_GMatKey;
extern uint32_t Big_C_SystemAIFunctionKey;
extern uint32_t BinFileIconKey;
extern uint32_t BinFileLoadingTextureHigh;
extern uint32_t BinFileLoadingTextureNorm;

// Loader key control of the load streams: the key the next fetched files must bear instead of the key
// being resolved (0xFFFFFFFF: none), and whether the next file is taken whatever its key.
extern uint32_t LOA_g_KeyOverride;
extern bool LOA_g_OverrideKeyChecks;
void LOA_OverrideCurrentKey(uint32_t key);
void LOA_OverrideKeyChecks(bool flag);

class BFManager {
 public:
  static BFManager* sm_pInstance;
  static BFManager* GetInstance() { return sm_pInstance; }

  BFManager();
  ~BFManager();
  BFManager(const BFManager&) = delete;
  BFManager& operator=(const BFManager&) = delete;

  void Initialize() {}
  void Shutdown();

  // Null when the archive cannot be opened, with why in GetOpenFault().
  BFArchive* OpenArchive(const char* name, uint32_t enabled);
  const char* GetOpenFault() const { return m_szOpenFault; }
  void CloseArchive(BFArchive* archive);
  BFArchive* FindArchive(const char* name) const;
  BFArchive* GetDefaultBF() const { return m_pCurrent != nullptr ? m_pCurrent : m_pDefault; }
  BFArchive* GetDefaultArchive() const { return m_pDefault; }
  BFArchive* GetCurrentArchive() const { return m_pCurrent; }
  uint32_t GetArchiveCount() const { return m_ulCount; }
  void SelectBinaryArchive(uint32_t key);
  const WOLInfo* GetWOLInfo(uint32_t key) const;
  bool IsFilePresent(uint32_t key) const;
  // A key other than the invalid one, while an archive is enabled (asked for every reference resolved).
  bool IsFileValid(uint32_t key) const { return key != BIG_C_InvalidKey && m_ulEnabledCount != 0; }

  // Speed mode.
  void BeginSpeedMode(uint32_t key);
  void EndSpeedMode();
  uint32_t IsReadyToRead() const;
  char* IOFetchBuffer(uint32_t n, BFArchive* archive);
  char* IOFetchFile(uint32_t* length, BFArchive* archive);

  // Loaded-object maps: 0xFFFFFFFF when nothing is registered.
  // Inline: the loader asks it for nearly every reference it resolves.
  uintptr_t SearchAddressWithKey(uint32_t key) const {
    CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
    if (!m_bMaps) return BIG_C_InvalidKey;
    uintptr_t object = 0;
    return BAS_hsearch(&m_Forward, key, &object) ? object : BAS_Cul_NotFound;
  }
  // The memory SearchAddressWithKey will read for a key, asked for ahead (no lock: a hint only).
  void PrefetchKey(uint32_t key) const { BAS_hprefetch(&m_Forward, key); }
  uint32_t SearchKeyFromAddress(uintptr_t object) const;
  // Inline: the loader registers every object it loads. The reverse map takes the pair when it is next
  // asked (its room is made here, so that the pair goes to both maps or neither).
  void AddAddressWithKey(uint32_t key, uintptr_t object) {
    CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
    if (!m_bMaps) return;
    if (m_ulPending == m_ulPendingRoom ||
        2 * (static_cast<uint64_t>(m_Reverse.count) + m_ulPending + 1) > m_Reverse.capacity) [[unlikely]]
      if (!MakeReverseRoom()) return;
    uintptr_t previous = 0;
    if (BAS_hexchange(&m_Forward, key, object, &previous) == BAS_eInsert_Failed) return;
    m_pPending[m_ulPending++] = {object, key};
  }
  void DeleteAddress(uintptr_t object);
  // The kind a loader gave an object it made (its own number; 0 for none), kept while the key map lives:
  // the key map hands an object to every reference to its key, so a reference that expects one kind
  // checks it (a damaged archive may name one file as two kinds). Forgotten with the object's address.
  void SetObjectKind(uintptr_t object, uint8_t kind);
  uint8_t GetObjectKind(uintptr_t object) const;
  // Room in both maps for `count` more objects, made before a world's objects load, so that the maps do
  // not grow and rehash while they register (without the room they grow as needed).
  void ReserveAddresses(uint32_t count);
  void BeforeLoading();
  void AfterLoading();
  bool MapsExist() const { return m_bMaps; }

  static uint32_t KeyBucket(uint32_t key) { return ((key & 0xFF) + ((key >> 8) & 0xFF)) & 0xFF; }

 private:
  uint32_t m_ulCount = 0;
  std::vector<BFArchive*> m_Archives;
  // The open archives that are enabled (an archive's state is fixed when it opens).
  uint32_t m_ulEnabledCount = 0;
  BFArchive* m_pDefault = nullptr;
  char m_szOpenFault[192] = {};
  BFArchive* m_pCurrent = nullptr;
  // Host: both maps are hashed, so that registering each of a world's thousands of objects costs the
  // same whatever the count (the console kept 256 sorted buckets by key and a sorted array by address).
  // The reverse map is keyed by the full address, so objects placed by the host C library before the banks
  // exist are told apart too.
  BAS_tdst_hmap_ m_Forward;          // key -> address
  mutable BAS_tdst_hmap_ m_Reverse;  // address -> key, but for the pending pairs
  BAS_tdst_hmap_ m_Kinds;            // address -> kind, for the objects whose loaders name one
  // Pairs registered since the reverse map was last asked, in order; it has room for all of them.
  struct ReversePair {
    uintptr_t object;
    uint32_t key;
  };
  mutable ReversePair* m_pPending = nullptr;
  mutable uint32_t m_ulPending = 0;
  uint32_t m_ulPendingRoom = 0;
  bool m_bMaps = false;
  bool GrowPending(uint64_t pairs);
  bool MakeReverseRoom();
  void FlushReverse() const;
  void FreePending();
};

void BIG_InitModule();
void BIG_CloseModule();
void BIG_InitBuffers();
void BIG_InitDefaultKeys();
// The shared temporary buffer when the size fits it, else null; every request returns the same memory.
char* BIG_p_RequestBuffer(uint32_t size);
void BIG_FreeGlobalBuffer();
void BIG_FreeSpecialBuffer();

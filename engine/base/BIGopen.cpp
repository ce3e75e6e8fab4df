// The archive manager: archives by name, the default and current archive, and the maps that share loaded
// objects by key.
#include "engine/base/BIGopen.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/CriticalSections.h"
#include "engine/base/LOAref.h"
#include "framework/MEMdyn.h"

// Keeps the list of opened archives with one default and one current archive, and three hash maps
// used around loading: one keyed by data key and two by object address. Object-to-key pairs wait
// in a pending array and enter the reverse map only when an address is looked up or deleted, into
// room reserved beforehand. BeforeLoading empties the maps and turns them on; AfterLoading frees
// them and turns them off, after which lookups find nothing. The free functions start and stop the
// module, allocate the archive's buffer and copy the default keys, which needs a default archive
// to be open.
BFManager* BFManager::sm_pInstance = nullptr;

uint8_t* BIG_BinBuffer = nullptr;
char* BIG_gp_GlobalBuffer = nullptr;
int32_t BIG_gi_GlobalBufferSize = 0;
char* BIG_gp_GlobalSpecialBuffer = nullptr;
int32_t BIG_gi_GlobalSpecialBufferSize = 0;

// These ten are starting values, in force until BIG_InitDefaultKeys overwrites them from the
// default archive's header.
uint32_t BinFileVersionTagKey = 0xFC000003u;
uint32_t Big_C_EditorTextureKey = 0xED001001u;
uint32_t Big_C_DefaultTextureKey = 0x0E000007u;
uint32_t Big_C_DebugFontTextureKey = 0x0E000001u;
uint32_t Big_C_DebugFontDescriptorKey = 0x0E000002u;
uint32_t Big_C_GMatKey = 0x0E00000Bu;
uint32_t Big_C_SystemAIFunctionKey = 0xBB000006u;
uint32_t BinFileIconKey = 0x0E00000Cu;
uint32_t BinFileLoadingTextureHigh = 0xFC000004u;
uint32_t BinFileLoadingTextureNorm = 0xFC000005u;

BFManager::BFManager() {
  BAS_hinit(&m_Forward);
  BAS_hinit(&m_Reverse);
  BAS_hinit(&m_Kinds);
  // The manager built last becomes the instance; the destructor clears the pointer only if it
  // still names the object being destroyed.
  sm_pInstance = this;
}

BFManager::~BFManager() {
  Shutdown();
  BAS_hfree(&m_Forward);
  BAS_hfree(&m_Reverse);
  BAS_hfree(&m_Kinds);
  FreePending();
  if (sm_pInstance == this) sm_pInstance = nullptr;
}

void BFManager::Shutdown() {
  while (!m_Archives.empty()) CloseArchive(m_Archives.front());
}

BFArchive* BFManager::FindArchive(const char* name) const {
  if (name == nullptr) return nullptr;
  for (BFArchive* a : m_Archives)
    if (strcasecmp(a->GetName(), name) == 0) return a;
  return nullptr;
}

BFArchive* BFManager::OpenArchive(const char* name, uint32_t enabled) {
  m_szOpenFault[0] = 0;
  if (name == nullptr) return nullptr;
  // An archive already open is returned as it is, with the new enabled value ignored. Nothing
  // counts the users, so one CloseArchive ends it for all of them.
  if (BFArchive* open = FindArchive(name)) return open;
  BFArchive* archive = new BFArchive(enabled);
  bool madeDefault = m_pDefault == nullptr;
  // Set before Open, so code that runs inside Open already finds a default archive; it is taken
  // back if Open fails.
  if (madeDefault) m_pDefault = archive;
  if (!archive->Open(name, 0)) {
    // The text lives inside the archive, so it must be copied before the delete.
    std::snprintf(m_szOpenFault, sizeof(m_szOpenFault), "%s", archive->GetOpenFault());
    if (madeDefault) m_pDefault = nullptr;
    delete archive;
    return nullptr;
  }
  // Listed and counted only after a successful open, so the failure path has no counts to undo.
  m_Archives.push_back(archive);
  ++m_ulCount;
  if (archive->IsEnabled() != 0) ++m_ulEnabledCount;
  return archive;
}

void BFManager::CloseArchive(BFArchive* archive) {
  if (archive == nullptr) return;
  // Both pointers are dropped before the delete so neither dangles. No other open archive is
  // promoted: the default stays null until the next OpenArchive fills it.
  if (m_pDefault == archive) m_pDefault = nullptr;
  if (m_pCurrent == archive) m_pCurrent = nullptr;
  auto it = std::find(m_Archives.begin(), m_Archives.end(), archive);
  // The counts change only for a listed archive, but the delete below happens either way, so the
  // caller's pointer is dead after this call.
  if (it != m_Archives.end()) {
    m_Archives.erase(it);
    --m_ulCount;
    if (archive->IsEnabled() != 0) --m_ulEnabledCount;
  }
  delete archive;
}

void BFManager::SelectBinaryArchive(uint32_t key) {
  for (BFArchive* a : m_Archives) {
    // The archive opened first wins when several hold the key, and disabled ones take part, unlike
    // in IsFilePresent below.
    if (a->IsFilePresent(key)) {
      m_pCurrent = a;
      return;
    }
  }
  // When no archive holds the key, an earlier choice stays in force; the default steps in only if
  // there was none.
  if (m_pCurrent == nullptr) m_pCurrent = m_pDefault;
}

const WOLInfo* BFManager::GetWOLInfo(uint32_t key) const {
  for (BFArchive* a : m_Archives)
    if (const WOLInfo* info = a->GetWOLInfo(key)) return info;
  return nullptr;
}

bool BFManager::IsFilePresent(uint32_t key) const {
  for (BFArchive* a : m_Archives)
    if (a->IsEnabled() && a->IsFilePresent(key)) return true;
  return false;
}

void BFManager::FlushReverse() const {
  // The room was made when each pair came: no insertion fails here.
  for (uint32_t i = 0; i < m_ulPending; ++i) BAS_hinsert(&m_Reverse, m_pPending[i].object, m_pPending[i].key);
  // Both callers hold the archive map section, which keeps the array and this count in step.
  m_ulPending = 0;
}

void BFManager::FreePending() {
  _MEM_Free(m_pPending);
  m_pPending = nullptr;
  m_ulPending = m_ulPendingRoom = 0;
}

// Room for `pairs` pending pairs, doubling from 1,024.
bool BFManager::GrowPending(uint64_t pairs) {
  if (pairs <= m_ulPendingRoom) return true;
  // Asking for 3,000 pairs with no array yet goes 1,024, 2,048, 4,096. The sum is kept in 64 bits
  // so that neither it nor the doubling wraps.
  uint64_t room = m_ulPendingRoom == 0 ? 1024u : m_ulPendingRoom;
  while (room < pairs) room *= 2;
  if (room > 0x10000000u) return false;
  auto* grown =
      static_cast<ReversePair*>(_MEM_p_Alloc(static_cast<uint32_t>(room * sizeof(ReversePair)), nullptr));
  if (grown == nullptr) return false;
  if (m_ulPending != 0) std::memcpy(grown, m_pPending, m_ulPending * sizeof(ReversePair));
  // The old array is released only after the new one exists and holds its pairs, so a failed
  // allocation loses nothing.
  _MEM_Free(m_pPending);
  m_pPending = grown;
  m_ulPendingRoom = static_cast<uint32_t>(room);
  return true;
}

bool BFManager::MakeReverseRoom() {
  if (!GrowPending(static_cast<uint64_t>(m_ulPending) + 1)) return false;
  // Counts the pairs still waiting as well as the new one: 500 in the map and 20 pending ask for
  // 521. Reserving only for the new pair would let FlushReverse run out of room.
  return BAS_hreserve(&m_Reverse, m_Reverse.count + m_ulPending + 1);
}

void BFManager::ReserveAddresses(uint32_t count) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
  if (!m_bMaps) return;
  // Makes room for a whole batch at once: 20 pending and a count of 1,000 ask for 1,021 places.
  // Failure is not reported, as this only prepares; MakeReverseRoom checks again for its own pair.
  const uint64_t pending = static_cast<uint64_t>(m_ulPending) + count + 1;
  if (!GrowPending(pending)) return;
  BAS_hreserve(&m_Forward,
               static_cast<uint32_t>(std::min<uint64_t>(m_Forward.count + uint64_t{count}, UINT32_MAX)));
  BAS_hreserve(&m_Reverse, static_cast<uint32_t>(m_Reverse.count + pending));
}

uint32_t BFManager::SearchKeyFromAddress(uintptr_t object) const {
  CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
  if (!m_bMaps) return BIG_C_InvalidKey;
  // Without this, an object whose pair is still pending would look unknown.
  FlushReverse();
  uintptr_t key = 0;
  return BAS_hsearch(&m_Reverse, object, &key) ? static_cast<uint32_t>(key) : BIG_C_InvalidKey;
}

void BFManager::DeleteAddress(uintptr_t object) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
  if (!m_bMaps) return;
  uintptr_t kind = 0;
  // Removed before the early return below, so an object that has a kind but no key is cleared too.
  // A kind left behind would pass to the next object allocated at the same address.
  BAS_hdelete(&m_Kinds, object, &kind);
  // Pending pairs must go in first: one for this object would otherwise survive the delete and
  // bring the dead address back at the next flush.
  FlushReverse();
  uintptr_t key = 0, removed = 0;
  if (!BAS_hdelete(&m_Reverse, object, &key)) return;
  // The forward map is keyed by data key, so its entry can only be reached with the key the
  // reverse map has just given up.
  BAS_hdelete(&m_Forward, key, &removed);
}

void BFManager::SetObjectKind(uintptr_t object, uint8_t kind) {
  CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
  if (m_bMaps) BAS_hinsert(&m_Kinds, object, kind);
}

uint8_t BFManager::GetObjectKind(uintptr_t object) const {
  CriticalSections::AutoSection cs(CriticalSections::eCS_ArchiveMaps);
  uintptr_t kind = 0;
  // 0 stands both for an object without a recorded kind and for maps that are off.
  return m_bMaps && BAS_hsearch(&m_Kinds, object, &kind) ? static_cast<uint8_t>(kind) : 0;
}

void BFManager::BeforeLoading() {
  LOA_Lock lock;
  BAS_hclear(&m_Forward);
  BAS_hclear(&m_Reverse);
  BAS_hclear(&m_Kinds);
  // Only the count is reset; the array keeps its room for this load, and AfterLoading is what
  // frees it.
  m_ulPending = 0;
  BAS_hreserve(&m_Forward, 10000);
  BAS_hreserve(&m_Reverse, 10000);
  // Turned on after the maps have been emptied and given their first room.
  m_bMaps = true;
  LOA_ResetRing();
}

void BFManager::AfterLoading() {
  LOA_Lock lock;
  BAS_hfree(&m_Forward);
  BAS_hfree(&m_Reverse);
  BAS_hfree(&m_Kinds);
  FreePending();
  // From here SearchKeyFromAddress answers BIG_C_InvalidKey, GetObjectKind answers 0, and deletes
  // and reservations do nothing.
  m_bMaps = false;
  LOA_ResetRing();
}

void BIG_InitModule() {
  // The manager is not created here, it must already exist to be initialised; the loader is
  // started either way. BIG_CloseModule undoes the two in reverse order, so the loader stops while
  // the archives are still open.
  if (BFManager::GetInstance() != nullptr) BFManager::GetInstance()->Initialize();
  LOA_InitModule();
}

void BIG_CloseModule() {
  LOA_CloseModule();
  if (BFManager::GetInstance() != nullptr) BFManager::GetInstance()->Shutdown();
}

void BIG_InitBuffers() {
  // Repeated calls keep the first buffer.
  if (BIG_BinBuffer != nullptr) return;
  // The second bank's allocator when the engine has made it, else the default one: the archive keeps its
  // own buffer either way.
  if (GetMEM2Allocator() != nullptr)
    BIG_BinBuffer = static_cast<uint8_t*>(_MEM_p_AllocAlign2(BIG_Cul_BinBufferSize, 32, "BIG_BinBuffer"));
  // This one test covers both a missing second bank and an allocation there that failed.
  if (BIG_BinBuffer == nullptr)
    BIG_BinBuffer = static_cast<uint8_t*>(_MEM_p_AllocAlign(BIG_Cul_BinBufferSize, 32, "BIG_BinBuffer"));
}

void BIG_InitDefaultKeys() {
  BFManager* m = BFManager::GetInstance();
  BFArchive* a = m == nullptr ? nullptr : m->GetDefaultArchive();
  if (a == nullptr) return;
  // The order must match aul_DefaultKeys, since entry i receives header field i. Values are copied
  // as found, so a 0 in the header replaces the built-in key.
  uint32_t* keys[10] = {&BinFileVersionTagKey,         &Big_C_EditorTextureKey,
                        &Big_C_DefaultTextureKey,      &Big_C_DebugFontTextureKey,
                        &Big_C_DebugFontDescriptorKey, &Big_C_GMatKey,
                        &Big_C_SystemAIFunctionKey,    &BinFileIconKey,
                        &BinFileLoadingTextureHigh,    &BinFileLoadingTextureNorm};
  for (uint32_t i = 0; i < 10; ++i) *keys[i] = a->GetHeader().aul_DefaultKeys[i];
}

char* BIG_p_RequestBuffer(uint32_t size) {
  // The sign is tested before the cast, because -1 would turn into 4,294,967,295 and let every
  // size through. Nothing is allocated or set aside: each successful request gets the same buffer,
  // so a later user overwrites an earlier one.
  if (BIG_gp_GlobalBuffer == nullptr || BIG_gi_GlobalBufferSize < 0 ||
      size > static_cast<uint32_t>(BIG_gi_GlobalBufferSize))
    return nullptr;
  return BIG_gp_GlobalBuffer;
}

// The special buffer is freed only while the engine exits; nothing in this system sets it, so outside
// the exit there is nothing to do here.
void BIG_FreeGlobalBuffer() {}

void BIG_FreeSpecialBuffer() {
  if (BIG_gp_GlobalSpecialBuffer != nullptr) _MEM_Free(BIG_gp_GlobalSpecialBuffer);
  // Cleared together with the size, so a second call frees nothing.
  BIG_gp_GlobalSpecialBuffer = nullptr;
  BIG_gi_GlobalSpecialBufferSize = 0;
}

/*
 * Turns raw file bytes into the package key set, sound banks and inaudible-sector lists, all
 * parsed through one bounds-checked reader. Banks and sector lists come from the default archive
 * through callbacks that return the new object's address as an integer, or 0 on failure. That same
 * address is withdrawn from the archive manager before the object is deleted. Package keys come
 * from a device file instead and decide which packages the sound engine is asked to load. The
 * sector query keeps its last answer in static state, shared by all callers.
 */
#include "engine/audio/AudioData.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManagerStatus.h"
#include "engine/audio/RuloInterface.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "framework/devicemanager.h"
#include "framework/file.h"
#include "platform/host/bytes.h"

namespace {

// A little-endian reader that refuses to read past its end: a field that does not fit is not read and
// the reader stays where it was.
class Reader {
 public:
  // Null data counts as zero bytes, so reads of a field then fail instead of touching the pointer.
  Reader(const uint8_t* data, uint32_t size)
      : m_reader(data, data != nullptr ? size : 0, host::Endian::kLittle) {}
  bool U32(uint32_t& out) {
    if (Left() < 4) return false;
    out = m_reader.U32();
    return true;
  }
  bool I32(int32_t& out) {
    uint32_t value = 0;
    if (!U32(value)) return false;
    out = static_cast<int32_t>(value);
    return true;
  }
  bool Bytes(char* out, uint32_t count) {
    if (Left() < count) return false;
    // A null destination skips the bytes, still within the bounds check.
    return out != nullptr ? m_reader.Bytes(out, count) : m_reader.Skip(count);
  }
  uint32_t Left() const { return static_cast<uint32_t>(m_reader.remaining()); }
  uint32_t Pos() const { return static_cast<uint32_t>(m_reader.offset()); }

 private:
  host::ByteReader m_reader;
};

constexpr uint32_t kNameSize = 255;

// The key's file in the archive's temporary buffer; null for a missing or empty file.
const uint8_t* ReadArchiveFile(uint32_t key, uint32_t* size) {
  *size = 0;
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return nullptr;
  // The callbacks parse this buffer before they return and copy what they keep, so no object
  // points into it.
  const char* data = archive->ReadFileTmp(key, size, true, false);
  if (data == nullptr || *size == 0) return nullptr;
  return reinterpret_cast<const uint8_t*>(data);
}

// Must get the address the load callback returned, and run before the object is deleted.
void ForgetAddress(const void* object) {
  if (BFManager* manager = BFManager::GetInstance())
    manager->DeleteAddress(reinterpret_cast<uintptr_t>(object));
}

}  // namespace

// ---- Package list -----------------------------------------------------------------------------------

bool AUDIO_ReadAudioInfo(const uint8_t* data, uint32_t size, std::set<uint32_t>& keys) {
  keys.clear();
  Reader reader(data, size);
  uint32_t count = 0;
  if (!reader.U32(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t key = 0;
    if (!reader.U32(key)) {
      // A key read past the end counts as 0xFFFFFFFF; so do all after it, and the set keeps it once.
      keys.insert(0xFFFFFFFFu);
      // A count of 3 followed by only two keys gives those two, 0xFFFFFFFF and false.
      return false;
    }
    keys.insert(key);
  }
  return true;
}

CLoadingManager* CLoadingManager::ms_pInstance = nullptr;

void CLoadingManager::CreateInstance() {
  if (ms_pInstance == nullptr) ms_pInstance = new CLoadingManager;
}

void CLoadingManager::DeleteInstance() {
  delete ms_pInstance;
  ms_pInstance = nullptr;
}

bool CLoadingManager::Initialize() {
  // The result is ignored on purpose of the flow: a missing or short list still initialises the
  // manager.
  LoadAudioInfoFile();
  return true;
}

bool CLoadingManager::LoadAudioInfoFile(const char* path) {
  // Cleared before the first possible failure, so a failed reload leaves no old keys behind.
  m_Keys.clear();
  Quor::DeviceManager* devices = Quor::DeviceManager::pRef;
  if (devices == nullptr) return false;
  Quor::File* file = devices->Open(path, 9);
  if (file == nullptr) return false;
  // The list is small: a count and 4 bytes a package; a file above 1 MiB is not one.
  constexpr uint32_t kMaxSize = 1u << 20;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  bool ok = true;
  for (;;) {
    uint32_t got = 0;
    const bool read = file->Read(chunk, sizeof chunk, &got);
    // Bytes are appended before the result is checked, so a last partial chunk counts even when
    // the read reports false.
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > kMaxSize) ok = false;
    if (!read || got == 0 || !ok) break;
  }
  devices->Close(file);
  if (!ok) return false;
  // A short list still gives the keys it holds.
  return AUDIO_ReadAudioInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), m_Keys);
}

void* CLoadingManager::LoadPackage(uint32_t key) {
  if (m_Keys.count(key) == 0) return nullptr;
  return CRuloInterface::LoadPackage(key);
}

bool CLoadingManager::UnloadPackage(void* handle) { return CRuloInterface::UnloadPackage(handle); }

bool CLoadingManager::UnloadPackage(const char* name) {
  if (name == nullptr || name[0] != '0' || name[1] != 'x') return false;
  char* end = nullptr;
  const unsigned long key = std::strtoul(name + 2, &end, 16);
  // Refuses a name with no digits after the prefix or with trailing characters. The range check
  // matters where unsigned long has 64 bits. "0x0000001a" gives key 26.
  if (end == name + 2 || *end != '\0' || key > 0xFFFFFFFFul) return false;
  return CRuloInterface::UnloadPackageOfKey(static_cast<uint32_t>(key));
}

// ---- Audio logger -----------------------------------------------------------------------------------

CAudioLogger CAudioLogger::ms_Instance;

CAudioLogger::~CAudioLogger() {
  Quor::DeviceManager* devices = Quor::DeviceManager::pRef;
  for (Quor::File*& file : m_pFiles) {
    if (file != nullptr && devices != nullptr) devices->Close(file);
    file = nullptr;
  }
}

void CAudioLogger::Log(const char*, ...) const {}

// ---- Sound banks ------------------------------------------------------------------------------------

CAudioBank::CAudioBank(uint32_t count) {
  m_uiEventCount = count;
  // The trailing parentheses set every slot to null, which marks an absent event and is harmless
  // to delete.
  m_ppEvents = count != 0 ? new SSoundEvent*[count]() : nullptr;
}

CAudioBank::~CAudioBank() { FreeEvents(); }

void CAudioBank::FreeEvents() {
  for (uint32_t i = 0; i < m_uiEventCount; ++i) delete m_ppEvents[i];
  delete[] m_ppEvents;
  // Resetting pointer and count makes a second call harmless and lets a load install a new table.
  m_ppEvents = nullptr;
  m_uiEventCount = 0;
}

bool CAudioBank::RemoveRef() {
  // A new bank starts at 0 references, so a holder must call AddRef first. After a true result the
  // bank is gone and must not be used.
  if (--m_iRefCount > 0) return false;
  ForgetAddress(this);
  delete this;
  return true;
}

const SSoundEvent* CAudioBank::pst_GetSoundEventFromIndex(uint32_t index) const {
  // Null means either an index past the end or a slot the file marks as absent.
  return index < m_uiEventCount ? m_ppEvents[index] : nullptr;
}

uint32_t CAudioBank::Load(const uint8_t* data, uint32_t size) {
  Reader reader(data, size);
  int32_t version = 0;
  if (!reader.I32(version)) return 0;
  if (version != 1) return reader.Pos();
  const uint32_t body = AUDIO_SoundBank_Load_Version_1(this, data + reader.Pos(), size - reader.Pos());
  // Adds the version word to the body: an empty version-1 bank has a body of 255 + 4 bytes, so
  // this returns 263.
  return body != 0 ? reader.Pos() + body : 0;
}

uint32_t AUDIO_SoundBank_Load_Version_1(CAudioBank* bank, const uint8_t* data, uint32_t size) {
  Reader reader(data, size);
  char name[kNameSize];
  uint32_t count = 0;
  // Each slot takes at least its 4-byte presence word, so a count above a quarter of the bytes
  // left cannot be true. With 40 bytes left at most 10 slots pass, which bounds the allocation
  // below by the data size.
  if (!reader.Bytes(name, kNameSize) || !reader.U32(count) || count > reader.Left() / 4) return 0;
  // Read into a new table first, so that damaged data leaves the bank as it was.
  SSoundEvent** events = count != 0 ? new SSoundEvent*[count]() : nullptr;
  bool ok = true;
  for (uint32_t i = 0; i < count && ok; ++i) {
    int32_t present = 0;
    ok = reader.I32(present);
    // An absent event takes only these 4 bytes. A present one takes 4 + 255 + 36 = 295.
    if (!ok || present == 0) continue;
    SSoundEvent* event = new SSoundEvent;
    // Stored before its fields are read, so the cleanup below also frees a half-read event.
    events[i] = event;
    ok = reader.Bytes(nullptr, kNameSize);
    // The order of this table is the file order of the words.
    int32_t* const fields[] = {&event->i_Kept0, &event->i_EventId, &event->i_AudioType,
                               &event->i_Kept3, &event->i_Kept4,   &event->i_Kept5,
                               &event->i_Kept6, &event->i_Kept7,   &event->i_Kept8};
    for (int32_t* field : fields) ok = ok && reader.I32(*field);
  }
  if (!ok) {
    for (uint32_t i = 0; i < count; ++i) delete events[i];
    delete[] events;
    return 0;
  }
  // Nothing can fail in the parse from here on, so the old events can go.
  bank->FreeEvents();
  std::memcpy(bank->m_szName, name, kNameSize);
  // Cuts the name to 254 characters, as the file's 255 bytes need not hold a terminator.
  bank->m_szName[kNameSize - 1] = '\0';
  bank->m_ppEvents = events;
  bank->m_uiEventCount = count;
  return reader.Pos();
}

uintptr_t CAudioBank::SND_ul_CallbackLoadAudioBank(uint32_t key) {
  uint32_t size = 0;
  const uint8_t* data = ReadArchiveFile(key, &size);
  if (data == nullptr) return 0;
  CAudioBank* bank = new CAudioBank(10);
  // An unknown version returns 4, not 0, so such a bank is kept with its ten empty slots.
  if (bank->Load(data, size) == 0) {
    delete bank;
    return 0;
  }
  return reinterpret_cast<uintptr_t>(bank);
}

// ---- Inaudible sectors ------------------------------------------------------------------------------

SInaudibleSector* CInaudibleSectors::ms_pLastInaudibleSector = nullptr;
// No engine time is negative, so the first query walks the reports.
double CInaudibleSectors::ms_fTimeToSetSectorInaudible = -1.0;

SInaudibleSector* CInaudibleSectors::Read(const uint8_t* data, uint32_t size, uint32_t entrySize) {
  if (data == nullptr || size == 0 || (entrySize != 4 && entrySize != 8) || size % entrySize != 0)
    return nullptr;
  const uint32_t count = size / entrySize;
  std::vector<uint32_t> keys(count);
  Reader reader(data, size);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t skipped = 0;
    reader.U32(keys[i]);
    if (entrySize == 8) reader.U32(skipped);
    // Contains searches by halving, so the order must hold. Equal neighbours are refused as well.
    if (i > 0 && !(keys[i - 1] < keys[i])) return nullptr;
  }
  SInaudibleSector* sector = new SInaudibleSector;
  sector->count = count;
  sector->keys = new uint32_t[count];
  std::memcpy(sector->keys, keys.data(), count * sizeof(uint32_t));
  return sector;
}

uintptr_t CInaudibleSectors::Callback(uint32_t key) {
  uint32_t size = 0;
  const uint8_t* data = ReadArchiveFile(key, &size);
  if (data == nullptr) return 0;
  // The entry size cannot be told from the data: 16 bytes are two keys with skipped words, or four
  // bare keys.
  const uint32_t entrySize = LOA_gb_SpeedMode != 0 && BIG_gi_ReadMode == 2 ? 4 : 8;
  return reinterpret_cast<uintptr_t>(Read(data, size, entrySize));
}

void CInaudibleSectors::Destroy(SInaudibleSector** sector) {
  if (sector == nullptr || *sector == nullptr) return;
  // Without this, GetCurrent could go on returning the freed list.
  if (ms_pLastInaudibleSector == *sector) ms_pLastInaudibleSector = nullptr;
  ForgetAddress(*sector);
  delete[](*sector)->keys;
  delete *sector;
  *sector = nullptr;
}

// Orders two keys by value. A 32-bit difference of the keys, as a signed result, would wrap for keys
// 2^31 or more apart and send the search the wrong way.
int32_t CInaudibleSectors::CompareULONG(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

bool CInaudibleSectors::Contains(const SInaudibleSector* sector, uint32_t worldKey) {
  if (sector == nullptr) return false;
  uint32_t low = 0;
  uint32_t high = sector->count;
  // The key, if present, lies in [low, high). For 30 in {10, 20, 30}, mid is 1, low becomes 2, and
  // the next step finds it.
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const int32_t order = CompareULONG(sector->keys[mid], worldKey);
    if (order < 0) {
      low = mid + 1;
    } else if (order > 0) {
      high = mid;
    } else {
      return true;
    }
  }
  return false;
}

SInaudibleSector* CInaudibleSectors::GetCurrent() {
  const double now = CAudioManagerStatus::Now();
  // Without both hooks the last list stays in force, so one given through SetCurrent is kept.
  if (now == ms_fTimeToSetSectorInaudible || AudioHooks().pfn_GetMainActor == nullptr ||
      AudioHooks().pfn_FindActorSector == nullptr)
    return ms_pLastInaudibleSector;
  const OBJ_tdst_GameObject_* actor = AudioHooks().pfn_GetMainActor(0);
  void* sector = nullptr;
  if (actor != nullptr && AudioHooks().pfn_FindActorSector(actor, &sector)) {
    // The time is stored only when a sector lookup succeeds, so a failed one is tried again within
    // the same engine time and the former list stays. A successful lookup may give null, which
    // clears the list.
    ms_pLastInaudibleSector = static_cast<SInaudibleSector*>(sector);
    ms_fTimeToSetSectorInaudible = now;
  }
  return ms_pLastInaudibleSector;
}

// With no list in force, every world counts as audible.
bool CInaudibleSectors::IsAudibleInWorld(uint32_t worldKey) { return !Contains(GetCurrent(), worldKey); }

// Project settings, project loading, and the event fix-up.
#include "sound/engine/data/RuloProjectSettings.h"

#include <cstring>
#include <new>

#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/data/SndDataDirectories.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace Rulo {

namespace {

// Holds the one settings object and turns a loaded project or event into data the engine can use.
// Loading a project starts with a bounds check of its five record tables. Initialize then picks a
// loading mode from the head and copies the records into heap blocks, which id tables find by id.
// The initialised flag, loading mode and localised flag live as atomic words in the repository, so
// they can be read without the settings object. Destroying the settings frees the tables, undoes
// the mode's setup and clears the flag, which a new Initialize requires. Event fix-up is separate:
// it replaces ids inside a loaded event with registry indices.
RuloProjectSettings* g_pSettings = nullptr;

RuloRepository* Repository() { return CDynamicSingleton<RuloRepository>::Instance(); }
int32_t AtomicGet(const int32_t& word) { return __atomic_load_n(&word, __ATOMIC_SEQ_CST); }
void AtomicSet(int32_t& word, int32_t value) { __atomic_exchange_n(&word, value, __ATOMIC_SEQ_CST); }

// Head offsets of the five tables (offset word, count word) and their record sizes.
struct TableField {
  uint32_t offset;
  uint32_t recordSize;
};
// Each table takes two head words, so the count sits at offset + 4: the first table has its offset
// at 172 and its count at 176. The five pairs fill bytes 172 to 211, right before the 16-byte
// block at 212. The position here is also the index into m_tables, and Initialize treats 2 and 3
// specially, so the order must not change.
constexpr TableField kTables[5] = {{172, kReverbPresetSize},
                                   {180, kOcclusionPresetSize},
                                   {188, kMultitrackChannelSize},
                                   {196, kSoundTextureSize},
                                   {204, kMultilayerParameterSize}};

}  // namespace

// ---- Id tables ---------------------------------------------------------------------------------

void** ProjectIdTable::Find(uint32_t id) {
  // The last hit is answered from the cached slot. The null test matters because a miss also
  // records its id, and because a freed table has last id 0 with no slot.
  if (id == m_ulLastId && m_ppLastSlot != nullptr) return m_ppLastSlot;
  m_ulLastId = id;
  m_ppLastSlot = nullptr;
  if (m_pFirst == m_pLast) return nullptr;
  Pair* front = m_pFirst;
  Pair* back = m_pLast - 1;
  // Scans from both ends towards the middle, so the pairs need no sorting. With five pairs it
  // compares 0 and 4, then 1 and 3, then 2 with itself, and stops once the pointers cross.
  while (front <= back) {
    if (front->id == id) return m_ppLastSlot = &front->record;
    if (back->id == id) return m_ppLastSlot = &back->record;
    ++front;
    --back;
  }
  return nullptr;
}

// Expects an empty table: the new array replaces m_pFirst without freeing or copying what was
// there. A count of zero allocates nothing and leaves Append to grow the table on demand.
bool ProjectIdTable::Reserve(uint32_t count) {
  if (count == 0) return true;
  Pair* storage = static_cast<Pair*>(RuloExt::Memory::Alloc(count * static_cast<uint32_t>(sizeof(Pair)), 4));
  if (storage == nullptr) return false;
  m_pFirst = m_pLast = storage;
  m_ulCapacity = count;
  return true;
}

// Adds without looking for a duplicate, so the caller calls Find first. On false the table is
// unchanged and the record still belongs to the caller.
bool ProjectIdTable::Append(uint32_t id, void* record) {
  if (Size() >= m_ulCapacity) {
    // The + 1 guarantees growth from small sizes, where the product rounds down: capacity 0
    // becomes 1, 1 becomes 2, 2 becomes 4 and 10 becomes 17.
    const uint32_t grown = static_cast<uint32_t>(static_cast<float>(m_ulCapacity) * 1.618f) + 1;
    Pair* storage = static_cast<Pair*>(RuloExt::Memory::Alloc(grown * static_cast<uint32_t>(sizeof(Pair)), 4));
    if (storage == nullptr) return false;
    const uint32_t size = Size();
    if (size != 0) std::memcpy(storage, m_pFirst, size * sizeof(Pair));
    RuloExt::Memory::Free(m_pFirst, 4);
    m_pFirst = storage;
    m_pLast = storage + size;
    m_ulCapacity = grown;
  }
  m_pLast->id = id;
  m_pLast->record = record;
  ++m_pLast;
  // Pointing the cache at the new pair also drops a slot that could still point into the array
  // freed by growth.
  m_ulLastId = id;
  m_ppLastSlot = &(m_pLast - 1)->record;
  return true;
}

// Frees the pair array but not the records it points to; FreeMemory releases those first.
// Resetting the cache keeps Find from returning a slot in freed memory.
void ProjectIdTable::FreeArray() {
  RuloExt::Memory::Free(m_pFirst, 4);
  m_pFirst = m_pLast = nullptr;
  m_ulCapacity = 0;
  m_ulLastId = 0;
  m_ppLastSlot = nullptr;
}

// ---- Settings --------------------------------------------------------------------------------------

RuloProjectSettings* RuloProjectSettings::Instance() {
  // Creation takes no lock, and null is returned when the allocation fails, so callers test the
  // result.
  if (g_pSettings == nullptr) {
    void* memory = RuloExt::Memory::Alloc(sizeof(RuloProjectSettings), 4);
    if (memory != nullptr) g_pSettings = new (memory) RuloProjectSettings();
  }
  return g_pSettings;
}

RuloProjectSettings* RuloProjectSettings::InstanceIfCreated() { return g_pSettings; }

void RuloProjectSettings::Destroy() {
  if (g_pSettings == nullptr) return;
  g_pSettings->~RuloProjectSettings();
  RuloExt::Memory::Free(g_pSettings, 4);
  g_pSettings = nullptr;
}

// The post-deinit hook runs even if no project was accepted, whereas the mode's teardown needs the
// initialised flag. That flag is cleared last, so the teardown functions still see an initialised
// project.
RuloProjectSettings::~RuloProjectSettings() {
  FreeMemory();
  Private::DataLoadHooks& hooks = Private::GetDataLoadHooks();
  if (hooks.postDesInitEngineConf != nullptr) hooks.postDesInitEngineConf();
  if (IsInitialized()) {
    const int32_t mode = AtomicGet(Repository()->m_lProjectLoadingMode);
    if (mode == 2) Private::SND_fn_bDesInitDataLoadSnd_Atomic();
    if (mode == 3) SND_fn_bDesInitDataLoadSnd_Package();
    AtomicSet(Repository()->m_lProjectInitialised, 0);
  }
}

bool RuloProjectSettings::IsValid(const uint8_t* head) {
  const int32_t version = static_cast<int32_t>(ReadBE32(head, 0));
  uint32_t major = kSoundEngineMajorVersion, minor = kSoundEngineMinorVersion;
  Private::DataEngineVersion(&major, &minor);
  // The version word packs major into the high half and minor into the low half: major 1, minor 2
  // gives 0x00010002. It must match exactly, so a different minor version is refused too.
  if (version != static_cast<int32_t>(major << 16 | minor)) return false;
  // A non-zero word at 132 marks a localised project, which is refused until a current language
  // directory has been set.
  if (ReadBE32(head, 132) != 0 && SND_fn_csGetCurrentLangDirectory().GetLength() == 0) return false;
  return true;
}

bool RuloProjectSettings::IsInitialized() { return AtomicGet(Repository()->m_lProjectInitialised) != 0; }

// Gives -1 without an initialised project, because the repository's mode word alone may hold a
// value from a failed or earlier initialisation.
int32_t RuloProjectSettings::GetLoadingMode() {
  return IsInitialized() ? AtomicGet(Repository()->m_lProjectLoadingMode) : -1;
}

// Copies what it needs out of the project object, so the settings do not point into the object's
// data afterwards. A second project is refused until the settings are destroyed. The mode, the
// localised flag and the scalar settings are stored before the tables are built and are not rolled
// back on failure; the initialised flag tells whether they count.
int32_t RuloProjectSettings::Initialize(const SNDObjectHandlePriv& handle) {
  if (IsInitialized()) return kResultFail;
  const uint8_t* head = reinterpret_cast<const uint8_t*>(handle.GetNativePtr());
  if (!handle || head == nullptr) return kResultInvalidArg;
  // Only an object built by the project loader has the head and checked tables read below; any other
  // kind loaded under the project's id is refused rather than read past its end.
  if ((handle.GetUserData() & 0xF0000000u) != SND_AtomicType_Project) return kResultInvalidArg;
  if (!IsValid(head)) return kResultInvalidArg;
  // The name field may fill all 128 bytes with no terminator, so the copy has one extra byte for
  // the zero that the string compare needs.
  char mode[129];
  std::memcpy(mode, head + 4, 128);
  mode[128] = 0;
  RuloRepository* repository = Repository();
  if (SND_fn_lStriCmp(mode, "ATOMIC") == 0) {
    if (!Private::SND_fn_bInitDataLoadSnd_Atomic()) return kResultFail;
    AtomicSet(repository->m_lProjectLoadingMode, 2);
  } else if (SND_fn_lStriCmp(mode, "PACKAGE") == 0) {
    AtomicSet(repository->m_lProjectLoadingMode, 3);
  } else {
    return kResultInvalidArg;
  }
  AtomicSet(repository->m_lProjectLocalised, static_cast<int32_t>(ReadBE32(head, 132)));
  m_ulWord136 = ReadBE32(head, 136);
  m_lPrefetchLength = static_cast<int32_t>(ReadBE32(head, 156));
  m_ulMaxStreams = ReadBE32(head, 140);
  m_stObstruction.useSoftwareFilter = static_cast<int32_t>(ReadBE32(head, 160));
  // The word is read in big-endian order and its bits are then copied unchanged, since an
  // assignment would convert the integer's value instead of keeping its bit pattern.
  uint32_t bits = ReadBE32(head, 164);
  std::memcpy(&m_stObstruction.cutOffFull, &bits, 4);
  bits = ReadBE32(head, 168);
  std::memcpy(&m_stObstruction.cutOffNone, &bits, 4);
  std::memcpy(m_block212, head + 212, 16);
  std::memcpy(m_block228, head + 228, 16);

  // Table offsets count from the end of the head, the same base SND_LoadProject uses for its
  // bounds check. The loop below relies on that check and does not repeat it.
  const uint8_t* data = head + kProjectHeadSize;
  bool ok = true;
  for (uint32_t t = 0; t < 5 && ok; ++t) {
    const uint32_t offset = ReadBE32(head, kTables[t].offset);
    const uint32_t count = ReadBE32(head, kTables[t].offset + 4);
    if (count == 0) continue;
    ok = m_tables[t].Reserve(count);
    for (uint32_t i = 0; i < count && ok; ++i) {
      const uint8_t* record = data + offset + i * kTables[t].recordSize;
      const uint32_t id = ReadBE32(record, 0);
      void* block = nullptr;
      // Table 2 takes just the id from its record; the block is 64 zeroed bytes of run-time
      // channel volumes, which GetMultitrackChannelVolume hands out as writable words.
      if (t == 2) {
        block = RuloExt::Memory::Alloc(64, 4);
        if (block != nullptr) std::memset(block, 0, 64);
      } else if (t == 3) {
        SoundTextureRecord* texture = static_cast<SoundTextureRecord*>(RuloExt::Memory::Alloc(sizeof(SoundTextureRecord), 4));
        if (texture != nullptr) {
          std::memcpy(texture->record, record, kSoundTextureSize);
          // The stored index carries a reference that must be given back with UFReleaseRef
          // wherever a texture block is freed: on replacement, on a failed append and in
          // FreeMemory.
          texture->resource = Private::SND_GetReferenceIndex(ReadBE32(record, 4), true);
        }
        block = texture;
      } else {
        block = RuloExt::Memory::Alloc(kTables[t].recordSize, 4);
        if (block != nullptr) std::memcpy(block, record, kTables[t].recordSize);
      }
      if (block == nullptr) {
        ok = false;
        break;
      }
      void** slot = m_tables[t].Find(id);
      if (slot != nullptr) {
        // A later record of the same id replaces the earlier one, whose block goes back.
        void* old = *slot;
        *slot = block;
        // The new block took its reference before the old one is dropped, so when both records
        // name the same resource its count does not touch zero in between.
        if (t == 3) Private::UFReleaseRef(static_cast<SoundTextureRecord*>(old)->resource);
        RuloExt::Memory::Free(old, 4);
      } else if (!m_tables[t].Append(id, block)) {
        if (t == 3) Private::UFReleaseRef(static_cast<SoundTextureRecord*>(block)->resource);
        RuloExt::Memory::Free(block, 4);
        ok = false;
      }
    }
  }
  // Tables filled before the failure are emptied as well, so a later attempt starts from the empty
  // state Reserve expects.
  if (!ok) {
    FreeMemory();
    return kResultOutOfMemory;
  }
  // Set before the hook runs, so the hook sees an initialised project. Any answer other than 1
  // refuses the project and takes the flag and the tables back; with no hook installed the project
  // is accepted.
  AtomicSet(repository->m_lProjectInitialised, 1);
  Private::DataLoadHooks& hooks = Private::GetDataLoadHooks();
  const int32_t accepted = hooks.postInitEngineConf != nullptr ? hooks.postInitEngineConf() : 1;
  if (accepted == 1) return kResultOk;
  AtomicSet(repository->m_lProjectInitialised, 0);
  FreeMemory();
  return kResultFail;
}

// Releases the texture references before their blocks, then the arrays. It can run repeatedly: a
// table already emptied has equal begin and end, so no record is freed twice.
void RuloProjectSettings::FreeMemory() {
  for (uint32_t t = 0; t < 5; ++t) {
    for (ProjectIdTable::Pair* pair = m_tables[t].Begin(); pair != m_tables[t].End(); ++pair) {
      if (t == 3) Private::UFReleaseRef(static_cast<SoundTextureRecord*>(pair->record)->resource);
      RuloExt::Memory::Free(pair->record, 4);
    }
    m_tables[t].FreeArray();
  }
}

void* RuloProjectSettings::Lookup(ProjectIdTable& table, uint32_t id) {
  // The lock is needed even though callers only look up, because Find rewrites the table's cached
  // id and slot. It covers the search alone; the returned block stays owned by the table and is
  // gone after FreeMemory.
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(m_lookupLock);
  void** slot = table.Find(id);
  return slot != nullptr ? *slot : nullptr;
}

const uint8_t* RuloProjectSettings::GetReverbPreset(uint32_t id) {
  return static_cast<const uint8_t*>(Lookup(m_tables[0], id));
}
const uint8_t* RuloProjectSettings::GetOcclusionPreset(uint32_t id) {
  return static_cast<const uint8_t*>(Lookup(m_tables[1], id));
}
uint32_t* RuloProjectSettings::GetMultitrackChannelVolume(uint32_t id) {
  return static_cast<uint32_t*>(Lookup(m_tables[2], id));
}
const SoundTextureRecord* RuloProjectSettings::GetSoundTexture(uint32_t id) {
  return static_cast<const SoundTextureRecord*>(Lookup(m_tables[3], id));
}
const uint8_t* RuloProjectSettings::GetMultilayerParameter(uint32_t id) {
  return static_cast<const uint8_t*>(Lookup(m_tables[4], id));
}

// ---- Private functions ----------------------------------------------------------------------------

namespace Private {

// Checks that the head is complete and that each non-empty table lies inside the data after it. It
// changes nothing in the project.
int32_t SND_LoadProject(uint8_t* project, uint32_t size) {
  if (size < kProjectHeadSize) return kResultFail;
  const uint64_t dataSize = size - kProjectHeadSize;
  for (const TableField& table : kTables) {
    const uint64_t offset = ReadBE32(project, table.offset);
    const uint64_t count = ReadBE32(project, table.offset + 4);
    // The sum is done in 64 bits so it cannot wrap: offset 0xFFFFFFF0 plus one 32-byte record
    // would come out as 16 in 32 bits and pass.
    if (count != 0 && offset + count * table.recordSize > dataSize) return kResultFail;
  }
  return kResultOk;
}

// Overwrites ids in place with the indices of their registry entries, so it must run once per
// freshly loaded event; a second run would look the indices up as ids. All bounds are checked
// before the first write, so a refused event keeps its ids. Word 52 records the outcome, 1 for
// usable and 0 for refused.
int32_t SND_fn_bInitBinEvent(SND_tdstBlockEvent* object, uint32_t size) {
  uint8_t* event = reinterpret_cast<uint8_t*>(object);
  if (size < kEventHeadSize) return 0;
  const uint32_t kind = ReadBE32(event, 4);
  const uint64_t tail = size - kEventHeadSize;
  bool valid = kind >= 1 && kind <= 12;
  // A switch's table (12-byte entries) and a list (4-byte ids) must lie in the event's tail.
  if (kind == 11) valid = static_cast<uint64_t>(ReadBE32(event, 20)) + static_cast<uint64_t>(ReadBE32(event, 24)) * 12 <= tail;
  // For example, a list at tail offset 8 with 5 ids needs 8 + 5 * 4 = 28 bytes of tail.
  if (kind == 12) valid = static_cast<uint64_t>(ReadBE32(event, 8)) + static_cast<uint64_t>(ReadBE32(event, 12)) * 4 <= tail;
  if (!valid) {
    WriteBE32(event, 52, 0);
    return 0;
  }
  auto resource = [&](uint32_t at) { WriteRef(event, at, SND_GetResourceReference(ReadBE32(event, at)).m_index); };
  auto rolloff = [&](uint32_t at) { WriteRef(event, at, SND_GetRolloffReference(ReadBE32(event, at)).m_index); };
  auto child = [&](uint32_t at) { WriteRef(event, at, SND_GetEventReference(ReadBE32(event, at)).m_index); };
  // The kind decides which words hold ids. The rolloff id is at 28 for kind 1 but at 24 for kinds
  // 5, 6, 7 and 9.
  switch (kind) {
    case 1:
      resource(8);
      rolloff(28);
      break;
    case 2: child(8); break;
    case 4:
      child(8);
      child(12);
      break;
    case 5: case 6: case 7: case 9:
      resource(8);
      rolloff(24);
      break;
    case 11: child(16); break;
    case 12: {
      const uint32_t offset = ReadBE32(event, 8);
      const uint32_t count = ReadBE32(event, 12);
      // The list offset counts from the end of the event head, so the head size is added to get a
      // position in the event.
      for (uint32_t i = 0; i < count; ++i) child(kEventHeadSize + offset + 4 * i);
      break;
    }
    // Kinds 3, 8 and 10 pass the range check but have no ids replaced here; they are still marked
    // usable.
    default: break;
  }
  WriteBE32(event, 52, 1);
  return 1;
}

int32_t UsingSoftwareFilterObstruction() {
  RuloProjectSettings* settings = RuloProjectSettings::Instance();
  return settings != nullptr ? settings->GetObstructionPreset().useSoftwareFilter : 0;
}

int32_t UsingSoftwareFilterOcclusion(int32_t softwareFilter) { return softwareFilter; }

int32_t SND_GetProjectLoadingModeInternal() { return AtomicGet(Repository()->m_lProjectLoadingMode); }
bool SND_fn_bIsProjectInitialisedImpl() { return AtomicGet(Repository()->m_lProjectInitialised) != 0; }
bool SND_fn_bIsProjectLocalisedImpl() {
  return SND_fn_bIsProjectInitialisedImpl() && AtomicGet(Repository()->m_lProjectLocalised) != 0;
}

// The asynchronous object handles are cleaned up and the effect reset while the settings still
// exist; Destroy then frees the tables and clears the initialised flag.
int32_t SND_fn_bDesInitDataLoadSndImpl() {
  Repository()->m_AsyncObjectHandles.Cleanup();
  DataLoadHooks& hooks = GetDataLoadHooks();
  if (hooks.resetEffect != nullptr) hooks.resetEffect();
  RuloProjectSettings::Destroy();
  return 0;
}

void* InitDataLoadCommand::Allocate() { return RuloExt::Memory::Alloc(sizeof(InitDataLoadCommand), 0); }
void InitDataLoadCommand::FreeToHeap(RuloCommand* command) { RuloExt::Memory::Free(command, 0); }

int32_t InitDataLoadCommand::Execute() {
  // The local handle keeps a reference on the project's entry while Initialize reads it, and drops
  // it on return.
  const SNDObjectHandlePriv handle = SND_GetAtomicObjectImpl(m_ulId);
  RuloProjectSettings* settings = RuloProjectSettings::Instance();
  // Failure results have the top bit set and so are negative as int32_t, while success is 0. The
  // command itself reports failure as 1, the value SND_fn_bInitDataLoadSnd compares against.
  if (settings == nullptr || settings->Initialize(handle) < 0) return 1;
  ProjectIdTable& channels = settings->GetMultitrackChannelVolumeMap();
  // Creates a repository entry for each channel id of the project. Duplicate records were merged
  // by Initialize, so each id comes up once.
  for (ProjectIdTable::Pair* pair = channels.Begin(); pair != channels.End(); ++pair) {
    Repository()->m_MTTChannels.CreateEntry(pair->id);
  }
  return 0;
}

}  // namespace Private

void* DesinitDataLoadSoundCommand::Allocate() { return RuloExt::Memory::Alloc(sizeof(DesinitDataLoadSoundCommand), 0); }

}  // namespace Rulo

bool SND_fn_bInitDataLoadSnd(const SNDObjectHandle& project) {
  return Rulo::Private::IssueCommand<Rulo::Private::InitDataLoadCommand>(project.GetId()) != 1;
}

bool SND_fn_bDesInitDataLoadSnd() {
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  // GetLoadingMode gives 3 only for an initialised package project, so package handles are reset
  // in that case alone, and before the command is issued.
  if (settings != nullptr && Rulo::RuloProjectSettings::GetLoadingMode() == 3) {
    SND_PackageManager* manager = SND_PackageManager::Instance();
    if (manager != nullptr) manager->ResetPackageHandleRepository();
  }
  return Rulo::Private::IssueCommand<Rulo::DesinitDataLoadSoundCommand>() != 1;
}

void SND_fn_vReloadDataForLanguageChange() {
  // The localised test also requires an initialised project, so the mode read next belongs to the
  // current project and not to an earlier one.
  if (!Rulo::Private::SND_fn_bIsProjectLocalisedImpl()) return;
  const int32_t mode = Rulo::Private::SND_GetProjectLoadingModeInternal();
  if (mode == 2) Rulo::Private::SND_fn_vReloadDataForLanguageChange_Atomic();
  if (mode == 3) SND_fn_vReloadDataForLanguageChange_Package();
}

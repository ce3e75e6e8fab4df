// Package files, the package manager and its loading thread.
#include "sound/engine/data/SND_PackageManager.h"

#include <cstring>
#include <new>

#include "platform/host/bytes.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/SndDataDirectories.h"
#include "sound/engine/rulodefaultquorallocator.h"

// Read by Initialize when the manager is built and again by every asynchronous load. Clearing it
// later makes those loads fail but does not stop a thread that already runs.
int32_t SND_PackageManager::m_useASyncLoadingThread = 1;

namespace {

SND_PackageManager* g_pInstance = nullptr;
constexpr uint32_t kPackageHeaderSize = 64;
// Further package files may name each other; past this depth a chain is taken for a cycle.
constexpr uint32_t kMaxFurtherDepth = 16;

// Non-zero makes the manager record the order in which packages load and unload them in reverse.
// Read atomically because the setter exchanges the value atomically.
int32_t StackingFlag() {
  return __atomic_load_n(&CDynamicSingleton<Rulo::RuloRepository>::Instance()->m_lStackingViolationWarned,
                         __ATOMIC_SEQ_CST);
}

// A size of 0 is raised to 1, so a null result means failure alone; a package with an empty index
// or an empty name block still gets a block to read into.
void* Alloc(uint32_t size) { return RuloExt::Memory::Alloc(size != 0 ? size : 1, 0); }
void Free(void* block) { RuloExt::Memory::Free(block, 0); }

// The package's field lists, little-endian. The 64-byte header: a byte not read, the engine version the
// package was built for, a byte not read, then the size of the object index (8-byte entries).
struct PackageHeader {
  uint8_t ucMajorVersion;
  uint8_t ucMinorVersion;
  uint32_t ulIndexSize;
};
// Byte 1 is the major version, byte 2 the minor, and bytes 4 to 7 the index size; the rest of the
// 64 bytes is read from the file but not looked at.
PackageHeader ReadPackageHeader(const uint8_t* bytes) {
  host::ByteReader r(bytes, kPackageHeaderSize);
  PackageHeader h{};
  r.Skip(1);
  h.ucMajorVersion = r.U8();
  h.ucMinorVersion = r.U8();
  r.Skip(1);
  h.ulIndexSize = r.U32();
  return h;
}

// An index entry: an object's id and its image size; the images follow the index in its order.
struct PackageIndexEntry {
  uint32_t ulId;
  uint32_t ulSize;
};
PackageIndexEntry ReadPackageIndexEntry(host::ByteReader& r) {
  PackageIndexEntry e{};
  e.ulId = r.U32();
  e.ulSize = r.U32();
  return e;
}

// The 8-byte head of the streamed-file section and of the further-packages section.
struct PackageSectionHead {
  // In the streamed section this counts the 16-byte records that follow the names; in the
  // further-packages section it counts the names themselves.
  uint32_t ulCount;
  uint32_t ulNamesSize;
};
constexpr uint32_t kSectionHeadSize = 8;
PackageSectionHead ReadPackageSectionHead(const uint8_t* bytes) {
  host::ByteReader r(bytes, kSectionHeadSize);
  PackageSectionHead h{};
  h.ulCount = r.U32();
  h.ulNamesSize = r.U32();
  return h;
}

// A streamed object's 16-byte record.
constexpr uint32_t kStreamedRecordSize = 16;
_tdstStreamedBaoInfo ReadStreamedRecord(host::ByteReader& r) {
  _tdstStreamedBaoInfo record{};
  record.id = r.U32();
  record.nameOffset = r.U32();
  record.dataOffset = r.U32();
  record.spare = r.U32();
  return record;
}

// A package handle is a number carried in a pointer type. It is converted and compared here, not
// dereferenced, and these two functions are the way in and out.
void* HandleOf(uintptr_t value) { return reinterpret_cast<void*>(value); }
uintptr_t ValueOf(void* handle) { return reinterpret_cast<uintptr_t>(handle); }

}  // namespace

// ---- Singleton and thread -------------------------------------------------------------------------

SND_PackageManager::SND_PackageManager() : Rulo::RuloThread(Rulo::RuloThreadNames::PACKAGE_LOADING_THREAD_NAME) {
  Initialize();
}

SND_PackageManager* SND_PackageManager::Instance() {
  // Gives null when the memory cannot be had, which is why the public functions check the result
  // before using it.
  if (g_pInstance == nullptr) {
    void* memory = RuloExt::Memory::Alloc(sizeof(SND_PackageManager), alignof(SND_PackageManager));
    if (memory != nullptr) g_pInstance = new (memory) SND_PackageManager();
  }
  return g_pInstance;
}

SND_PackageManager* SND_PackageManager::InstanceIfCreated() { return g_pInstance; }

void SND_PackageManager::Destroy() {
  SND_PackageManager* manager = g_pInstance;
  if (manager == nullptr) return;
  // The thread stops while the instance pointer is still set. Were the pointer cleared first, a
  // call to Instance from the work that is still finishing would build a second manager.
  manager->StopThread();
  g_pInstance = nullptr;
  manager->~SND_PackageManager();
  RuloExt::Memory::Free(manager, alignof(SND_PackageManager));
}

void SND_PackageManager::Initialize() {
  m_initialised = 1;
  // Without the thread the manager counts as initialised at once; with it, the flag follows
  // whether the thread could be started.
  if (m_useASyncLoadingThread != 0) {
    m_threadRunning = StartThread(Rulo::RuloThreadNames::PACKAGE_LOADING_THREAD_PRIO, 0x3000);
    m_initialised = m_threadRunning ? 1 : 0;
  }
}

SND_PackageManager::~SND_PackageManager() {
  // Repeats the stop for a manager destroyed without Destroy; after Destroy it returns at once.
  // The queue is cleared after the thread has ended, so nothing else takes requests from it
  // meanwhile.
  StopThread();
  ClearPendingLoadPackages();
  m_initialised = 0;
  // Frees just the records. The objects and streamed names they list are not unloaded here;
  // UnloadLoadedPackages does that and has to run earlier.
  for (auto it = m_loadedPackages.Begin(); it != m_loadedPackages.End(); ++it) DeleteRecord(it->record);
}

void SND_PackageManager::StopThread() {
  if (!m_threadRunning) return;
  // The stop event is set before the wake event, so a thread roused by the second can already see
  // the first. The wait then lasts until a load in progress is finished.
  m_StopEvent.SetDone();
  m_wakeEvent.SetDone();
  WaitForThreadToStop();
  m_threadRunning = false;
}

void SND_PackageManager::Execute() {
  // One wake can serve many requests: the queue is drained one entry at a time, so a request added
  // during a load is picked up by the same loop without another wait.
  m_wakeEvent.WaitUntilDone();
  while (PendingLoadPackage* pending = GetNextPendingLoadPackage()) PerformPendingLoad(pending);
}

void SND_PackageManager::AddPendingLoadPackage(PendingLoadPackage* pending) {
  {
    // The lock ends before the wake event is set, so the woken thread does not run straight into a
    // lock its waker still holds.
    Guard guard(m_queueLock);
    m_pendingQueue.PushBack(pending);
  }
  m_wakeEvent.SetDone();
}

// Takes the oldest request, or gives null for an empty queue. The caller owns the request from
// here on and must destroy and free it.
SND_PackageManager::PendingLoadPackage* SND_PackageManager::GetNextPendingLoadPackage() {
  Guard guard(m_queueLock);
  if (m_pendingQueue.Size() == 0) return nullptr;
  PendingLoadPackage* pending = m_pendingQueue[0];
  m_pendingQueue.Erase(0);
  return pending;
}

uint32_t SND_PackageManager::GetPendingCount() {
  Guard guard(m_queueLock);
  return m_pendingQueue.Size();
}

// The console freed the queued requests without a word while the audio manager waited for their
// callbacks; each one now hears of its failure.
void SND_PackageManager::ClearPendingLoadPackages() {
  while (PendingLoadPackage* pending = GetNextPendingLoadPackage()) {
    // GetNextPendingLoadPackage has already released the queue lock, so a callback that asks for
    // the pending count or queues something does not block on it.
    if (pending->callback != nullptr) pending->callback(pending->handle, SND_PackageLoadFailed);
    // Requests are built with placement new in a block from Alloc, so the destructor is called by
    // hand before the block goes back.
    pending->~PendingLoadPackage();
    Free(pending);
  }
}

// ---- Records ----------------------------------------------------------------------------------------

SND_PackageManager::LoadedPackage* SND_PackageManager::NewRecord(const char* name) {
  void* memory = RuloExt::Memory::Alloc(sizeof(LoadedPackage), 4);
  if (memory == nullptr) return nullptr;
  LoadedPackage* record = new (memory) LoadedPackage();
  record->name = name;
  return record;
}

void SND_PackageManager::DeleteRecord(LoadedPackage* record) {
  // Null is accepted, so the load paths can pass the result of a failed NewRecord straight in.
  if (record == nullptr) return;
  record->~LoadedPackage();
  RuloExt::Memory::Free(record, 4);
}

// ---- Registry access ---------------------------------------------------------------------------------

bool SND_PackageManager::IsLoaded(uint32_t id, int32_t throughPublicApi) {
  // Package code runs on two paths. The synchronous one passes 0 and calls the Impl functions
  // directly; the loading thread passes 1 and goes through the public functions. A package's load
  // keeps one value from its first object to its clean-up.
  return throughPublicApi != 0 ? SND_IsLoadedAtomicObject(id, false, false)
                               : Rulo::Private::SND_IsLoadedAtomicObjectImpl(id, false, false);
}

bool SND_PackageManager::LoadObject(uint32_t id, const void* data, uint32_t size, int32_t throughPublicApi) {
  if (throughPublicApi != 0) {
    // The console took any handle that names the id for success, which a failed load also gives; the
    // result and the registry are asked instead.
    SNDObjectHandle handle;
    const int32_t result = SND_LoadAtomicObject(handle, id, data, size, 0);
    return result >= 0 && SND_IsLoadedAtomicObject(id, false, false);
  }
  const SNDObjectHandlePriv handle = Rulo::Private::SND_LoadAtomicObjectImpl(id, data, size);
  Rulo::DataLockGuard guard;
  return static_cast<bool>(handle);
}

void SND_PackageManager::UnloadObject(uint32_t id, int32_t throughPublicApi) {
  if (throughPublicApi != 0) {
    SND_UnloadAtomicObject(id);
  } else {
    Rulo::Private::SND_UnloadAtomicObjectImpl(id);
  }
}

// ---- Package files -----------------------------------------------------------------------------------

// The console cut names longer than the 256-byte buffer silently and then looked for the wrong file; a
// name that does not fit is refused.
bool SND_PackageManager::GetPackageFilename(const sndCString& name, int32_t localised, char* out) {
  char bare[256];
  const uint32_t length = SndQuor::StrFormat::snprintf(bare, sizeof bare, "%s.%s", static_cast<const char*>(name),
                                                       localised != 0 ? "lpk" : "pk");
  // The output is emptied first, so a refused name leaves an empty string. The suffix counts
  // towards the limit: a 252-character name fits as a common package (255 with .pk) but not as a
  // localised one (256 with .lpk).
  out[0] = 0;
  if (length > 255) return false;
  // Resolution keeps size - 2 characters; a size of 257 keeps the 255 a name may have.
  char resolved[257];
  SND_fn_vResolveFileName(bare, resolved, 257);
  SND_fn_vStrncpy(out, resolved, 256);
  return true;
}

int32_t SND_PackageManager::LoadPackage(const sndCString& name, int32_t localised, RuloVector<uint32_t>& ids,
                                        RuloVector<uint32_t>& streamedIds, SND_PackageDebugInfo& debug,
                                        int32_t throughPublicApi) {
  char path[256];
  if (!GetPackageFilename(name, localised, path)) {
    // No file has been opened yet, so the invalid stream handle is passed and the error path has
    // nothing to close.
    return ReportPackageLoadingError(name, "Couldn't open file.", ids, streamedIds, SndInvalidStream(), throughPublicApi);
  }
  return LoadPackageFile(path, ids, streamedIds, debug, throughPublicApi);
}

bool SND_PackageManager::StreamFromFile(SndStreamHandle stream, uint32_t offset, uint32_t size, void* buffer,
                                        bool releaseOnFailure) {
  // An empty range succeeds without starting a stream.
  if (size == 0) return true;
  SND_fn_vStartStreamAsyncSnd(stream, offset, size);
  uint32_t received = 0;
  while (received < size) {
    uint32_t count = 0;
    const SND_tdeStreamResult result =
        SND_fn_eSynchStreamAsyncSnd(stream, size - received, static_cast<uint8_t*>(buffer) + received, &count);
    received += count;
    if (result == SND_StreamEndOfFile || result == SND_StreamBadHandle) {
      // End of file together with the last bytes wanted is a success. On a real failure the buffer
      // is freed here when releaseOnFailure is set, and the caller must then leave it alone.
      if (received >= size) break;
      if (releaseOnFailure) Free(buffer);
      return false;
    }
    // The console slept before every poll; here only a poll that brought nothing waits.
    if (count == 0 && received < size) SndQuor::System::Sleep(1);
  }
  return true;
}

namespace {
// The reader reads its file front to back: one range to the end of the file is started and then
// polled piece by piece, so the read-ahead keeps filling while objects are built. A read elsewhere
// (past objects that are already loaded) starts the range again there. The console started one range
// per piece, which waited for the disc at every object.
struct FrontReader {
  SndStreamHandle stream;
  uint64_t fileSize;
  // The file offset of the next byte the running range will deliver. It means something only while
  // started is set.
  uint64_t position = 0;
  bool started = false;
};

// Returns true once all size bytes are in the buffer. With releaseOnFailure set, every false
// return has freed the buffer already, so callers just drop their pointer.
bool ReadFront(FrontReader& reader, uint64_t offset, uint32_t size, void* buffer, bool releaseOnFailure) {
  if (size == 0) return true;
  // The offset is 64-bit, so the sum does not wrap for a large size; a range that runs past the
  // file is refused before any polling.
  if (offset + size > reader.fileSize) {
    if (releaseOnFailure) Free(buffer);
    return false;
  }
  // The header read at 0 starts the range, and the index read at 64 continues it because position
  // is then 64. After an object is skipped, the offset is ahead of position and the range starts
  // again there.
  if (!reader.started || offset != reader.position) {
    SND_fn_vStartStreamAsyncSnd(reader.stream, static_cast<uint32_t>(offset), static_cast<uint32_t>(reader.fileSize - offset));
    reader.started = true;
    reader.position = offset;
  }
  uint32_t received = 0;
  while (received < size) {
    uint32_t count = 0;
    const SND_tdeStreamResult result =
        SND_fn_eSynchStreamAsyncSnd(reader.stream, size - received, static_cast<uint8_t*>(buffer) + received, &count);
    received += count;
    reader.position += count;
    if ((result == SND_StreamEndOfFile || result == SND_StreamBadHandle) && received < size) {
      // The range is dead after an error, so a later read must start a new one even if its offset
      // happens to match position.
      reader.started = false;
      if (releaseOnFailure) Free(buffer);
      return false;
    }
    if (count == 0 && received < size) SndQuor::System::Sleep(1);
  }
  return true;
}
}  // namespace

// The common failure exit: shows "message (file)", unloads everything the two lists have gathered
// so far, closes the stream and returns 0 so callers can return its result. A failure in a further
// package empties the lists shared with the packages above it; each of those then fails in turn
// and just closes its own stream.
int32_t SND_PackageManager::ReportPackageLoadingError(const char* file, const char* message, RuloVector<uint32_t>& ids,
                                                      RuloVector<uint32_t>& streamedIds, SndStreamHandle stream,
                                                      int32_t throughPublicApi) {
  char text[512];
  SndQuor::StrFormat::snprintf(text, sizeof text, "%s (%s)", message, file != nullptr ? file : "");
  RuloExt::Error::SND_fn_vDisplayError(text, message);
  UnloadPackage(ids, streamedIds, throughPublicApi);
  if (stream != SndInvalidStream()) SND_fn_vDestroyStreamAsyncSnd(stream);
  return 0;
}

int32_t SND_PackageManager::LoadPackageFile(const char* path, RuloVector<uint32_t>& ids,
                                            RuloVector<uint32_t>& streamedIds, SND_PackageDebugInfo& debug,
                                            int32_t throughPublicApi, uint32_t depth) {
  // Every exit through this gives back the stream and the gathered objects, but not local buffers.
  // Each caller must free the blocks it still holds first.
  auto fail = [&](const char* message, SndStreamHandle stream) {
    return ReportPackageLoadingError(path, message, ids, streamedIds, stream, throughPublicApi);
  };
  const SndStreamHandle stream = SND_fn_hCreateStreamAsyncSnd(path, -2);
  if (stream == SndInvalidStream()) return fail("Couldn't open file.", SndInvalidStream());
  const uint64_t fileSize = SND_GetStreamFileSize(stream);
  FrontReader reader{stream, fileSize};
  uint8_t header[kPackageHeaderSize] = {};
  if (!ReadFront(reader, 0, kPackageHeaderSize, header, false)) return fail("Couldn't read package header.", stream);
  const PackageHeader packageHeader = ReadPackageHeader(header);
  // The built-in numbers are starting values that DataEngineVersion can replace through the
  // pointers. The package must match both exactly; the patch number takes no part.
  uint32_t major = Rulo::kSoundEngineMajorVersion, minor = Rulo::kSoundEngineMinorVersion;
  Rulo::Private::DataEngineVersion(&major, &minor);
  if (packageHeader.ucMajorVersion != major || packageHeader.ucMinorVersion != minor) {
    return fail("Obsolete package file; RULO's version and package's version doesn't match.", stream);
  }
  const uint32_t indexSize = packageHeader.ulIndexSize;
  // The header read has shown that the file holds at least 64 bytes, so the subtraction cannot
  // wrap. Testing before the allocation keeps a damaged size from asking for a huge block.
  if (indexSize > fileSize - kPackageHeaderSize) return fail("Couldn't read package header baos.", stream);
  uint8_t* index = static_cast<uint8_t*>(Alloc(indexSize));
  // On a failed read ReadFront has freed the index, and on a failed allocation there is none, so
  // this exit frees nothing.
  if (index == nullptr || !ReadFront(reader, kPackageHeaderSize, indexSize, index, true)) {
    return fail("Couldn't read package header baos.", stream);
  }
  uint64_t offset = kPackageHeaderSize + static_cast<uint64_t>(indexSize);
  host::ByteReader indexReader(index, indexSize);
  // A remainder of less than 8 bytes is ignored as an entry but still counts for the layout: an
  // index of 20 bytes has two entries, and the first image starts at 84.
  for (uint32_t entry = 0; entry < indexSize / 8; ++entry) {
    const PackageIndexEntry e = ReadPackageIndexEntry(indexReader);
    const uint32_t id = e.ulId;
    const uint32_t size = e.ulSize;
    // Offset starts within the file and grows just by sizes that passed this test, so it stays at
    // or below fileSize and the subtraction cannot wrap.
    if (size > fileSize - offset) {
      Free(index);
      return fail("Could not load BAO from package.", stream);
    }
    // An object that is already loaded is not read again; its image stays null. LoadObject is
    // still called and the id still joins the list, so unloading the package makes one
    // UnloadObject call for every index entry.
    uint8_t* image = nullptr;
    if (!IsLoaded(id, throughPublicApi)) {
      image = static_cast<uint8_t*>(Alloc(size));
      if (image == nullptr || !ReadFront(reader, offset, size, image, true)) {
        Free(index);
        return fail("Could not load BAO from package.", stream);
      }
    }
    const bool loaded = LoadObject(id, image, size, throughPublicApi);
    Free(image);
    if (!loaded) {
      Free(index);
      return fail("Could not load BAO from package.", stream);
    }
    // Added after the load succeeded, so the clean-up of a later failure does not unload an object
    // this package did not load. The offset moves on even when the image was skipped.
    ids.PushBack(id);
    offset += size;
  }
  Free(index);

  uint8_t head[kSectionHeadSize];
  // The streamed section follows the last image: an 8-byte head, the block of names, then the
  // records. This test also guarantees that the subtractions of offset and 8 below cannot wrap.
  if (offset + 8 > fileSize || !ReadFront(reader, offset, 8, head, false)) {
    return fail("Could not load streamed package file header.", stream);
  }
  const PackageSectionHead streamedHead = ReadPackageSectionHead(head);
  const uint32_t streamedCount = streamedHead.ulCount;
  const uint32_t namesSize = streamedHead.ulNamesSize;
  if (namesSize > fileSize - offset - 8) return fail("Could not read streamed file names.", stream);
  char* names = static_cast<char*>(Alloc(namesSize));
  if (names == nullptr || !ReadFront(reader, offset + 8, namesSize, names, true)) {
    return fail("Could not read streamed file names.", stream);
  }
  // Multiplied in 64 bits: a count of 0x10000000 times 16 is 0x100000000, which would become 0 in
  // 32 bits and slip past the size test below.
  const uint64_t recordsSize = static_cast<uint64_t>(streamedCount) * kStreamedRecordSize;
  if (recordsSize > fileSize - offset - 8 - namesSize) {
    Free(names);
    return fail("Could not load streamed package file header baos.", stream);
  }
  uint8_t* records = static_cast<uint8_t*>(Alloc(static_cast<uint32_t>(recordsSize)));
  if (records == nullptr ||
      !ReadFront(reader, offset + 8 + namesSize, static_cast<uint32_t>(recordsSize), records, true)) {
    Free(names);
    return fail("Could not load streamed package file header baos.", stream);
  }
  offset += 8 + namesSize + recordsSize;
  bool namesOk = true;
  {
    // AddStreamingReference changes the file-name map, which this lock guards. On the synchronous
    // path LoadPackageImpl already holds it, so the lock must be re-entrant.
    Guard guard(m_mapsLock);
    host::ByteReader recordReader(records, static_cast<size_t>(recordsSize));
    for (uint32_t i = 0; i < streamedCount && namesOk; ++i) {
      const _tdstStreamedBaoInfo record = ReadStreamedRecord(recordReader);
      namesOk = AddStreamingReference(record, names, namesSize, streamedIds);
    }
  }
  Free(names);
  Free(records);
  // References added before the bad record are in streamedIds, so the failure exit takes them
  // back.
  if (!namesOk) return fail("Could not read streamed file names.", stream);

  if (offset + 8 > fileSize || !ReadFront(reader, offset, 8, head, false)) {
    return fail("Could not load streamed package file header.", stream);
  }
  const PackageSectionHead furtherHead = ReadPackageSectionHead(head);
  const uint32_t furtherCount = furtherHead.ulCount;
  const uint32_t furtherSize = furtherHead.ulNamesSize;
  if (furtherSize > fileSize - offset - 8) return fail("Could not read huge objects package file names.", stream);
  char* further = static_cast<char*>(Alloc(furtherSize));
  if (further == nullptr || !ReadFront(reader, offset + 8, furtherSize, further, true)) {
    return fail("Could not read huge objects package file names.", stream);
  }
  // Walks zero-terminated names laid end to end. With names of 1 and 2 characters, the first
  // starts at 0, at then becomes 2, and after the second it is 5.
  uint32_t at = 0;
  for (uint32_t i = 0; i < furtherCount; ++i) {
    // The terminator must be found inside the block before the name is used as a C string;
    // otherwise a last name without one would be read past the end.
    const void* zero = at < furtherSize ? std::memchr(further + at, 0, furtherSize - at) : nullptr;
    if (zero == nullptr) {
      Free(further);
      return fail("Could not read huge objects package file names.", stream);
    }
    char resolved[257];
    SND_fn_vResolveFileName(further + at, resolved, 257);
    if (std::strlen(further + at) > 255) {
      Free(further);
      return fail("Could not load huge objects package.", stream);
    }
    at = static_cast<uint32_t>(static_cast<const char*>(zero) - further) + 1;
    // The further package fills the same two lists, so it is unloaded together with the one that
    // named it. A file at depth 16 that names another fails here, which ends a cycle. This file's
    // stream stays open during the recursion.
    if (depth + 1 > kMaxFurtherDepth || LoadPackageFile(resolved, ids, streamedIds, debug, throughPublicApi, depth + 1) == 0) {
      Free(further);
      return fail("Could not load huge objects package.", stream);
    }
  }
  Free(further);
  SND_fn_vDestroyStreamAsyncSnd(stream);
  return 1;
}

// Registers one streamed object and counts it in two places, the id's entry and its file's entry.
// Two packages that give id 5 the same file leave both counts at 2; each removal lowers both, and
// the entries go at 0. The caller holds the maps lock, and the streaming lock is taken inside it.
bool SND_PackageManager::AddStreamingReference(const _tdstStreamedBaoInfo& record, const char* names,
                                               uint32_t namesSize, RuloVector<uint32_t>& streamedIds) {
  // A name must end inside the block and fit the 256-byte name buffers of the streamed sources.
  if (record.nameOffset >= namesSize || std::memchr(names + record.nameOffset, 0, namesSize - record.nameOffset) == nullptr ||
      std::strlen(names + record.nameOffset) > 255) {
    return false;
  }
  StreamedFileNameInfo key;
  key.name = names + record.nameOffset;
  // Gives the present entry for a known name and a new one otherwise; End means that no entry
  // could be made.
  auto inserted = m_streamedFileNames.InsertUnique(key);
  if (inserted.first == m_streamedFileNames.End()) return false;
  // The id's entry keeps this pointer, so the name map must not move its entries when others are
  // inserted or erased.
  const StreamedFileNameInfo* file = &*inserted.first;
  ++file->count;
  {
    Guard guard(m_streamingLock);
    StreamingInfo info;
    info.id = record.id;
    auto found = m_streamingInfo.InsertUnique(info);
    if (found.first == m_streamingInfo.End()) {
      // Takes back the count added above, and drops the name entry if that count was its only one.
      if (--file->count == 0) m_streamedFileNames.Erase(inserted.first);
      return false;
    }
    // The first registration sets offset and file. Later ones under the same file just raise the
    // counts.
    if (found.second) {
      found.first->offset = record.dataOffset;
      found.first->spare = record.spare;
      found.first->file = file;
    } else if (found.first->file == nullptr) {
      found.first->file = file;
    } else if (found.first->file != file) {
      // An id registered again under another name keeps its first file, and the reference is counted
      // on that file, the one its removal releases: counted on the other, the first file would be
      // dropped while this id still pointed to it.
      if (--file->count == 0) m_streamedFileNames.Erase(inserted.first);
      ++found.first->file->count;
    }
    ++found.first->count;
  }
  // Pushed once for every counted registration, duplicates included, so the removals match the
  // additions one for one.
  streamedIds.PushBack(record.id);
  return true;
}

// The file entry is dropped through the id's own entry: the file of the first registration.
void SND_PackageManager::RemoveStreamingReference(uint32_t id) {
  // Touches the name map as well, so the caller must hold the maps lock; UnloadPackage takes it
  // around the whole list.
  Guard guard(m_streamingLock);
  StreamingInfo key;
  key.id = id;
  auto it = m_streamingInfo.Find(key);
  if (it == m_streamingInfo.End()) return;
  const StreamedFileNameInfo* file = it->file;
  if (file != nullptr && --file->count == 0) {
    // The lookup key is taken from the entry before the erase, because the file pointer dies with
    // it. The id's own pointer is then cleared for the same reason.
    StreamedFileNameInfo nameKey;
    nameKey.name = file->name;
    auto f = m_streamedFileNames.Find(nameKey);
    if (f != m_streamedFileNames.End()) m_streamedFileNames.Erase(f);
    it->file = nullptr;
  }
  if (--it->count == 0) m_streamingInfo.Erase(it);
}

// Undoes a load from its two lists. Clearing them at the end makes a second call do nothing and
// lets the same record be filled again, as the language change does.
void SND_PackageManager::UnloadPackage(RuloVector<uint32_t>& ids, RuloVector<uint32_t>& streamedIds,
                                       int32_t throughPublicApi) {
  for (uint32_t i = 0; i < ids.Size(); ++i) UnloadObject(ids[i], throughPublicApi);
  {
    Guard guard(m_mapsLock);
    for (uint32_t i = 0; i < streamedIds.Size(); ++i) RemoveStreamingReference(streamedIds[i]);
  }
  ids.Clear();
  streamedIds.Clear();
}

// Takes just the streaming lock, so a lookup does not wait for a synchronous load, which holds the
// maps lock through all its file reads. Name entries are erased under the streaming lock too, so
// the name cannot go while it is copied out.
sndCString SND_PackageManager::GetStreamedPackageFileName(uint32_t id) {
  Guard guard(m_streamingLock);
  StreamingInfo key;
  key.id = id;
  auto it = m_streamingInfo.Find(key);
  if (it == m_streamingInfo.End() || it->file == nullptr) return sndCString();
  return it->file->name;
}

// An unknown id gives 0, which is also a possible offset; an empty name from
// GetStreamedPackageFileName is what tells the two apart.
uint32_t SND_PackageManager::GetStreamedPackageFileOffset(uint32_t id) {
  Guard guard(m_streamingLock);
  StreamingInfo key;
  key.id = id;
  auto it = m_streamingInfo.Find(key);
  return it != m_streamingInfo.End() ? it->offset : 0;
}

int32_t SND_PackageManager::GetStreamingRefCount(uint32_t id) {
  Guard guard(m_streamingLock);
  StreamingInfo key;
  key.id = id;
  auto it = m_streamingInfo.Find(key);
  return it != m_streamingInfo.End() ? it->count : 0;
}

int32_t SND_PackageManager::GetStreamedFileRefCount(const char* name) {
  // The name map belongs to the maps lock, unlike the id map read by the functions above, so this
  // call can wait for a load in progress.
  Guard guard(m_mapsLock);
  StreamedFileNameInfo key;
  key.name = name;
  auto it = m_streamedFileNames.Find(key);
  return it != m_streamedFileNames.End() ? it->count : 0;
}

// ---- Handle repository ------------------------------------------------------------------------------

// After a reset the counter starts again at 1 while older names may still hold numbers; a number still
// held is skipped, so two names never share one.
void* SND_PackageManager::CreatePackageHandleEntry(const char* name) {
  // A name keeps one handle for as long as its entry lives: the first request for it gets a new
  // number with count 1, a second request gets the same number and count 2. DestroyPackageHandle
  // takes one count back.
  Guard guard(m_repositoryLock);
  NameHandle key;
  key.name = name;
  auto found = m_handleNames.Find(key);
  uintptr_t handle;
  if (found != m_handleNames.End()) {
    handle = ValueOf(found->handle);
  } else {
    HandleEntry probe;
    do {
      handle = ++m_handleCounter;
      probe.handle = handle;
    } while (m_handleEntries.Find(probe) != m_handleEntries.End());
    key.handle = HandleOf(handle);
    if (m_handleNames.InsertUnique(key).first == m_handleNames.End()) return kNoPackage;
  }
  HandleEntry entry;
  entry.handle = handle;
  auto inserted = m_handleEntries.InsertUnique(entry);
  if (inserted.first == m_handleEntries.End()) return kNoPackage;
  inserted.first->isLoaded = 0;
  inserted.first->name = name;
  ++inserted.first->count;
  return HandleOf(handle);
}

// Gives a package a chosen handle number instead of the next one, with a count of 1. Returns 1 and
// changes nothing if the number or the name is already in use, 0 on success.
int32_t SND_PackageManager::CreateEntryForSpecifiedPackageHandle(void* handle, const char* name) {
  Guard guard(m_repositoryLock);
  HandleEntry entry;
  entry.handle = ValueOf(handle);
  NameHandle key;
  key.name = name;
  if (m_handleEntries.Find(entry) != m_handleEntries.End() || m_handleNames.Find(key) != m_handleNames.End()) return 1;
  key.handle = handle;
  m_handleNames.InsertUnique(key);
  auto inserted = m_handleEntries.InsertUnique(entry);
  if (inserted.first == m_handleEntries.End()) return 1;
  inserted.first->name = name;
  inserted.first->count = 1;
  return 0;
}

void SND_PackageManager::DestroyPackageHandle(void* handle) {
  Guard guard(m_repositoryLock);
  HandleEntry probe;
  probe.handle = ValueOf(handle);
  auto it = m_handleEntries.Find(probe);
  if (it == m_handleEntries.End()) return;
  if (--it->count > 0) return;
  NameHandle key;
  // The name is saved before the erase, since the iterator is no longer valid afterwards.
  key.name = it->name;
  m_handleEntries.Erase(it);
  auto named = m_handleNames.Find(key);
  // The name is released just when it still maps to this handle, so a newer handle of the same
  // name keeps its entry.
  if (named != m_handleNames.End() && named->handle == handle) m_handleNames.Erase(named);
}

int32_t SND_PackageManager::GetHandleRefCount(void* handle) {
  Guard guard(m_repositoryLock);
  HandleEntry probe;
  probe.handle = ValueOf(handle);
  auto it = m_handleEntries.Find(probe);
  return it != m_handleEntries.End() ? it->count : 0;
}

void SND_PackageManager::ResetPackageHandleRepository() {
  Guard guard(m_repositoryLock);
  m_handleCounter = 0;
}

// ---- Loads and unloads ------------------------------------------------------------------------------

void* SND_PackageManager::GetExistingPackageHandle(const char* name, LoadedPackage*& out) {
  // Goes from name to handle through one map and from handle to record through the other. The
  // caller holds the maps lock. Callers test the handle and the record, because the record can be
  // null even when the name is found.
  out = nullptr;
  NameHandle key;
  key.name = name;
  auto it = m_loadedNames.Find(key);
  if (it == m_loadedNames.End()) return kNoPackage;
  HandleRecord probe;
  probe.handle = ValueOf(it->handle);
  auto record = m_loadedPackages.Find(probe);
  if (record != m_loadedPackages.End()) out = record->record;
  return it->handle;
}

// Makes a loaded package visible under its name and its handle. The caller holds the maps lock.
void SND_PackageManager::UpdatePackageMaps(void* handle, LoadedPackage* record) {
  NameHandle name;
  name.name = record->name;
  m_loadedNames.InsertUnique(name).first->handle = handle;
  HandleRecord entry;
  entry.handle = ValueOf(handle);
  m_loadedPackages.InsertUnique(entry).first->record = record;
  // Order is recorded just while the flag is set. Packages loaded before that are missing from the
  // list, and UnloadLoadedPackages picks them up in its second pass.
  if (StackingFlag() != 0) m_loadOrder.PushBack(handle);
}

void SND_PackageManager::RemoveFromLoadOrder(void* handle) {
  for (uint32_t i = 0; i < m_loadOrder.Size(); ++i) {
    if (m_loadOrder[i] == handle) {
      m_loadOrder.Erase(i);
      return;
    }
  }
}

bool SND_PackageManager::LoadBothParts(LoadedPackage* record, int32_t throughPublicApi) {
  SND_PackageDebugInfo debug(record->name);
  // A failed load has already emptied its own lists, so a failure of the common part needs no
  // clean-up here.
  if (LoadPackage(record->name, 0, record->commonIds, record->commonStreamedIds, debug, throughPublicApi) == 0) return false;
  if (LoadPackage(record->name, 1, record->localisedIds, record->localisedStreamedIds, debug, throughPublicApi) != 0) {
    return true;
  }
  // Both files are required. The failed localised part has cleaned up after itself, but the common
  // part loaded in full and must be taken back here.
  UnloadPackage(record->commonIds, record->commonStreamedIds, throughPublicApi);
  return false;
}

// Returns 0 on success and 1 on failure, the reverse of LoadPackage. The maps lock is held for the
// whole load, so no other path can publish the same package meanwhile.
int32_t SND_PackageManager::LoadPackageImpl(void* handle, const char* name) {
  Guard guard(m_mapsLock);
  LoadedPackage* existing = nullptr;
  if (GetExistingPackageHandle(name, existing) != kNoPackage && existing != nullptr) {
    ++existing->count;
    return 0;
  }
  LoadedPackage* record = NewRecord(name);
  if (record != nullptr && LoadBothParts(record, 0)) {
    UpdatePackageMaps(handle, record);
    // The repository lock is taken inside the maps lock. Any new code that needs both must keep
    // this order.
    Guard repository(m_repositoryLock);
    HandleEntry probe;
    probe.handle = ValueOf(handle);
    auto it = m_handleEntries.Find(probe);
    if (it != m_handleEntries.End()) it->isLoaded = 1;
    return 0;
  }
  DeleteRecord(record);
  // Gives back the count that CreatePackageHandleEntry added for this request.
  DestroyPackageHandle(handle);
  return 1;
}

int32_t SND_PackageManager::LoadPackageAsyncImpl(void* handle, const char* name, SND_tdpfnPackageLoadCallback callback) {
  if (m_useASyncLoadingThread == 0 || !m_threadRunning) {
    DestroyPackageHandle(handle);
    return 1;
  }
  void* loadedHandle = kNoPackage;
  {
    Guard guard(m_mapsLock);
    LoadedPackage* existing = nullptr;
    loadedHandle = GetExistingPackageHandle(name, existing);
    // A loaded package just gets one more count; the callback then runs on the calling thread,
    // without a trip through the loading thread.
    if (loadedHandle != kNoPackage && existing != nullptr) {
      ++existing->count;
    } else {
      loadedHandle = kNoPackage;
      NameHandle key;
      key.name = name;
      auto pending = m_pendingNames.InsertUnique(key);
      if (pending.first == m_pendingNames.End()) return 1;
      // While a name is still pending, a further request for it finds the entry of the first one
      // and is queued with that first handle.
      if (pending.second) pending.first->handle = handle;
      void* memory = Alloc(sizeof(PendingLoadPackage));
      if (memory == nullptr) return 1;
      PendingLoadPackage* request = new (memory) PendingLoadPackage{pending.first->handle, sndCString(name), callback};
      AddPendingLoadPackage(request);
      return 0;
    }
  }
  // The console ran this callback with the maps lock held; it now runs after the lock is released.
  if (callback != nullptr) callback(loadedHandle, SND_PackageAlreadyLoaded);
  return 0;
}

// Runs on the loading thread and owns the request. The maps lock is held for the check and again
// for publishing, but not around the file reads, so other package calls can go on during a long
// load.
void SND_PackageManager::PerformPendingLoad(PendingLoadPackage* pending) {
  _SND_PackageLoadResult result = SND_PackageLoadFailed;
  bool already = false;
  {
    Guard guard(m_mapsLock);
    LoadedPackage* existing = nullptr;
    // Asked again here because the package may have been loaded while this request waited, by a
    // synchronous load or by an earlier request for the same name.
    if (GetExistingPackageHandle(pending->name, existing) != kNoPackage && existing != nullptr) {
      ++existing->count;
      already = true;
    }
  }
  if (already) {
    result = SND_PackageAlreadyLoaded;
  } else {
    LoadedPackage* record = NewRecord(pending->name);
    if (record != nullptr && LoadBothParts(record, 1)) {
      Guard guard(m_mapsLock);
      UpdatePackageMaps(pending->handle, record);
      NameHandle key;
      key.name = pending->name;
      auto it = m_pendingNames.Find(key);
      if (it != m_pendingNames.End()) m_pendingNames.Erase(it);
      // Maps lock first, then repository lock, as in LoadPackageImpl; the opposite order on either
      // thread could leave both waiting for each other.
      Guard repository(m_repositoryLock);
      HandleEntry probe;
      probe.handle = ValueOf(pending->handle);
      auto entry = m_handleEntries.Find(probe);
      if (entry != m_handleEntries.End()) entry->isLoaded = 1;
      result = SND_PackageLoaded;
    } else {
      DeleteRecord(record);
    }
  }
  // No manager lock is held at this point, so the callback may call back into the manager. The
  // request is freed after it because the handle is read from it.
  if (pending->callback != nullptr) pending->callback(pending->handle, result);
  pending->~PendingLoadPackage();
  Free(pending);
}

// Returns 1 when a load was counted down or the package removed, and 0 when the handle names no
// loaded package. In that case the handle's count is still given back.
int32_t SND_PackageManager::UnloadPackageImpl(void* handle) {
  Guard guard(m_mapsLock);
  HandleRecord probe;
  probe.handle = ValueOf(handle);
  auto it = m_loadedPackages.Find(probe);
  if (it == m_loadedPackages.End()) {
    DestroyPackageHandle(handle);
    return 0;
  }
  LoadedPackage* record = it->record;
  // With a count of 3, the first two calls end here and the third takes the package apart.
  if (--record->count > 0) return 1;
  if (StackingFlag() != 0) RemoveFromLoadOrder(handle);
  UnloadPackage(record->commonIds, record->commonStreamedIds, 0);
  UnloadPackage(record->localisedIds, record->localisedStreamedIds, 0);
  m_loadedPackages.Erase(it);
  // The name is copied from the record for the lookup, so this must stay ahead of DeleteRecord.
  NameHandle key;
  key.name = record->name;
  auto named = m_loadedNames.Find(key);
  if (named != m_loadedNames.End()) m_loadedNames.Erase(named);
  DeleteRecord(record);
  DestroyPackageHandle(handle);
  return 1;
}

int32_t SND_PackageManager::ForceUnloadPackage(void* handle) {
  Guard guard(m_mapsLock);
  HandleRecord probe;
  probe.handle = ValueOf(handle);
  auto it = m_loadedPackages.Find(probe);
  if (it == m_loadedPackages.End()) return 0;
  // Read once before the loop: the last pass deletes the record and erases the entry that the
  // iterator points to.
  const int32_t count = it->record->count;
  bool all = true;
  // The call stands on the left of the && so that it still runs after an earlier pass has failed.
  for (int32_t i = 0; i < count; ++i) all = UnloadPackageImpl(handle) == 1 && all;
  return all ? 1 : 0;
}

void SND_PackageManager::UnloadLoadedPackages() {
  Guard guard(m_mapsLock);
  if (StackingFlag() != 0) {
    // Unloads from the newest package back to the oldest. A handle that is no longer loaded is
    // taken off the list by hand; otherwise the list would not shrink and the loop would not end.
    while (m_loadOrder.Size() != 0) {
      void* last = m_loadOrder[m_loadOrder.Size() - 1];
      if (ForceUnloadPackage(last) == 0) RemoveFromLoadOrder(last);
    }
  }
  // The handles are copied first, because ForceUnloadPackage erases from the map this loop walks.
  RuloVector<uintptr_t> handles;
  for (auto it = m_loadedPackages.Begin(); it != m_loadedPackages.End(); ++it) handles.PushBack(it->handle);
  for (uint32_t i = 0; i < handles.Size(); ++i) ForceUnloadPackage(HandleOf(handles[i]));
}

int32_t SND_PackageManager::GetPackageLoadCount(void* handle) {
  Guard guard(m_mapsLock);
  HandleRecord probe;
  probe.handle = ValueOf(handle);
  auto it = m_loadedPackages.Find(probe);
  return it != m_loadedPackages.End() ? it->record->count : 0;
}

void SND_PackageManager::ReloadPackagesForLanguageChange() {
  Guard guard(m_mapsLock);
  if (StackingFlag() == 0) {
    // Without stacking, just the localised part is swapped in place. The common part, the handle
    // and the load count stay as they are, and a package whose new language cannot be loaded
    // remains registered without localised objects.
    for (auto it = m_loadedPackages.Begin(); it != m_loadedPackages.End(); ++it) {
      LoadedPackage* record = it->record;
      UnloadPackage(record->localisedIds, record->localisedStreamedIds, 0);
      SND_PackageDebugInfo debug(record->name);
      // The console did not look at this result, so a package missing its new language went unnoticed.
      if (LoadPackage(record->name, 1, record->localisedIds, record->localisedStreamedIds, debug, 0) == 0) {
        char text[512];
        SndQuor::StrFormat::snprintf(text, sizeof text, "Localized package missing for the new language (%s)",
                                     static_cast<const char*>(record->name));
        RuloExt::Error::SND_fn_vDisplayError(text, nullptr);
      }
    }
    return;
  }
  // With stacking, everything from the first package that holds localised data upwards is unloaded
  // and loaded again. For the order A, B, C, D with B the first such package, cut is 1: D, C and B
  // are unloaded, then B, C and D are loaded. If none has localised data, cut stays at the list's
  // size and nothing is touched.
  uint32_t cut = m_loadOrder.Size();
  for (uint32_t i = 0; i < m_loadOrder.Size() && cut == m_loadOrder.Size(); ++i) {
    HandleRecord probe;
    probe.handle = ValueOf(m_loadOrder[i]);
    auto it = m_loadedPackages.Find(probe);
    if (it != m_loadedPackages.End() &&
        (it->record->localisedIds.Size() != 0 || it->record->localisedStreamedIds.Size() != 0)) {
      cut = i;
    }
  }
  struct Remembered {
    sndCString name;
    void* handle;
  };
  const uint32_t remembered = m_loadOrder.Size() - cut;
  Remembered* list = remembered != 0 ? static_cast<Remembered*>(Alloc(remembered * sizeof(Remembered))) : nullptr;
  // Tested before anything is unloaded, so a failed allocation leaves the packages as they were.
  if (remembered != 0 && list == nullptr) return;
  for (uint32_t i = 0; i < remembered; ++i) {
    void* handle = m_loadOrder[cut + i];
    HandleRecord probe;
    probe.handle = ValueOf(handle);
    auto it = m_loadedPackages.Find(probe);
    // Names are saved now because the records that hold them are deleted by the unloads below. The
    // block is raw memory, so each element is built in place and destroyed by hand after its
    // reload.
    new (&list[i]) Remembered{it != m_loadedPackages.End() ? it->record->name : sndCString(), handle};
  }
  while (m_loadOrder.Size() > cut) {
    void* last = m_loadOrder[m_loadOrder.Size() - 1];
    if (ForceUnloadPackage(last) == 0) RemoveFromLoadOrder(last);
  }
  for (uint32_t i = 0; i < remembered; ++i) {
    // Callers may still hold the old handle number, so the entry is made under that same number
    // before the load. If the entry cannot be made, the load is skipped without a message.
    if (CreateEntryForSpecifiedPackageHandle(list[i].handle, list[i].name) == 0 &&
        LoadPackageImpl(list[i].handle, list[i].name) != 0) {
      char text[512];
      SndQuor::StrFormat::snprintf(text, sizeof text, "Package could not be reloaded for the new language (%s)",
                                   static_cast<const char*>(list[i].name));
      RuloExt::Error::SND_fn_vDisplayError(text, nullptr);
    }
    list[i].~Remembered();
  }
  Free(list);
}

// ---- Requests ---------------------------------------------------------------------------------------

void* SND_PackageManager::LoadPackageRequest(const char* name) {
  // The handle is reserved on the calling thread and the load itself is left to a command, so a
  // returned handle says that the request was accepted, not that the package is loaded.
  void* handle = CreatePackageHandleEntry(name != nullptr ? name : "");
  if (handle == kNoPackage) return kNoPackage;
  const int32_t pushed = Rulo::Private::IssueCommand<Rulo::Private::LoadUnloadPackageCommand>(0, handle, name, nullptr);
  return pushed == 1 ? kNoPackage : handle;
}

void* SND_PackageManager::LoadPackageAsyncRequest(const char* name, SND_tdpfnPackageLoadCallback callback) {
  void* handle = CreatePackageHandleEntry(name != nullptr ? name : "");
  if (handle == kNoPackage) return kNoPackage;
  const int32_t pushed = Rulo::Private::IssueCommand<Rulo::Private::LoadUnloadPackageCommand>(1, handle, name, callback);
  return pushed == 1 ? kNoPackage : handle;
}

int32_t SND_PackageManager::UnloadPackageRequest(void* handle) {
  // Turns the command's convention round: a result of 1 is a failure there and becomes 0 here.
  return Rulo::Private::IssueCommand<Rulo::Private::LoadUnloadPackageCommand>(2, handle, nullptr, nullptr) == 1 ? 0 : 1;
}

namespace Rulo {
namespace Private {
int32_t LoadUnloadPackageCommand::Execute() {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  if (manager == nullptr) return 1;
  // 0 loads on the thread that runs the commands, 1 hands over to the loading thread, 2 unloads.
  // The result is 0 for success, so the 1 that UnloadPackageImpl gives for success is reversed.
  switch (m_lOperation) {
    case 0: return manager->LoadPackageImpl(m_hHandle, m_csName);
    case 1: return manager->LoadPackageAsyncImpl(m_hHandle, m_csName, m_pfnCallback);
    case 2: return manager->UnloadPackageImpl(m_hHandle) == 1 ? 0 : 1;
    default: return 1;
  }
}
}  // namespace Private
}  // namespace Rulo

// ---- Public functions -------------------------------------------------------------------------------

void* SND_LoadPackage(const char* name) {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  return manager != nullptr ? manager->LoadPackageRequest(name) : kNoPackage;
}

void* SND_LoadPackageASync(const char* name, SND_tdpfnPackageLoadCallback callback) {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  return manager != nullptr ? manager->LoadPackageAsyncRequest(name, callback) : kNoPackage;
}

int32_t SND_UnloadPackage(void* handle) {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  return manager != nullptr ? manager->UnloadPackageRequest(handle) : 0;
}

// To decide whether the thread is started at all, this must be called before the first use of the
// manager, because Initialize reads the value once.
void SND_fn_vSetUseASyncLoadingThread(int32_t use) { SND_PackageManager::m_useASyncLoadingThread = use; }

// Within the manager this flag switches the recorded load order on and off. It should be set
// before packages are loaded, as those loaded earlier do not enter the list.
void SND_fn_vSetHLPStackingViolationWarning(int32_t flag) {
  __atomic_exchange_n(&CDynamicSingleton<Rulo::RuloRepository>::Instance()->m_lStackingViolationWarned, flag,
                      __ATOMIC_SEQ_CST);
}

int32_t SND_fn_bDesInitDataLoadSnd_Package() {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  // Packages go first, since unloading them calls into the atomic object data that the next line
  // shuts down.
  if (manager != nullptr) manager->UnloadLoadedPackages();
  return Rulo::Private::SND_fn_bDesInitDataLoadSnd_Atomic() ? 1 : 0;
}

void SND_fn_vReloadDataForLanguageChange_Package() {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  if (manager != nullptr) manager->ReloadPackagesForLanguageChange();
}

sndCString SND_GetStreamedPackageFileName(uint32_t id) {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  return manager != nullptr ? manager->GetStreamedPackageFileName(id) : sndCString();
}

uint32_t SND_GetStreamedPackageFileOffset(uint32_t id) {
  SND_PackageManager* manager = SND_PackageManager::Instance();
  return manager != nullptr ? manager->GetStreamedPackageFileOffset(id) : 0;
}

void SND_fn_vStopPackageLoadingThread() {
  // Asks for the manager without creating it; Instance would build one and start the very thread
  // this is meant to stop.
  SND_PackageManager* manager = SND_PackageManager::InstanceIfCreated();
  if (manager != nullptr) manager->StopThread();
}

// Sound packages. A package is a pair of files with one base name: "<name>.pk" holds the objects that
// every language shares, "<name>.lpk" (found in the current language's directory) those of the current
// language. A package file holds a 64-byte header, an index of (id, size) pairs, the objects back to
// back, the streamed objects whose data stays in separate files, and further package files loaded with
// it. Every count, size and offset is checked against the file before it is used; a damaged file is
// refused with its name and undoes everything the load had done.
//
// The package manager loads packages as a whole, synchronously or on its loading thread
// "Rulo::HLPLoadingManager", counts their loads, unloads them and follows a language change.
// Package and streamed file names are kept as the data gives them and matched exactly (byte-wise);
// the disc finds the files without regard to case.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/RuloThread.h"
#include "sound/engine/SacRBTree.h"
#include "sound/engine/data/RuloDataCommands.h"
#include "sound/engine/data/RuloExtStream.h"
#include "sound/engine/data/sndCString.h"

namespace Rulo {
namespace RuloThreadNames {
inline constexpr const char* PACKAGE_LOADING_THREAD_NAME = "Rulo::HLPLoadingManager";
constexpr int32_t PACKAGE_LOADING_THREAD_PRIO = 16;
}  // namespace RuloThreadNames
}  // namespace Rulo

struct SND_PackageDebugInfo {
  explicit SND_PackageDebugInfo(const char*) {}
};

// The streamed record of a package file: id, name offset in the names block, data offset, a spare word.
struct _tdstStreamedBaoInfo {
  uint32_t id;
  uint32_t nameOffset;
  uint32_t dataOffset;
  uint32_t spare;
};

class SND_PackageManager : public Rulo::RuloThread {
 public:
  struct LoadedPackage {
    RuloVector<uint32_t> commonIds;
    RuloVector<uint32_t> localisedIds;
    RuloVector<uint32_t> commonStreamedIds;
    RuloVector<uint32_t> localisedStreamedIds;
    int32_t count = 1;
    sndCString name;
  };
  struct PendingLoadPackage {
    void* handle;
    sndCString name;
    SND_tdpfnPackageLoadCallback callback;
  };
  struct StreamedFileNameInfo {
    sndCString name;
    mutable int32_t count = 0;
    bool operator<(const StreamedFileNameInfo& other) const { return name < other.name; }
  };
  struct StreamingInfo {
    uint32_t id = 0;
    mutable int32_t count = 0;
    mutable uint32_t offset = 0;
    mutable uint32_t spare = 0;
    mutable const StreamedFileNameInfo* file = nullptr;
    bool operator<(const StreamingInfo& other) const { return id < other.id; }
  };

  static SND_PackageManager* Instance();
  static SND_PackageManager* InstanceIfCreated();
  // Stops and drains the loading thread, then destroys the manager.
  static void Destroy();
  static int32_t m_useASyncLoadingThread;

  // ---- Package files ----
  static bool GetPackageFilename(const sndCString& name, int32_t localised, char* out);
  int32_t LoadPackage(const sndCString& name, int32_t localised, RuloVector<uint32_t>& ids,
                      RuloVector<uint32_t>& streamedIds, SND_PackageDebugInfo& debug, int32_t throughPublicApi);
  int32_t LoadPackageFile(const char* path, RuloVector<uint32_t>& ids, RuloVector<uint32_t>& streamedIds,
                          SND_PackageDebugInfo& debug, int32_t throughPublicApi, uint32_t depth = 0);
  static bool StreamFromFile(SndStreamHandle stream, uint32_t offset, uint32_t size, void* buffer,
                             bool releaseOnFailure);
  int32_t ReportPackageLoadingError(const char* file, const char* message, RuloVector<uint32_t>& ids,
                                    RuloVector<uint32_t>& streamedIds, SndStreamHandle stream, int32_t throughPublicApi);
  void UnloadPackage(RuloVector<uint32_t>& ids, RuloVector<uint32_t>& streamedIds, int32_t throughPublicApi);
  bool AddStreamingReference(const _tdstStreamedBaoInfo& record, const char* names, uint32_t namesSize,
                             RuloVector<uint32_t>& streamedIds);
  void RemoveStreamingReference(uint32_t id);
  sndCString GetStreamedPackageFileName(uint32_t id);
  uint32_t GetStreamedPackageFileOffset(uint32_t id);
  // The counts of a streamed id and of its file name (0 when absent).
  int32_t GetStreamingRefCount(uint32_t id);
  int32_t GetStreamedFileRefCount(const char* name);

  // ---- Manager ----
  void* LoadPackageRequest(const char* name);
  void* LoadPackageAsyncRequest(const char* name, SND_tdpfnPackageLoadCallback callback);
  int32_t UnloadPackageRequest(void* handle);
  int32_t LoadPackageImpl(void* handle, const char* name);
  int32_t LoadPackageAsyncImpl(void* handle, const char* name, SND_tdpfnPackageLoadCallback callback);
  int32_t UnloadPackageImpl(void* handle);
  void* GetExistingPackageHandle(const char* name, LoadedPackage*& out);
  int32_t ForceUnloadPackage(void* handle);
  void UnloadLoadedPackages();
  void ReloadPackagesForLanguageChange();
  void ResetPackageHandleRepository();
  void* CreatePackageHandleEntry(const char* name);
  int32_t CreateEntryForSpecifiedPackageHandle(void* handle, const char* name);
  void DestroyPackageHandle(void* handle);
  // The load count of a loaded package (0 when not loaded), and the repository references of a handle.
  int32_t GetPackageLoadCount(void* handle);
  int32_t GetHandleRefCount(void* handle);
  uint32_t GetPendingCount();

  // Signals the thread to stop and waits until it has performed the queued loads and ended. Call it
  // without the API lock: the queued loads take that lock object by object.
  void StopThread() override;
  void PreExecute() override {}
  void Execute() override;

 private:
  struct NameHandle {
    sndCString name;
    mutable void* handle = nullptr;
    bool operator<(const NameHandle& other) const { return name < other.name; }
  };
  struct HandleRecord {
    uintptr_t handle = 0;
    mutable LoadedPackage* record = nullptr;
    bool operator<(const HandleRecord& other) const { return handle < other.handle; }
  };
  struct HandleEntry {
    uintptr_t handle = 0;
    mutable int32_t count = 0;
    mutable int32_t isLoaded = 0;
    mutable sndCString name;
    bool operator<(const HandleEntry& other) const { return handle < other.handle; }
  };
  using Guard = SndQuor::AutoLock<SndQuor::BlockingLock>;

  SND_PackageManager();
  ~SND_PackageManager() override;
  void Initialize();
  void UpdatePackageMaps(void* handle, LoadedPackage* record);
  void AddPendingLoadPackage(PendingLoadPackage* pending);
  PendingLoadPackage* GetNextPendingLoadPackage();
  void ClearPendingLoadPackages();
  void PerformPendingLoad(PendingLoadPackage* pending);
  bool LoadBothParts(LoadedPackage* record, int32_t throughPublicApi);
  static LoadedPackage* NewRecord(const char* name);
  static void DeleteRecord(LoadedPackage* record);
  void RemoveFromLoadOrder(void* handle);
  // Object-registry access by path.
  static bool IsLoaded(uint32_t id, int32_t throughPublicApi);
  static bool LoadObject(uint32_t id, const void* data, uint32_t size, int32_t throughPublicApi);
  static void UnloadObject(uint32_t id, int32_t throughPublicApi);

  SndQuor::SacSet<NameHandle> m_loadedNames;
  SndQuor::SacSet<HandleRecord> m_loadedPackages;
  RuloVector<void*> m_loadOrder;
  SndQuor::SacSet<NameHandle> m_pendingNames;
  RuloVector<PendingLoadPackage*> m_pendingQueue;
  SndQuor::SacSet<StreamedFileNameInfo> m_streamedFileNames;
  SndQuor::SacSet<StreamingInfo> m_streamingInfo;
  SndQuor::BlockingLock m_mapsLock;
  SndQuor::BlockingLock m_streamingLock;
  SndQuor::BlockingLock m_queueLock;
  SndQuor::BlockingLock m_repositoryLock;
  int32_t m_initialised = 0;
  bool m_threadRunning = false;
  SndQuor::Event m_wakeEvent{false, true};
  // The package handle repository: handles and their names.
  SndQuor::SacSet<HandleEntry> m_handleEntries;
  SndQuor::SacSet<NameHandle> m_handleNames;
  uintptr_t m_handleCounter = 0;
};

// ---- Public functions ----
void* SND_LoadPackage(const char* name);
void* SND_LoadPackageASync(const char* name, SND_tdpfnPackageLoadCallback callback);
int32_t SND_UnloadPackage(void* handle);
void SND_fn_vSetUseASyncLoadingThread(int32_t use);
void SND_fn_vSetHLPStackingViolationWarning(int32_t flag);
int32_t SND_fn_bDesInitDataLoadSnd_Package();
void SND_fn_vReloadDataForLanguageChange_Package();
sndCString SND_GetStreamedPackageFileName(uint32_t id);
uint32_t SND_GetStreamedPackageFileOffset(uint32_t id);
// The shut-down's first step: stops and drains the package loading thread before the API lock is taken.
void SND_fn_vStopPackageLoadingThread();

inline void* const kNoPackage = reinterpret_cast<void*>(~static_cast<uintptr_t>(0));

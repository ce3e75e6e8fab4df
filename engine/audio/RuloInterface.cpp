/*
 * Carries the engine's audio requests to the sound engine through a table of calls, which can be
 * swapped for another table at run time. InitEngine comes first; LoadProject, the package loads
 * and the requests are refused until it has succeeded. Event ids become sound engine handles
 * through a cache, guarded by a critical section and emptied when the language changes or a listed
 * package is unloaded. Packages loaded by key are kept in a list and the music package on its own,
 * so that CloseEngine can stop the sounds and release packages, project and engine in that order.
 */
#include "engine/audio/RuloInterface.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioManagerStatus.h"
#include "engine/audio/RuloCallbacks.h"
#include "engine/base/CriticalSections.h"
#include "framework/MEMdyn.h"
#include "platform/host/hook_table.h"
#include "platform/os/os_report.h"
#include "platform/os/os_thread.h"
#include "sound/engine/api/sound3d.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/data/RuloExtFile.h"
#include "sound/engine/data/RuloExtStream.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/data/SndDataDirectories.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/output/sndsample.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {

constexpr uint32_t kProjectId = 0x7fffffffu;
// A package load that has not ended after this many 10 ms waits is given up (and reported).
constexpr int32_t kPackageWaitPasses = 3000;
// The locales' sound language 6, and the additional feature its sounds would need (none is enabled).
constexpr int32_t kJapaneseSoundLanguage = 6;
constexpr int32_t kJapaneseSoundFeature = 0;

// ---- The sound engine's own table -----------------------------------------------------------------

// The sound engine's handle of one event's atomic object.
struct SSoundEventInfo {
  SNDObjectHandle handle;
};

// Event handles by event id, in the order they were first asked for; cleared whenever the data may have
// changed (a language change, a package unload).
class CSoundEventIdMap {
 public:
  static void Create() {
    if (ms_pSoundEventInfoMap == nullptr) ms_pSoundEventInfoMap = new std::map<uint32_t, uint32_t>;
    if (ms_pSoundEventInfoVector == nullptr) ms_pSoundEventInfoVector = new std::vector<SSoundEventInfo>;
    m_iCurrentVectorIndex = 0;
  }
  static void Destroy() {
    delete ms_pSoundEventInfoMap;
    delete ms_pSoundEventInfoVector;
    ms_pSoundEventInfoMap = nullptr;
    ms_pSoundEventInfoVector = nullptr;
    m_iCurrentVectorIndex = 0;
  }
  // The cached entry, or a new one for a handle the data knows; null for an event the data does not know.
  static SSoundEventInfo* GetSoundEventInfo(uint32_t eventId) {
    // SendRequestSoundId already holds this section when it gets here, so the same thread enters
    // it twice; the section has to allow that.
    CriticalSections::AutoSection section(CriticalSections::eCS_SoundEvents);
    if (ms_pSoundEventInfoMap == nullptr) return nullptr;
    const auto found = ms_pSoundEventInfoMap->find(eventId);
    // The map keeps an index and not a pointer, because the vector may move its entries when it
    // grows. For the same reason the returned pointer holds good until the next addition or Clear,
    // and is to be used inside the section.
    if (found != ms_pSoundEventInfoMap->end()) return &(*ms_pSoundEventInfoVector)[found->second];
    SSoundEventInfo info;
    SND_GetSoundEventHandleFromId(info.handle, eventId);
    // An unknown event is not cached, so it is looked up again next time and can be found once a
    // package holding it has been loaded.
    if (info.handle.GetId() == Rulo::kNullAtomicId) return nullptr;
    ms_pSoundEventInfoVector->push_back(info);
    ms_pSoundEventInfoMap->emplace(eventId, m_iCurrentVectorIndex);
    // The counter equals the vector's size before each addition: the first event gets index 0, the
    // second index 1. Adding to the vector without moving the counter would make the map point at
    // wrong entries.
    return &(*ms_pSoundEventInfoVector)[m_iCurrentVectorIndex++];
  }
  static void Clear() {
    CriticalSections::AutoSection section(CriticalSections::eCS_SoundEvents);
    if (ms_pSoundEventInfoVector != nullptr) ms_pSoundEventInfoVector->clear();
    if (ms_pSoundEventInfoMap != nullptr) ms_pSoundEventInfoMap->clear();
    // Must go back to 0 together with the emptied vector, or the next event would be given an
    // index past its end.
    m_iCurrentVectorIndex = 0;
  }

 private:
  static std::map<uint32_t, uint32_t>* ms_pSoundEventInfoMap;
  static std::vector<SSoundEventInfo>* ms_pSoundEventInfoVector;
  static uint32_t m_iCurrentVectorIndex;
};

std::map<uint32_t, uint32_t>* CSoundEventIdMap::ms_pSoundEventInfoMap = nullptr;
std::vector<SSoundEventInfo>* CSoundEventIdMap::ms_pSoundEventInfoVector = nullptr;
uint32_t CSoundEventIdMap::m_iCurrentVectorIndex = 0;

// Set by the load callback and polled by RealLoadPackage; being atomic, they let the callback run
// on another thread.
std::atomic<bool> g_bPackageLoaded{false};
std::atomic<int32_t> g_PackageLoadedResult{0};

void CallbackPackageLoaded(void*, _SND_PackageLoadResult result) {
  // The result goes in before the flag, so a waiter that sees the flag set reads the result that
  // belongs to it.
  g_PackageLoadedResult.store(result);
  g_bPackageLoaded.store(true);
}

// The sound engine's second-bank blocks (the output rings, the hardware voices' samples) come from the
// engine's second-bank allocator: the audio hardware reads only inside the memory banks.
void* SecondBankAlloc(size_t size, uint32_t alignment) {
  // The casts below would cut larger values: a size of 0x100000010 would become 0x10. 0x8000 is
  // the largest power of two that fits the 16-bit alignment; alignments below 8 are raised to 8.
  if (size == 0 || size > 0xFFFFFFFFu || alignment > 0x8000u) return nullptr;
  return _MEM_p_AllocAlign2(static_cast<uint32_t>(size), static_cast<uint16_t>(alignment < 8 ? 8 : alignment),
                            "sound");
}
void SecondBankFree(void* block, uint32_t) { _MEM_Free(block); }
const RuloExt::Memory::Hooks kSecondBank = {SecondBankAlloc, SecondBankFree, nullptr};

// Result 1 means success, and it is the value InitEngine tests. The event cache exists from then
// on; before that, lookups return null.
int32_t RealInit(int32_t atomicPolicy) {
  // The play layer plays on the console's output stage.
  SndManager::InstallHooks();
  // Without the engine's second-bank allocator (the framework not started) the host heap serves them.
  RuloExt::Memory::SetSecondaryAllocator(MEM2_Allocator::sm_pMEM2Instance != nullptr ? &kSecondBank : nullptr);
  RuloExt::Memory::Init();
  _SND_tdstInitStruct init{0, 0, 1};
  const int32_t result = SND_fn_eInitSound(&init);
  SND_fn_vSetAtomicLoadingPolicy(atomicPolicy);
  RuloExt::Error::SND_fn_vSetDisplayErrorMode(RuloExt::Error::kDisplayEngineSetting);
  if (result == 1) CSoundEventIdMap::Create();
  // Undone here because a failed start leaves the interface uninitialised, and CloseEngine then
  // returns before it would reach RealClose.
  if (result != 1) RuloExt::Memory::Uninit();
  return result;
}

void RealClearEventCache() { CSoundEventIdMap::Clear(); }

void RealClose() {
  // The cached handles are dropped while the sound engine is still up; the containers themselves
  // go last.
  RealClearEventCache();
  SND_fn_vDesInitSound();
  RuloExt::Memory::Uninit();
  CSoundEventIdMap::Destroy();
}

void RealKillAll(float fade) { SND_fn_vKillAllSoundObjectTypesWithFade(fade, SND_eFadeLinear, nullptr, 0); }

void* RealAddObjectType(void* line) {
  SND_tdstAllRetSoundObject callbacks{};
  CRuloCallbacks::FillObjectCallbacks(callbacks);
  void* type = SND_fn_hAddSoundObjectType(&callbacks, line);
  // A refused type comes back as a pointer with all bits set; it is turned into null, so that
  // callers have one failure value to test.
  if (type == reinterpret_cast<void*>(~uintptr_t{0})) return nullptr;
  SND_fn_vSetRetInfoSoundObjectType(type, CRuloCallbacks::CallbackObjectInfo);
  SND_fn_vSetRetRolloffSoundObjectType(type, CRuloCallbacks::CallbackSoundObjectRollOff);
  SND_fn_vRegisterWaveMarkerCallback(type, CRuloCallbacks::CallbackWaveMarkers);
  SND_fn_vSetRetSoundWiimoteSpeaker(type, [](void* object, void* user, int32_t sample, uint32_t& mask) {
    CRuloCallbacks::CallbackSoundObjectWiimoteSpeaker(object, user, sample, mask);
  });
  return type;
}

// The directories are set before the project object is fetched. Returns 1 when the data loading
// was set up from that object, else 0.
int32_t RealLoadProject(const char* master, const char* const* partials, uint32_t count) {
  SetRuloPluginDevicePrefix("game:");
  SND_fn_vSetMasterDirectory(master);
  for (uint32_t i = 0; i < count; ++i) SND_fn_vAddPartialDirectory(partials[i]);
  SNDObjectHandle project = SND_fn_eGetAtomicLoadingPolicy() == 0
                                ? SND_GetAtomicObject(kProjectId)
                                : SND_LoadAtomicObject(kProjectId, nullptr, 0, 0);
  return SND_fn_bInitDataLoadSnd(project) ? 1 : 0;
}

int32_t RealUnloadProject() {
  SND_UnloadAtomicObject(kProjectId);
  return SND_fn_bDesInitDataLoadSnd() ? 1 : 0;
}

int32_t RealSendRequest(void* object, void* objectType, uint32_t eventId, float fadeIn, void* extra) {
  const SSoundEventInfo* info = CSoundEventIdMap::GetSoundEventInfo(eventId);
  // An event the loaded data does not know gives -1, the same value that stands for no request
  // elsewhere.
  if (info == nullptr) return -1;
  return SND_fn_lSendSoundRequest(object, objectType, info->handle, fadeIn, SND_eFadeLinear,
                                  SND_C_THEME_NO_STARTING_PART, extra, SND_C_EVENT_START_POSITION, 1);
}

void* RealLoadPackage(const char* name, void (*whileWaiting)()) {
  // Reset before the load starts: the callback may come before the call below has returned, and a
  // later reset would wipe its answer and leave the loop waiting until it gives up.
  g_bPackageLoaded.store(false);
  g_PackageLoadedResult.store(0);
  void* handle = SND_LoadPackageASync(name, CallbackPackageLoaded);
  int32_t passes = 0;
  while (!g_bPackageLoaded.load()) {
    // 3000 passes of 10 ms make 30 seconds, plus whatever time whileWaiting takes; a disc error
    // shown there holds the loop without using up passes.
    if (++passes > kPackageWaitPasses) {
      OSReport("AUDIO: loading of the sound package %s timed out\n", name);
      return nullptr;
    }
    OSSleepMilliseconds(10);
    if (whileWaiting != nullptr) whileWaiting();
  }
  // Having a handle does not mean the load worked: result 0 is a failure, and null is returned
  // whatever the handle.
  return g_PackageLoadedResult.load() == 0 ? nullptr : handle;
}

// The entries are matched to the members of SSoundEngineCalls by position. A call added, removed
// or moved there needs the same change here; two neighbours with the same signature would swap
// without a compile error. The wrappers fix the fades to linear, so callers give nothing but a
// time.
const SSoundEngineCalls kSoundEngineCalls = {
    RealInit,
    RealClose,
    [] { SND_fn_vSynchroSound(); },
    [] { return SND_fn_hAddSoundVolumeLine(); },
    [](void* line, float dB) { SND_fn_vSetSoundVolumeLine(line, dB); },
    RealAddObjectType,
    [] {
      SND_tdstAllRetSoundMicro micro{};
      CRuloCallbacks::FillMicroCallbacks(micro);
      SND_fn_vSetRetSoundMicros(&micro);
    },
    RealLoadProject,
    RealUnloadProject,
    [](const char* name) { SND_fn_vSetCurrentLanguage(name); },
    RealSendRequest,
    RealClearEventCache,
    [](int32_t id, float fade) { SND_fn_vPauseSoundRequest(id, fade, SND_eFadeLinear); },
    [](int32_t id, float fade) { SND_fn_vResumeSoundRequest(id, fade, SND_eFadeLinear); },
    [](int32_t id, float fade) { SND_fn_vStopSoundRequestWithFade(id, fade, SND_eFadeLinear); },
    [](int32_t id, float dB, float time) { SND_fn_vChangeVolumeSoundRequest(id, dB, time, SND_eFadeLinear); },
    [](void* object, void* type) { SND_fn_vPauseSoundObject(object, type); },
    [](void* object, void* type) { SND_fn_vResumeSoundObject(object, type); },
    [](void* object, void* type) { SND_fn_vKillSoundObject(object, type, nullptr, 0); },
    [](void* type, float fade) { SND_fn_vPauseSoundObjectTypeWithFade(type, fade, SND_eFadeLinear); },
    [](void* type, float fade) { SND_fn_vResumeSoundObjectTypeWithFade(type, fade, SND_eFadeLinear); },
    [](void* type, float fade) {
      SND_fn_vKillAllSoundObjectsWithFade(type, fade, SND_eFadeLinear, nullptr, 0);
    },
    RealKillAll,
    [](void* type, float dB) { SND_fn_vChangeVolumeSoundObjectType(type, dB); },
    [](int32_t id) { return SND_fn_fGetPosSoundRequest(id); },
    [](int32_t id) { return SND_fn_bIsSoundRequestPlaying(id); },
    [](uint32_t id) { SND_fn_vSetSoundEffect(id); },
    [] { return SND_fn_vGetSoundEffect(); },
    RealLoadPackage,
    [](void* handle) { return SND_UnloadPackage(handle); },
    [] { return SND_fn_bIsMediaCheckRequested(); },
    [] { SND_fn_vMediaCheckDone(); },
    [](uint32_t) { return 0; },
    [] { SND_fn_vSuspendSample(); },
    [] { SND_fn_vResumeSample(); },
    [] { return SND_fn_bIsAStreamReading(); },
};

host::HookTable<SSoundEngineCalls> g_calls("sound engine calls", &kSoundEngineCalls);
// The calls in force: the sound engine's own until a table is installed.
const SSoundEngineCalls* InForce() {
  const SSoundEngineCalls* calls = g_calls.Get();
  return calls != nullptr ? calls : &kSoundEngineCalls;
}
// Exists exactly while ms_bSoundInitialized is true: InitEngine creates it and CloseEngine deletes
// it. Methods that test the flag may therefore use it without a null check.
std::vector<CRuloInterface::PackageInfo>* g_pPackages = nullptr;

// A null game object becomes the marker that the callbacks recognise as an unlocalized sound. The
// const is cast away because the sound engine's calls take plain untyped pointers.
void* ObjectFor(const OBJ_tdst_GameObject_* object) {
  return object == nullptr ? K_Object_Unlocalized : const_cast<OBJ_tdst_GameObject_*>(object);
}

// A package load waits with the disc-error check, which holds the waiting thread while an error shows.
void DiscErrorCheck() {
  if (AudioHooks().pfn_CheckMediaError != nullptr) AudioHooks().pfn_CheckMediaError();
}

// Two attempts at a package load. A package that stays refused is reported: the sound engine's line
// before it names the file and what is wrong with it.
void* LoadNamedPackage(const char* name) {
  // With the sound engine's own table, two loads that time out hold the caller for about a minute.
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    void* handle = InForce()->loadPackage(name, DiscErrorCheck);
    if (handle != nullptr) return handle;
  }
  OSReport(
      "AUDIO: the sound package %s could not be loaded in two attempts; the sounds it holds are refused\n",
      name);
  // The table reports failure as null; from here on it is K_NoPackage, which is what the callers
  // compare with.
  return K_NoPackage;
}

// The sound engine's error lines (a package file that cannot be read, with its name and the fault). The
// console wrote them only to its tool console; the host reports them.
void ReportSoundEngineError(const char* message) { OSReport("Rulo: %s\n", message); }

}  // namespace

// Picks both the loading policy in InitEngine and the directory in LoadProject, so it has to be
// set before the first and left alone afterwards.
bool CRuloInterface::ms_bAtomicLoading = false;
bool CRuloInterface::ms_bSoundInitialized = false;
bool CRuloInterface::ms_bProjectIsLoaded = false;
void* CRuloInterface::m_hLoadedMusicPackage = K_NoPackage;
char CRuloInterface::m_csLoadedMusicPackageName[50] = {};
void* CRuloInterface::m_hLastDynLoadedPackage = nullptr;

void CRuloInterface::SetCalls(const SSoundEngineCalls* calls) {
  // Null puts the sound engine's own table back in force.
  g_calls.Install(calls != nullptr ? calls : &kSoundEngineCalls);
}
const SSoundEngineCalls& CRuloInterface::Calls() { return *InForce(); }

const std::vector<CRuloInterface::PackageInfo>& CRuloInterface::Packages() {
  // Gives callers a valid empty list while the engine is closed. A reference to the real list ends
  // with CloseEngine.
  static const std::vector<PackageInfo> kNone;
  return g_pPackages != nullptr ? *g_pPackages : kNone;
}

bool CRuloInterface::InitEngine() {
  // A second call changes nothing and keeps the packages already listed.
  if (ms_bSoundInitialized) return true;
  // On failure no state has been changed yet, so the call can be repeated. Policy 0 goes with
  // atomic loading, 1 with packages.
  if (InForce()->init(ms_bAtomicLoading ? 0 : 1) != 1) return false;
  RuloExt::Error::fn_WriteErrorToToolConsole = ReportSoundEngineError;
  if (g_pPackages == nullptr) g_pPackages = new std::vector<PackageInfo>;
  m_hLoadedMusicPackage = K_NoPackage;
  m_csLoadedMusicPackageName[0] = '\0';
  ms_bSoundInitialized = true;
  return true;
}

void CRuloInterface::SuspendRemoteSpeakers() { InForce()->suspendSpeakers(); }
void CRuloInterface::ResumeRemoteSpeakers() { InForce()->resumeSpeakers(); }
bool CRuloInterface::IsAStreamReading() { return InForce()->isStreamReading() != 0; }

void CRuloInterface::CloseEngine() {
  // The order below matters. Sounds are killed before the packages holding their data go, the
  // packages before the project, and the engine closes after both. The flag is cleared last
  // because UnloadAllPackages returns at once when it is false.
  if (!ms_bSoundInitialized) return;
  InForce()->clearEventCache();
  InForce()->killAll(0.0f);
  UnloadAllPackages();
  UnloadProject();
  InForce()->close();
  RuloExt::Error::fn_WriteErrorToToolConsole = nullptr;
  delete g_pPackages;
  g_pPackages = nullptr;
  ms_bSoundInitialized = false;
}

const char* CRuloInterface::szGetAudioBinariesDirectory() {
  return ms_bAtomicLoading ? "bin/Wii/Atomic/" : "bin/Wii/Packages/";
}

bool CRuloInterface::LoadProject(bool fallback) {
  if (!ms_bSoundInitialized) return false;
  char master[64];
  // Without atomic loading this gives "sound/bin/Wii/Packages/", 23 characters; the longest
  // language name adds 9, so 32 fit easily into the 96 of each partial path.
  std::snprintf(master, sizeof master, "sound/%s", szGetAudioBinariesDirectory());
  static const char* const kLanguages[] = {"",         "english/", "french/",   "german/",
                                           "italian/", "spanish/", "japanese/", "korean/"};
  char partial[8][96];
  const char* partials[8];
  for (uint32_t i = 0; i < 8; ++i) {
    std::snprintf(partial[i], sizeof partial[i], "%s%s", master, kLanguages[i]);
    partials[i] = partial[i];
  }
  // Done before the load, so that the project is read with the language already chosen.
  ChangeLanguage(false, fallback);
  ms_bProjectIsLoaded = InForce()->loadProject(master, partials, 8) != 0;
  return ms_bProjectIsLoaded;
}

bool CRuloInterface::UnloadProject() {
  if (!ms_bProjectIsLoaded) return false;
  // Cleared before the unload is tried, so a failed unload is reported once and not attempted
  // again by CloseEngine.
  ms_bProjectIsLoaded = false;
  return InForce()->unloadProject() == 1;
}

// The first argument is not used. Without a language hook, or when it gives a negative number, the
// language is set to ENGLISH.
void CRuloInterface::ChangeLanguage(bool, bool fallback) {
  if (!ms_bSoundInitialized) return;
  const char* name = "ENGLISH";
  int32_t language = AudioHooks().pfn_GetSoundLanguage != nullptr ? AudioHooks().pfn_GetSoundLanguage() : -1;
  if (language >= 0) {
    // Japanese sounds are an additional feature, which none is: they fall back to language 0, and a
    // change without fallback keeps the language as it is.
    if (language == kJapaneseSoundLanguage &&
        !CAudioManagerStatus::IsAdditionalFeatureEnabled(kJapaneseSoundFeature)) {
      // Leaves before both calls at the end: the language stays and the cached handles stay valid
      // with it.
      if (!fallback) return;
      language = 0;
    }
    if (AudioHooks().pfn_GetLanguageName != nullptr) name = AudioHooks().pfn_GetLanguageName(language);
  }
  InForce()->setLanguage(name);
  // Handles looked up under the former language must not serve the new one; they are fetched again
  // as events are asked for.
  InForce()->clearEventCache();
}

void CRuloInterface::UpdateEngine() {
  if (ms_bSoundInitialized) InForce()->synchro();
}

void CRuloInterface::CreateMicrophone() {
  // Before InitEngine this does nothing and nothing repeats it later, so a microphone created too
  // early has no callbacks registered.
  if (ms_bSoundInitialized) InForce()->setListener();
}
void* CRuloInterface::CreateVolumeLine() {
  return ms_bSoundInitialized ? InForce()->addVolumeLine() : nullptr;
}
void* CRuloInterface::CreateMasterAudioType(int32_t, void* volumeLine) {
  return ms_bSoundInitialized ? InForce()->addObjectType(volumeLine) : nullptr;
}

int32_t CRuloInterface::SendRequestSoundId(uint32_t eventId, const OBJ_tdst_GameObject_* object,
                                           void* objectType, float fadeIn, void* extra) {
  if (!ms_bSoundInitialized) return -1;
  // Held over the lookup and the sending: the cache entry used in between would be lost if another
  // thread cleared the cache or added to it.
  CriticalSections::AutoSection section(CriticalSections::eCS_SoundEvents);
  // With a generator the object is ignored and null is sent; the position callback then goes by
  // extra.
  void* target = extra != nullptr ? nullptr : ObjectFor(object);
  return InForce()->sendRequest(target, objectType, eventId, fadeIn, extra);
}

// The pause, resume, stop and volume calls from here on pass straight to the table without testing
// the initialised flag, so the caller has to make sure the engine is up.
void CRuloInterface::PauseSoundRequest(int32_t id, float fade) { InForce()->pauseRequest(id, fade); }
void CRuloInterface::ResumeSoundRequest(int32_t id, float fade) { InForce()->resumeRequest(id, fade); }
void CRuloInterface::StopSoundRequest(int32_t id, float fade) { InForce()->stopRequest(id, fade); }
void CRuloInterface::PauseSoundOnObject(const OBJ_tdst_GameObject_* object, void* type) {
  // A null object does not mean all objects: it addresses the unlocalized sounds of the type.
  InForce()->pauseObject(ObjectFor(object), type);
}
void CRuloInterface::ResumeSoundOnObject(const OBJ_tdst_GameObject_* object, void* type) {
  InForce()->resumeObject(ObjectFor(object), type);
}
void CRuloInterface::StopSoundOnObject(const OBJ_tdst_GameObject_* object, void* type) {
  InForce()->killObject(ObjectFor(object), type);
}
void CRuloInterface::PauseSoundType(void* type, float fade) { InForce()->pauseType(type, fade); }
void CRuloInterface::ResumeSoundType(void* type, float fade) { InForce()->resumeType(type, fade); }
void CRuloInterface::StopSoundType(void* type, float fade) { InForce()->killType(type, fade); }
void CRuloInterface::StopAllSounds(float fade) { InForce()->killAll(fade); }
void CRuloInterface::ChangeVolumeSoundRequest(int32_t id, float volume, float time) {
  InForce()->changeRequestVolume(id, volume, time);
}
void CRuloInterface::SetVolumeLineValue(void* line, float dB) { InForce()->setVolumeLine(line, dB); }
void CRuloInterface::SetVolumeOfType(void* type, float dB) { InForce()->setTypeVolume(type, dB); }
float CRuloInterface::GetPositionSoundRequest(int32_t id) {
  // A request that was refused has no position; -1.0 is answered without asking the sound engine.
  return id == -1 ? -1.0f : InForce()->requestPosition(id);
}
bool CRuloInterface::IsSoundRequestPlaying(int32_t id) {
  // A refused request, id -1, counts as not playing, as does any id before the engine is
  // initialised.
  return ms_bSoundInitialized && id != -1 && InForce()->isRequestPlaying(id) == 1;
}
void CRuloInterface::SetReverbType(uint32_t type) {
  // The effect is set just when it differs from the current one, so repeated calls with the same
  // type cost one query.
  if (ms_bSoundInitialized && InForce()->getEffect() != type) InForce()->setEffect(type);
}
int32_t CRuloInterface::FindEventSource(uint32_t eventId) { return InForce()->eventSource(eventId); }

void* CRuloInterface::LoadPackage(uint32_t key) {
  if (!ms_bSoundInitialized) return K_NoPackage;
  char name[16];
  // The package name is the key in eight hex digits: 0x1A2B becomes "0x00001a2b", 10 characters,
  // which fits the 16 with its terminator.
  std::snprintf(name, sizeof name, "0x%08x", key);
  void* handle = LoadNamedPackage(name);
  if (handle == K_NoPackage) return handle;
  bool listed = false;
  // A key that is loaded again stays listed once, under the handle of its first load.
  for (const PackageInfo& info : *g_pPackages) listed = listed || info.key == key;
  if (!listed) g_pPackages->push_back({handle, key});
  return handle;
}

int32_t CRuloInterface::DynamicUnloadPackage(void* handle) {
  InForce()->unloadPackage(handle);
  return 1;
}

bool CRuloInterface::UnloadPackageOfKey(uint32_t key) {
  if (!ms_bSoundInitialized) return false;
  // UnloadPackage erases the entry from the list being walked. That works because the method
  // returns straight away and the loop does not go on over the changed list.
  for (const PackageInfo& info : *g_pPackages)
    if (info.key == key) return UnloadPackage(info.handle);
  return false;
}

bool CRuloInterface::UnloadPackage(void* handle) {
  if (!ms_bSoundInitialized) return true;
  const bool ok = InForce()->unloadPackage(handle) == 1;
  // Emptied even when the unload fails; the cost is a new lookup for each event, while a kept
  // handle could refer to data that is gone.
  InForce()->clearEventCache();
  if (ok) {
    for (size_t i = 0; i < g_pPackages->size(); ++i) {
      if ((*g_pPackages)[i].handle == handle) {
        g_pPackages->erase(g_pPackages->begin() + static_cast<std::ptrdiff_t>(i));
        // Leaving at once matters: the erase has moved the later entries down by one, and index i
        // now names the next package.
        break;
      }
    }
  }
  return ok;
}

bool CRuloInterface::UnloadAllPackages() {
  if (!ms_bSoundInitialized) return true;
  // One pass over the list: a package whose unload fails stays listed instead of being retried forever.
  bool ok = true;
  // A copy, because UnloadPackage erases from the list itself, which would upset a loop running
  // over it.
  const std::vector<PackageInfo> packages = *g_pPackages;
  // The unload stands left of the && so that it runs for every package; the other way round, the
  // first failure would skip the rest.
  for (const PackageInfo& info : packages) ok = UnloadPackage(info.handle) && ok;
  // The music package is not in the list and needs its own call; its outcome does not enter the
  // result.
  UnloadMusicPackage();
  return ok;
}

void* CRuloInterface::LoadMusicPackage(const char* name) {
  m_hLoadedMusicPackage = K_NoPackage;
  m_csLoadedMusicPackageName[0] = '\0';
  if (!ms_bSoundInitialized) return K_NoPackage;
  void* handle = LoadNamedPackage(name);
  if (handle != K_NoPackage) {
    m_hLoadedMusicPackage = handle;
    // The stored name is cut to 49 characters plus the terminator; the load above has used the
    // full name.
    std::snprintf(m_csLoadedMusicPackageName, sizeof m_csLoadedMusicPackageName, "%s", name);
  }
  return handle;
}

void CRuloInterface::UnloadMusicPackage() {
  // Makes a second call harmless, such as the one from CloseEngine after the music was already
  // unloaded.
  if (m_hLoadedMusicPackage == K_NoPackage) return;
  InForce()->unloadPackage(m_hLoadedMusicPackage);
  m_hLoadedMusicPackage = K_NoPackage;
  m_csLoadedMusicPackageName[0] = '\0';
}

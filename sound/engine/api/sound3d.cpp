// The public interface: the call frame of every function, start-up and shut-down, the direct
// functions, the commands' work and the per-frame pass.
#include "sound/engine/api/sound3d.h"

#include <cstring>
#include <new>

#include "platform/os/os_report.h"
#include "sound/engine/FlyweightManager.h"
#include "sound/engine/MicroManager.h"
#include "sound/engine/RuloCommandScheduler.h"
#include "sound/engine/api/sndclientbuffer.h"
#include "sound/engine/api/sound3dimpl.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloExtError.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/data/SND_PackageManager.h"
#include "sound/engine/effects/RuloFx.h"
#include "sound/engine/play/WaveMarkers.h"
#include "sound/engine/play/sndnotifyhooks.h"
#include "sound/engine/sound3dpriv.h"

namespace Rulo {
namespace Private {

// Set only when SND_fn_eInitSnd returned 1, and read at shut-down so that SND_fn_vDesInitSnd runs
// only for a play layer that did start. g_bInitDoneSound is set later, once the micros and engine
// settings are also up.
int32_t g_bInitDoneSnd = 0;
int32_t g_bInitDoneSound = 0;
int32_t g_bDopplerActive = 1;
int32_t SND_g_bReceiveAllSampleResourceCallbacks = 0;

namespace {
// These stubs answer "not there" to every question, so code can call through g_data without
// testing its pointers. With them in place isProjectInitialised gives 0, so UpdateCommand skips
// its pass and a sound request is refused.
int32_t NotInitialised() { return 0; }
const SND_tdstBlockEvent* NoEvent(uint32_t) { return nullptr; }
int32_t NotLoaded(uint32_t) { return 0; }
void NoData() {}
uint32_t NoEntry(uint32_t) { return 0; }
void NoRelease(uint32_t) {}
// The order must follow the members of SndDataAccess, because the table is filled by position.
// NoEvent also marks the table as the default one: SND_fn_eInitSound compares getEvent with it.
const SndDataAccess kNoData = {NotInitialised, NoEvent, NotLoaded, NoData, NoData,  NoData,
                               NoData,         NoData,  NoData,    NoData, NoEntry, NoRelease};
SndDataAccess g_data = kNoData;
}  // namespace

// Swaps the whole table and returns the old one by value, so a caller can put it back afterwards.
// Null restores the stubs, never an empty table. A table set before start-up whose getEvent is not
// NoEvent is kept by SND_fn_eInitSound.
SndDataAccess SetSndDataAccess(const SndDataAccess* access) {
  const SndDataAccess previous = g_data;
  g_data = access != nullptr ? *access : kNoData;
  return previous;
}
const SndDataAccess& DataAccess() { return g_data; }

RuloRepository* Repository() { return CDynamicSingleton<RuloRepository>::Instance(); }

// Falls back to SND_ExecutionModeNotChosen without a scheduler, so the per-frame pass can pass the
// result on without a check of its own.
int32_t ExecutionMode() {
  RuloDualScheduler* scheduler = DualScheduler();
  return scheduler != nullptr ? scheduler->GetExecutionMode() : SND_ExecutionModeNotChosen;
}

namespace {

// The call frame: the API lock when the scheduler asks for it, the command in pool memory (asynchronous
// mode) or in this frame, filled, pushed. 1 when nothing could run it (no scheduler or no memory).
template <typename T, typename Fill>
int32_t RunCommand(Fill fill) {
  // Without a scheduler nothing can be asked about locking, so the call ends before the lock is
  // touched. DirectFrame decides the other way and locks in that case.
  RuloDualScheduler* scheduler = DualScheduler();
  if (scheduler == nullptr) return 1;
  // The answer is kept in a local so that the enter and the quit always match, even if the
  // scheduler would answer differently after the push.
  const bool lock = scheduler->ShouldLockPublicApi() != 0;
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  int32_t result = 1;
  if (scheduler->GetRealScheduler() != nullptr) {
    CommandFrame<T> frame;
    // In asynchronous mode the command outlives this call, so it cannot live on the stack. In the
    // other case it sits in frame and is gone at return, so nothing may hold on to the pointer
    // after Push.
    void* memory = scheduler->GetExecutionMode() == SND_ExecutionModeAsynchronous ? T::Allocate() : frame.bytes;
    if (memory != nullptr) {
      T* command = new (memory) T();
      // The fill runs here, before the function returns, which is why the callers' lambdas may
      // capture by reference. Anything the caller merely points to, such as a callback table or a
      // list of spared ids, has to be copied into the command during the fill.
      fill(*command);
      result = scheduler->Push(command);
    }
  }
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
  return result;
}

// The call frame around a direct call.
class DirectFrame {
 public:
  // Used by functions that need an answer at once and so cannot go through a queued command. With
  // no scheduler it locks anyway, since nobody can say that the lock is unnecessary.
  DirectFrame() {
    RuloDualScheduler* scheduler = DualScheduler();
    m_bLocked = scheduler == nullptr || scheduler->ShouldLockPublicApi() != 0;
    if (m_bLocked) SND_fn_vEnterCriticalSectionThreadSnd_();
  }
  ~DirectFrame() {
    if (m_bLocked) SND_fn_vQuitCriticalSectionThreadSnd_();
  }
  // A copy would leave the critical section a second time in its destructor, so copying is
  // forbidden.
  DirectFrame(const DirectFrame&) = delete;
  DirectFrame& operator=(const DirectFrame&) = delete;

 private:
  bool m_bLocked;
};

void ReportFailure(const char* what) { OSReport("Rulo: %s\n", what); }

}  // namespace

// Undoes, one for one, what SendSoundRequest counted before its push: the pending total, the
// object type's count, the game object's registration and the reference on the request id. It must
// run at most once per request, or the counts fall below the requests still alive.
void GiveBackRequestBookkeeping(void* objectType, void* gameObject, int32_t requestId) {
  RuloRepository* repository = Repository();
  if (repository == nullptr) return;
  repository->m_lPendingSoundRequests.fetch_sub(1);
  repository->m_ObjectTypes.DecSoundRequestCount(reinterpret_cast<uintptr_t>(objectType));
  repository->m_GameObjects.UnregisterGameObject(objectType, gameObject, 1);
  repository->m_SoundRequests.DecRefCount(requestId);
}

// Takes no lock itself; SND_fn_lSendSoundRequest holds a DirectFrame around it. It does not use
// RunCommand because the id must exist and the counts must be raised before the command is built,
// and must be given back if there is no memory for it.
int32_t SendSoundRequest(void* gameObject, void* objectType, void* userPointer, const SNDObjectHandle& event,
                         int32_t startPosition, float fadeDuration, _SND_tdeFadeType fadeType,
                         uint32_t startPart, uint32_t flags) {
  RuloRepository* repository = Repository();
  RuloDualScheduler* scheduler = DualScheduler();
  // Checked before anything is counted, so this refusal has nothing to give back.
  if (repository == nullptr || scheduler == nullptr || scheduler->GetRealScheduler() == nullptr) return -1;
  const int32_t id = repository->m_SoundRequests.CreateRequestHandle();
  // The start value is written before the push. In synchronous mode the request runs inside Push,
  // and a write after that would overwrite whatever position the execution had stored.
  if ((flags & 1u) == 0) repository->m_SoundRequests.SetPos(id, -3.0f);
  // The counts go up before the push because Execute may give them back during it. For a refused
  // event in synchronous mode the pending total goes from 0 to 1 here, back to 0 in Execute, and
  // the caller gets -1.
  repository->m_GameObjects.RegisterGameObject(objectType, gameObject, 1);
  repository->m_ObjectTypes.IncSoundRequestCount(reinterpret_cast<uintptr_t>(objectType));
  repository->m_lPendingSoundRequests.fetch_add(1);
  CommandFrame<SendSoundRequestCommand> frame;
  void* memory = scheduler->GetExecutionMode() == SND_ExecutionModeAsynchronous ? SendSoundRequestCommand::Allocate()
                                                                                 : frame.bytes;
  if (memory == nullptr) {
    // No command memory: the request never runs, so its counts go back now.
    GiveBackRequestBookkeeping(objectType, gameObject, id);
    return -1;
  }
  auto* command = new (memory) SendSoundRequestCommand();
  command->m_pObjectType = objectType;
  command->m_pGameObject = gameObject;
  command->m_pUserPointer = userPointer;
  // Only the id of the event is kept; Execute looks the event up again when it runs, so an event
  // that is no longer in memory by then is refused there.
  command->m_ulEventId = event.GetId();
  command->m_lStartPosition = startPosition;
  command->m_eFadeType = fadeType;
  command->m_fFadeDuration = fadeDuration;
  command->m_ulStartPart = startPart;
  command->m_eExcitation = 0;
  command->m_ulFlags = flags;
  command->m_lRequestId = id;
  // Push returning 1 is reported as -1. The counts are not given back here: the refusal branch of
  // SendSoundRequestCommand::Execute has already done so, and a second time would take them twice.
  return scheduler->Push(command) == 1 ? -1 : id;
}

// An id with no Asso behind it is ignored without an error. The resume, stop and volume work on a
// request treats it the same way, so a caller may use an id whose sound has already ended.
void SND_fn_vPauseSoundRequestImpl(int32_t id, float duration, _SND_tdeFadeType type) {
  if (Asso* asso = Asso::GetAssoFromSoundRequest(id)) asso->PauseWithFade(duration, type);
}

void SND_fn_vResumeSoundRequestImpl(int32_t id, float duration, _SND_tdeFadeType type) {
  if (Asso* asso = Asso::GetAssoFromSoundRequest(id)) asso->ResumeWithFade(duration, type);
}

void SND_fn_vStopSoundRequestWithFadeImpl(int32_t id, float duration, _SND_tdeFadeType type) {
  Asso* asso = Asso::GetAssoFromSoundRequest(id);
  if (asso == nullptr) return;
  // Exactly 0.0 destroys the Asso at once instead of starting a fade of no length. The pointer
  // must not be used after that. Any other duration, for example 0.5, leaves the Asso in place and
  // fades it.
  if (duration == 0.0f) {
    Asso::KillAndDestroyAsso(asso);
  } else {
    asso->StopWithFade(duration, type);
  }
}

float SND_fn_fGetPosSoundRequestImpl(int32_t id) {
  // -1.0 is the answer when there is no repository or when GetPos leaves the value untouched.
  float position = -1.0f;
  if (RuloRepository* repository = Repository()) repository->m_SoundRequests.GetPos(id, position);
  return position;
}

// Tests only whether the repository still has an entry for the id. A request therefore counts as
// playing from the moment its handle is made, before its command has run, and also while it is
// paused.
int32_t SND_fn_bIsSoundRequestPlayingImpl(int32_t id) {
  RuloRepository* repository = Repository();
  return repository != nullptr && repository->m_SoundRequests.DoesEntryExist(id) != 0 ? 1 : 0;
}

void SetSoundEffect(uint32_t effectId) { SND_fn_vSetEffectSnd(effectId); }

void KillSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type,
                             const int32_t* spared, uint32_t count) {
  // The sounds are told to stop before the deletion of the object's volume container is enabled.
  // An object type with no record skips the second step, but the stop is still asked for.
  Asso::StopAllSoundWithFade(gameObject, objectType, duration, type, spared, count);
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType)) infos->EnableObjectVolumeContainerDeletion(gameObject);
}

void KillAllSoundObjectsWithFade(void* objectType, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                 uint32_t count) {
  Asso::StopObjectTypeWithFade(objectType, duration, type, spared, count);
  if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType)) infos->EnableAllObjectVolumesDeletion();
}

void KillAllSoundObjectTypesWithFade(float duration, _SND_tdeFadeType type, const int32_t* spared,
                                     uint32_t count) {
  // Walks the type records by index and goes through the per-type kill, so the spared ids apply to
  // every type. Empty slots come back null and are skipped.
  for (uint32_t i = 0; i < GetTypeObjectInfosCount(); ++i) {
    CTypeObjectInfos* infos = GetTypeObjectInfosAt(i);
    if (infos != nullptr) KillAllSoundObjectsWithFade(infos->m_pObjectType, duration, type, spared, count);
  }
}

namespace {
// Copies each multitrack channel's track volumes from the project into the channel repository.
void UpdateMTTChannelInfo() {
  // A missing settings object or repository makes this a no-op, so the per-frame pass can call it
  // at any time.
  RuloProjectSettings* settings = RuloProjectSettings::Instance();
  RuloRepository* repository = Repository();
  if (settings == nullptr || repository == nullptr) return;
  ProjectIdTable& channels = settings->GetMultitrackChannelVolumeMap();
  for (ProjectIdTable::Pair* pair = channels.Begin(); pair != channels.End(); ++pair)
    if (pair->record != nullptr)
      repository->m_MTTChannels.SetMTTChannelVolumeArray(pair->id, *static_cast<_tdstMTTrackVolume*>(pair->record));
}
}  // namespace

void SND_fn_vSynchroSoundImpl() {
  // The order of this pass matters: followed values and volumes are refreshed before SynchroAsso,
  // and the Assos and channel volumes are handled before SND_fn_vSynchroSnd. A step moved behind
  // the one that uses its result would act a frame late.
  SND_fn_vSynchroTimer();
  // In the synchronous mode the game is asked for every followed value now; else at the next read.
  RefreshCallbackObjects(ExecutionMode());
  UpdateSoundMicrosInfo();
  UdpateObjectAndTypeVolumes();
  NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance().Deliver();
  Asso::SynchroAsso();
  UpdateMTTChannelInfo();
  UpdateClientBuffersInfo();
  SND_fn_vSynchroSnd();
  NotificationQueue<SND_tdstWaveMarkerOccurence>::Instance().Deliver();
  // Resource play records are delivered a second time, so those queued since the delivery before
  // SynchroAsso go out in this frame and do not wait for the next one.
  NotificationQueue<SND_tdstResourcePlayInfoOccurence>::Instance().Deliver();
  NotificationQueue<SND_tdstDeadSoundRequestInfoOccurence>::Instance().Deliver();
}

// ---- The commands' work ----------------------------------------------------------------------------

int32_t SendSoundRequestCommand::Execute() {
  const SndDataAccess& data = DataAccess();
  const SND_tdstBlockEvent* event = nullptr;
  // The checks in their order: the project, the event's registry entry (made when needed, held until the
  // execution ends), the object type's record, the event in memory, its dependencies.
  const uint32_t entry = data.isProjectInitialised() != 0 ? data.takeEntry(m_ulEventId) : 0;
  // The && chain stops at the first failure, so getEvent is not called for an unknown object type
  // and dependencies are not asked about for a missing event. When accepted is true, event has
  // been assigned and is not null.
  const bool accepted = entry != 0 && FindTypeObjectInfos(m_pObjectType) != nullptr &&
                        (event = data.getEvent(m_ulEventId)) != nullptr &&
                        data.areDependenciesLoaded(m_ulEventId) != 0;
  if (!accepted) {
    // This is reached with entry 0 as well, so the releaseEntry of any installed table has to
    // accept 0.
    data.releaseEntry(entry);
    GiveBackRequestBookkeeping(m_pObjectType, m_pGameObject, m_lRequestId);
    return 1;
  }
  Asso* asso = nullptr;
  const int32_t created = Asso::CreateAsso(m_pGameObject, m_pObjectType, m_pUserPointer, 1, nullptr, event,
                                           m_fFadeDuration, static_cast<_SND_tdeFadeType>(m_eFadeType),
                                           m_ulStartPart, m_lStartPosition, m_lRequestId, 1, m_ulFlags, asso);
  if (created != 0) {
    // asso is tested apart from created, because success does not by itself promise an Asso here.
    // The last event id is recorded for the type in both cases.
    if (asso != nullptr) asso->AddAsso();
    if (RuloRepository* repository = Repository())
      repository->m_ObjectTypes.SetLastEventId(reinterpret_cast<uintptr_t>(m_pObjectType), m_ulEventId);
  }
  // The entry is held until CreateAsso has finished with event, and is released on this path
  // whether or not the creation worked.
  data.releaseEntry(entry);
  return created != 0 ? 0 : 1;
}

// Without an initialised project the whole pass is skipped, notifications included, yet the
// command still reports success.
int32_t UpdateCommand::Execute() {
  if (DataAccess().isProjectInitialised() != 0) SND_fn_vSynchroSoundImpl();
  return 0;
}

// The command owns the list CopySpared allocated and frees it here, whether it was executed or
// cancelled. The pointer may be null when nothing was spared.
KillSoundObjectCommand::~KillSoundObjectCommand() { RuloExt::Memory::Free(m_pSparedIds, 0); }

int32_t KillSoundObjectCommand::Execute() {
  const auto type = static_cast<_SND_tdeFadeType>(m_eFadeType);
  if (m_lKind == 0) {
    // Kind 0 ignores the fade fields and always passes 0.0 with a linear type;
    // SND_fn_vKillSoundObject leaves those fields unset. Kinds 1 to 3 use the stored fade, and any
    // other kind is refused with 1.
    KillSoundObjectWithFade(m_pGameObject, m_pObjectType, 0.0f, SND_eFadeLinear, m_pSparedIds, m_ulSparedCount);
  } else if (m_lKind == 1) {
    KillAllSoundObjectsWithFade(m_pObjectType, m_fFadeDuration, type, m_pSparedIds, m_ulSparedCount);
  } else if (m_lKind == 2) {
    KillAllSoundObjectTypesWithFade(m_fFadeDuration, type, m_pSparedIds, m_ulSparedCount);
  } else if (m_lKind == 3) {
    KillSoundObjectOnAllTypesWithFade(m_pGameObject, m_fFadeDuration, type, m_pSparedIds, m_ulSparedCount);
  } else {
    return 1;
  }
  return 0;
}

int32_t PauseRequestCommand::Execute() {
  SND_fn_vPauseSoundRequestImpl(m_lRequestId, m_fFadeDuration, static_cast<_SND_tdeFadeType>(m_eFadeType));
  return 0;
}

int32_t ResumeRequestCommand::Execute() {
  SND_fn_vResumeSoundRequestImpl(m_lRequestId, m_fFadeDuration, static_cast<_SND_tdeFadeType>(m_eFadeType));
  return 0;
}

int32_t KillRequestCommand::Execute() {
  SND_fn_vStopSoundRequestWithFadeImpl(m_lRequestId, m_fFadeDuration, static_cast<_SND_tdeFadeType>(m_eFadeType));
  return 0;
}

int32_t ChangeVolumeRequestCommand::Execute() {
  // The volume stays a float in dB until here and is converted by ToFixed only when the command
  // runs. The public function has already clamped it.
  if (Asso* asso = Asso::GetAssoFromSoundRequest(m_lRequestId))
    asso->ChangeVolumeWithFade(ToFixed(m_fVolume), m_fFadeDuration, static_cast<_SND_tdeFadeType>(m_eFadeType));
  return 0;
}

int32_t AddSoundObjectTypeCommand::Execute() {
  SND_tdstAllRetSoundObject callbacks;
  // The command stores the callbacks as a plain array, so the table is rebuilt by a byte copy. The
  // assertion stops the build if a callback is added to the table but not to the array.
  static_assert(sizeof(callbacks) == sizeof(m_apCallbacks));
  std::memcpy(&callbacks, m_apCallbacks, sizeof(callbacks));
  // The handle was made by SND_fn_hAddSoundObjectType before the command was pushed. The work must
  // return that same handle to count as success.
  return SND_fn_hAddSoundObjectTypeImpl(m_pObjectType, &callbacks, m_pVolumeLine) == m_pObjectType ? 0 : 1;
}

int32_t SetSoundEffectCommand::Execute() {
  SetSoundEffect(m_ulEffectId);
  return 0;
}

int32_t SetRetSoundMicrosCommand::Execute() {
  SND_tdstAllRetSoundMicro callbacks;
  static_assert(sizeof(callbacks) == sizeof(m_apCallbacks));
  std::memcpy(&callbacks, m_apCallbacks, sizeof(callbacks));
  SetRetSoundMicros(&callbacks);
  return 0;
}

int32_t RegisterWaveMarkerCallbackCommand::Execute() {
  // The command holds the function under a different signature. It must be cast back to its real
  // type here, since calling it through the stored type would be undefined.
  SND_fn_vRegisterWaveMarkerCallbackImpl(m_pObjectType, reinterpret_cast<SND_tdfnWaveMarkerCallback>(m_pfnCallback));
  return 0;
}

}  // namespace Private
}  // namespace Rulo

using namespace Rulo::Private;

// ---- Start and stop --------------------------------------------------------------------------------

namespace {
// The play layer's passed wave markers go to the subject of their object type (the queue copies the
// name, which lives in the resource).
void QueueWaveMarker(void* key, const char* name, void* gameObject, void* user, float time, float toEnd,
                     float toNext, uint32_t index) {
  // The const_cast only satisfies the record's char* field; the name still belongs to the
  // resource. The record is a local, so Queue has to take its own copy before this returns.
  const SND_tdstWaveMarkerOccurence record = {const_cast<char*>(name), gameObject, user, time, toEnd, toNext, index};
  NotificationQueue<SND_tdstWaveMarkerOccurence>::Instance().Queue(key, record);
}
}  // namespace

int32_t SND_fn_eInitSound(_SND_tdstInitStruct* init) {
  if (init == nullptr) return 0;
  SndQuor::StartEngine();
  RuloExt::Error::SND_fn_vInitErrorSnd();
  RuloDualScheduler* scheduler = DualScheduler();
  if (scheduler == nullptr || Repository() == nullptr) {
    // A singleton the engine cannot run without: nothing is started.
    ReportFailure("no memory for the scheduler or the repository; sound stays off");
    // Either of the two may be the one that is missing, so both are destroyed, and then the error
    // layer and the engine are stopped in the reverse order of their start.
    CDynamicSingleton<RuloDualScheduler>::Destroy();
    CDynamicSingleton<Rulo::RuloRepository>::Destroy();
    RuloExt::Error::SND_fn_vDesInitErrorSnd();
    SndQuor::ShutDownEngine();
    return 0;
  }
  // Taken without asking ShouldLockPublicApi, because the execution mode is only chosen inside the
  // section. Both outcomes below fall through to the matching quit at the end.
  SND_fn_vEnterCriticalSectionThreadSnd_();
  int32_t result = 0;
  if (!scheduler->SetExecutionMode(static_cast<SND_ExecutionMode>(init->executionMode)) ||
      scheduler->GetRealScheduler() == nullptr) {
    ReportFailure("no scheduler for the execution mode; sound stays off");
  } else {
    scheduler->Start();
    // The data loading is connected only if the stubs are still in place, so a table installed
    // earlier through SetSndDataAccess is respected. This has to come before the first
    // DataAccess() call below, or that call would go to a stub.
    if (g_data.getEvent == NoEvent) g_data = DataLoadingAccess();
    DataAccess().initDataDirectories();
    InitObjectType();
    Asso::InitAsso();
    StaticPoolCollector::Instance().CreateAllStaticPools();
    DataAccess().initRegistry();
    InstallPlayNotifyHooks();
    // An atomic object about to be unloaded first stops every sound that uses it.
    GetDataLoadHooks().stopOnAtomicUnload = [](uint32_t id, uint32_t type, int32_t) {
      Asso::StopOnAtomicUnload(id, type);
    };
    // Packages and projects are checked against this layer's version.
    GetDataLoadHooks().engineVersion = SND_fn_vGetSoundEngineVersion;
    result = SND_fn_eInitSnd(init);
    g_bInitDoneSnd = result == 1 ? 1 : 0;
    if (result == 1) {
      // The sink is connected only after the play layer has started, and SND_fn_vDesInitSound
      // takes it away again. If the start fails, this whole block is skipped and the function
      // returns the play layer's own result.
      SND_SetWaveMarkerSink(QueueWaveMarker);
      InitMicro();
      // The package loading's switches, read when its manager is first made (after the start-up).
      SND_fn_vSetHLPStackingViolationWarning(init->stackingViolationWarning);
      SND_fn_vSetUseASyncLoadingThread(init->useAsyncLoadingThread);
      InitEngineSettings();
      g_bInitDoneSound = 1;
    }
  }
  SND_fn_vQuitCriticalSectionThreadSnd_();
  return result;
}

void SND_fn_vDesInitSound() {
  // The package loading thread takes the API lock for each object it loads: it is stopped and drained
  // before the lock is taken, or the two would wait on each other.
  DataAccess().stopLoadingThread();
  RuloDualScheduler* scheduler = DualScheduler();
  // The decision is kept in a local because the scheduler is destroyed further down, long before
  // the lock is released.
  const bool lock = scheduler == nullptr || scheduler->ShouldLockPublicApi() != 0;
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  // The scheduler is shut down before any of the data its commands work on is taken apart; the
  // object itself is destroyed later.
  if (scheduler != nullptr) scheduler->ShutDown();
  DesInitMicro();
  DesInitSoundObjectTypes();
  DesInitVolumeLines();
  DataAccess().desInitDataLoad();
  DataAccess().destroyPackageManager();
  if (g_bInitDoneSnd != 0) SND_fn_vDesInitSnd();
  g_bInitDoneSnd = 0;
  // From here no wave marker can be queued by the play layer, which must hold before
  // DestroyNotificationSubjects removes the subjects the markers are addressed to.
  SND_SetWaveMarkerSink(nullptr);
  DataAccess().desInitDataDirectories();
  DataAccess().releaseRegistry();
  CDynamicSingleton<RuloDualScheduler>::Destroy();
  Rulo::Private::SetSndPlayNotifyHooks(nullptr);
  DestroyNotificationSubjects();
  DestroyClientBufferVoices();
  CEffectManager::DestroyInstance();
  CDynamicSingleton<Rulo::MicroManager>::Destroy();
  CDynamicSingleton<Rulo::CallbackServer>::Destroy();
  CDynamicSingleton<Rulo::FlyweightManagerFactory>::Destroy();
  // The repository goes after the scheduler, the subjects and the other singletons. Once it is
  // gone, Repository() may give null, which is why the functions in this interface test it.
  CDynamicSingleton<Rulo::RuloRepository>::Destroy();
  StaticPoolCollector::Instance().DestroyAllStaticPools();
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
  RuloExt::Error::SND_fn_vDesInitErrorSnd();
  SndQuor::ShutDownEngine();
  g_bInitDoneSound = 0;
}

// Nothing needs filling in, so the fill is empty. The frame work itself happens in
// UpdateCommand::Execute, at once or later depending on the execution mode.
void SND_fn_vSynchroSound() {
  RunCommand<UpdateCommand>([](UpdateCommand&) {});
}

void SND_fn_vGetSoundEngineVersion(int32_t* major, int32_t* minor, int32_t* patch) {
  // This function is also installed as the engineVersion load hook, so changing the string changes
  // what packages and projects are checked against.
  GetSoundEngineVersionFromString(major, minor, patch, "34.0.10");
}

bool SND_AreAllSampleResourceCallbacksReceived() { return SND_g_bReceiveAllSampleResourceCallbacks != 0; }

// ---- Requests --------------------------------------------------------------------------------------

int32_t SND_fn_lSendSoundRequest(void* gameObject, void* objectType, const SNDObjectHandle& event, float fadeDuration,
                                 _SND_tdeFadeType fadeType, uint32_t startPart, void* userPointer,
                                 int32_t startPosition, uint32_t flags) {
  DirectFrame frame;
  return SendSoundRequest(gameObject, objectType, userPointer, event, startPosition, fadeDuration, fadeType,
                          startPart, flags);
}

void SND_fn_vPauseSoundRequest(int32_t id, float fadeDuration, _SND_tdeFadeType fadeType) {
  RunCommand<PauseRequestCommand>([&](PauseRequestCommand& c) {
    c.m_lRequestId = id;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
  });
}

void SND_fn_vResumeSoundRequest(int32_t id, float fadeDuration, _SND_tdeFadeType fadeType) {
  RunCommand<ResumeRequestCommand>([&](ResumeRequestCommand& c) {
    c.m_lRequestId = id;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
  });
}

void SND_fn_vStopSoundRequestWithFade(int32_t id, float fadeDuration, _SND_tdeFadeType fadeType) {
  RunCommand<KillRequestCommand>([&](KillRequestCommand& c) {
    c.m_lRequestId = id;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
  });
}

void SND_fn_vChangeVolumeSoundRequest(int32_t id, float volume, float fadeDuration, _SND_tdeFadeType fadeType) {
  // The result is ignored on purpose of this call's rule: an out-of-range volume is clamped and
  // still applied. A request for 3.0 dB goes on as 0.0, and one for -120.0 as -96.0.
  SND_fn_vValidateVolumedB(volume);
  RunCommand<ChangeVolumeRequestCommand>([&](ChangeVolumeRequestCommand& c) {
    c.m_lRequestId = id;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
    c.m_fVolume = volume;
  });
}

float SND_fn_fGetPosSoundRequest(int32_t id) {
  // -1 is what a refused send returns, so it is answered directly, without taking the lock.
  if (id == -1) return -1.0f;
  DirectFrame frame;
  return SND_fn_fGetPosSoundRequestImpl(id);
}

int32_t SND_fn_bIsSoundRequestPlaying(int32_t id) {
  DirectFrame frame;
  return SND_fn_bIsSoundRequestPlayingImpl(id);
}

void SND_fn_vSetSoundEffect(uint32_t effectId) {
  RuloDualScheduler* scheduler = DualScheduler();
  const bool lock = scheduler == nullptr || scheduler->ShouldLockPublicApi() != 0;
  // The lock spans both the stored id and the command, so when locking is on, two threads cannot
  // leave the repository with one effect and the play layer with the other. RunCommand enters the
  // same section again, so it must allow re-entry by its owner.
  if (lock) SND_fn_vEnterCriticalSectionThreadSnd_();
  if (Rulo::RuloRepository* repository = Repository())
    std::atomic_ref<int32_t>(repository->m_lCurrentGlobalEffectId).exchange(static_cast<int32_t>(effectId));
  RunCommand<SetSoundEffectCommand>([&](SetSoundEffectCommand& c) { c.m_ulEffectId = effectId; });
  if (lock) SND_fn_vQuitCriticalSectionThreadSnd_();
}

uint32_t SND_fn_vGetSoundEffect() {
  DirectFrame frame;
  return SND_fn_vGetEffectSnd();
}

// ---- Objects and object types ----------------------------------------------------------------------

namespace {
// The kill commands keep their own copy of the spared ids; false when it could not be made.
bool CopySpared(KillSoundObjectCommand& c, const int32_t* spared, uint32_t count) {
  // An empty list is a success and leaves the command's own list fields as they were constructed.
  if (spared == nullptr || count == 0) return true;
  // Keeps count * 4 within 32 bits: 0x3FFFFFFF gives 0xFFFFFFFC, while 0x40000000 would wrap to 0
  // and the allocation would be far too small for the ids.
  if (count > 0x3FFFFFFFu) return false;
  c.m_pSparedIds = static_cast<int32_t*>(RuloExt::Memory::Alloc(count * 4, 0));
  if (c.m_pSparedIds == nullptr) return false;
  std::memcpy(c.m_pSparedIds, spared, count * 4);
  // The count is set only after the copy exists, so a command never carries a count without a
  // list.
  c.m_ulSparedCount = count;
  return true;
}
}  // namespace

void SND_fn_vKillSoundObject(void* gameObject, void* objectType, int32_t* sparedIds, uint32_t sparedCount) {
  RunCommand<KillSoundObjectCommand>([&](KillSoundObjectCommand& c) {
    c.m_lKind = 0;
    c.m_pGameObject = gameObject;
    c.m_pObjectType = objectType;
    // When the list cannot be copied the command is cancelled. Running it without the list would
    // also stop the sounds the caller asked to spare.
    if (!CopySpared(c, sparedIds, sparedCount)) c.Cancel();
  });
}

void SND_fn_vKillAllSoundObjectsWithFade(void* objectType, float fadeDuration, _SND_tdeFadeType fadeType,
                                         int32_t* sparedIds, uint32_t sparedCount) {
  RunCommand<KillSoundObjectCommand>([&](KillSoundObjectCommand& c) {
    c.m_lKind = 1;
    c.m_pObjectType = objectType;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
    if (!CopySpared(c, sparedIds, sparedCount)) c.Cancel();
  });
}

void SND_fn_vKillAllSoundObjectTypesWithFade(float fadeDuration, _SND_tdeFadeType fadeType, int32_t* sparedIds,
                                             uint32_t sparedCount) {
  RunCommand<KillSoundObjectCommand>([&](KillSoundObjectCommand& c) {
    c.m_lKind = 2;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
    if (!CopySpared(c, sparedIds, sparedCount)) c.Cancel();
  });
}

namespace {
// The object and type commands as the public functions post them: the type level carries -2 as its
// game object.
template <typename T>
void PostObjectCommand(int32_t level, int32_t kind, void* gameObject, void* objectType, float fadeDuration,
                       _SND_tdeFadeType fadeType, float volume = 0.0f) {
  RunCommand<T>([&](T& c) {
    c.m_lLevel = level;
    c.m_lKind = kind;
    // Any level other than 0 replaces the game object, so the type functions can pass null for it
    // without that null reaching the command.
    c.m_pGameObject = level == 0 ? gameObject : reinterpret_cast<void*>(-2);
    c.m_pObjectType = objectType;
    c.m_fFadeDuration = fadeDuration;
    c.m_eFadeType = fadeType;
    // One helper serves all three command types: the volume is stored only in a command that has
    // such a field, and for pause and resume this line compiles to nothing.
    if constexpr (requires { c.m_fVolume; }) c.m_fVolume = volume;
  });
}
}  // namespace

void SND_fn_vPauseSoundObject(void* gameObject, void* objectType) {
  PostObjectCommand<PauseObjectTypeCommand>(0, 1, gameObject, objectType, 0.0f, SND_eFadeLinear);
}

void SND_fn_vResumeSoundObject(void* gameObject, void* objectType) {
  PostObjectCommand<ResumeObjectTypeCommand>(0, 1, gameObject, objectType, 0.0f, SND_eFadeLinear);
}

void SND_fn_vPauseSoundObjectTypeWithFade(void* objectType, float fadeDuration, _SND_tdeFadeType fadeType) {
  PostObjectCommand<PauseObjectTypeCommand>(1, 2, nullptr, objectType, fadeDuration, fadeType);
}

void SND_fn_vResumeSoundObjectTypeWithFade(void* objectType, float fadeDuration, _SND_tdeFadeType fadeType) {
  PostObjectCommand<ResumeObjectTypeCommand>(1, 2, nullptr, objectType, fadeDuration, fadeType);
}

void SND_fn_vChangeVolumeSoundObjectType(void* objectType, float volume) {
  // As for a request, the clamped volume is used: 6.0 dB is posted as 0.0.
  SND_fn_vValidateVolumedB(volume);
  PostObjectCommand<ChangeVolumeObjectTypeCommand>(1, 1, nullptr, objectType, 0.0f, SND_eFadeLinear, volume);
}

void* SND_fn_hAddSoundObjectType(SND_tdstAllRetSoundObject* callbacks, void* volumeLine) {
  // Also returned when there is no repository or when the volume line is unknown. A null volume
  // line is accepted and means the type has none.
  void* const refused = reinterpret_cast<void*>(-1);
  if (callbacks == nullptr) return refused;
  DirectFrame frame;
  Rulo::RuloRepository* repository = Repository();
  if (repository == nullptr) return refused;
  if (volumeLine != nullptr && repository->m_VolumeLines.DoesEntryExist(reinterpret_cast<uintptr_t>(volumeLine)) == 0)
    return refused;
  // The handle is made here and not in the command, so the caller gets it at once even when the
  // rest of the set-up is only queued. DirectFrame is still held, so the RunCommand below enters
  // the lock a second time.
  void* type = reinterpret_cast<void*>(repository->m_ObjectTypes.CreateObjectType());
  RunCommand<AddSoundObjectTypeCommand>([&](AddSoundObjectTypeCommand& c) {
    c.m_pObjectType = type;
    c.m_pVolumeLine = volumeLine;
    std::memcpy(c.m_apCallbacks, callbacks, sizeof(c.m_apCallbacks));
  });
  return type;
}

void SND_fn_vSetRetSoundMicros(SND_tdstAllRetSoundMicro* callbacks) {
  if (callbacks == nullptr) return;
  // A listener function is called every frame: a null one is refused rather than kept.
  if (callbacks->position == nullptr || callbacks->speed == nullptr || callbacks->normal == nullptr ||
      callbacks->tangent == nullptr)
    return;
  RunCommand<SetRetSoundMicrosCommand>([&](SetRetSoundMicrosCommand& c) {
    // The table is copied by value, so the caller may let its own go as soon as this returns.
    std::memcpy(c.m_apCallbacks, callbacks, sizeof(c.m_apCallbacks));
  });
}

namespace {
// Checks the function and the type on the caller's side, before a command is made, so a refused
// call costs no command memory. It serves the commands that keep their function as a void*.
template <typename T>
void PostTypeCallback(void* objectType, void* function) {
  if (function == nullptr || !ValidateObjectType(objectType)) return;
  RunCommand<T>([&](T& c) {
    c.m_pObjectType = objectType;
    c.m_pfnCallback = function;
  });
}
}  // namespace

void SND_fn_vSetRetInfoSoundObjectType(void* objectType, void (*callback)(void*, char*, int32_t)) {
  PostTypeCallback<SetRetInfoSoundObjectTypeCommand>(objectType, reinterpret_cast<void*>(callback));
}

void SND_fn_vSetRetRolloffSoundObjectType(void* objectType, Rulo::RolloffFunction callback) {
  PostTypeCallback<SetRetRolloffSoundObjectTypeCommand>(objectType, reinterpret_cast<void*>(callback));
}

void SND_fn_vSetRetSoundWiimoteSpeaker(void* objectType, SND_tdfnWiimoteSpeakerCallback callback) {
  PostTypeCallback<SetRetSoundWiimoteSpeakerCommand>(objectType, reinterpret_cast<void*>(callback));
}

// Registering replaces the type's earlier function; a null function is refused, as for the other
// callbacks of a type, so it never unregisters one.
void SND_fn_vRegisterWaveMarkerCallback(void* objectType, SND_tdfnWaveMarkerCallback callback) {
  if (callback == nullptr || !ValidateObjectType(objectType)) return;
  RunCommand<RegisterWaveMarkerCallbackCommand>([&](RegisterWaveMarkerCallbackCommand& c) {
    c.m_pObjectType = objectType;
    // This command stores a typed function pointer and not a void*, so it cannot use
    // PostTypeCallback. Execute casts it back to the original type.
    c.m_pfnCallback = reinterpret_cast<void (*)(uint32_t, const void*)>(callback);
  });
}

// ---- Volume lines ----------------------------------------------------------------------------------

void* SND_fn_hAddSoundVolumeLine() {
  DirectFrame frame;
  Rulo::RuloRepository* repository = Repository();
  // Null means no line was made. Passing that null on to SND_fn_hAddSoundObjectType is valid and
  // gives a type without a line.
  return repository != nullptr ? reinterpret_cast<void*>(repository->m_VolumeLines.CreateVolumeLine()) : nullptr;
}

void SND_fn_vSetSoundVolumeLine(void* volumeLine, float volume) {
  DirectFrame frame;
  // Unlike the request and type volumes, an out-of-range value is dropped here: 3.0 dB leaves the
  // line as it was, and the clamped copy is thrown away.
  if (!SND_fn_vValidateVolumedB(volume)) return;
  if (Rulo::RuloRepository* repository = Repository())
    repository->m_VolumeLines.SetVolume(reinterpret_cast<uintptr_t>(volumeLine), volume);
}

bool SND_fn_vValidateVolumedB(float& volume) {
  if (volume > 0.0f) {
    volume = 0.0f;
    return false;
  }
  // NaN fails every ordered comparison, so it passes the test above and this first half as well.
  // Only the comparison with itself catches it, and it becomes -96.0, the quietest value. Both
  // limits, 0.0 and -96.0, are valid and return true.
  if (volume < -96.0f || !(volume == volume)) {
    volume = -96.0f;
    return false;
  }
  return true;
}

/*
 * Turns messages into sound-engine requests and keeps a record for the events it plays.
 * SendMessage picks a handler by message class; a play message reaches SendEvent, which asks the
 * master type's manager and the stream server whether the sound may start. An accepted event
 * becomes an active audio object, while one that must wait becomes a pending object in a fixed
 * ring that Update retries at most twice a second. Pauses are counted per master type, so nested
 * pauses need as many resumes. Start must have succeeded before messages have an effect, and Stop
 * undoes it.
 */
#include "engine/audio/AudioManager.h"
#include "platform/host/hook_table.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "engine/audio/AudioData.h"
#include "engine/audio/AudioHooks.h"
#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManager_testing.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioObject.h"
#include "engine/audio/MasterTypeManager.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/RuloInterface.h"
#include "engine/audio/StreamServer.h"
#include "engine/base/Timer.h"

namespace {
host::HookTable<SAudioHooks> s_AudioHooks("audio manager");
}  // namespace
void SetAudioHooks(const SAudioHooks* hooks) { s_AudioHooks.Install(hooks); }
const SAudioHooks* GetInstalledAudioHooks() { return s_AudioHooks.Get(); }
// The table in force, or one whose slots are all empty.
const SAudioHooks& AudioHooks() { return s_AudioHooks.InForce(); }
// Request id of the latest sound sent by SendSoundRequestId if its event was 0x142E or 0x142F,
// otherwise -1. PauseAllSoundsOfType uses it to cut that sound when a type is paused again.
int32_t g_hPauseResumeRequestId = -1;

namespace {

audio_testing::MessageObserver g_messageObserver = nullptr;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into 160 bytes, so a longer text is cut to 159 characters and still terminated. Without
// a log hook nothing is formatted.
void Log(const char* format, ...) {
  if (AudioHooks().pfn_Log == nullptr) return;
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  AudioHooks().pfn_Log(text);
}

// Without a time manager the step is 0, so the language-change timer stands still.
float FrameDT() {
  const CTimeManager* tm = CTimeManager::GetInstance();
  return tm != nullptr ? tm->GetDT() : 0.0f;
}

// Accepts null, so results of FindObjectWithGlobalId can be passed straight in.
bool HasRequest(const CAudioObject* object) {
  return object != nullptr && object->GetSoundRequestId() != K_SoundRequestId_None;
}

// Master-type and state messages carry their number in the pointer argument.
int32_t NumberIn(void* parameters) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(parameters)); }

}  // namespace

void audio_testing::SetMessageObserver(MessageObserver observer) { g_messageObserver = observer; }

// ---- State stack ------------------------------------------------------------------------------------

int32_t CAudioStateStack::ms_eStateStack[kDepth] = {};
// Number of states on the stack, and so the index of the next free slot; the current state sits
// one below it.
int32_t CAudioStateStack::ms_iCurrentLevel = 0;

// A full stack is refused before the managers are told anything, so they stay in the state they
// were in. Otherwise they leave the old state before they enter the new one.
bool CAudioStateStack::PushState(int32_t state) {
  if (ms_iCurrentLevel >= kDepth) return false;
  CAudioManager::ExitState();
  CAudioManager::EnterState(state);
  ms_eStateStack[ms_iCurrentLevel++] = state;
  return true;
}

// The managers re-enter the state below the removed one. With 3 and then 5 pushed, the first pop
// enters 3 and the second enters 0, the value for an empty stack.
bool CAudioStateStack::PopState() {
  if (ms_iCurrentLevel <= 0) return false;
  CAudioManager::ExitState();
  ms_eStateStack[--ms_iCurrentLevel] = 0;
  CAudioManager::EnterState(GetCurrentState());
  return true;
}

int32_t CAudioStateStack::GetCurrentState() {
  return ms_iCurrentLevel > 0 ? ms_eStateStack[ms_iCurrentLevel - 1] : 0;
}

// Empties the stack without calling ExitState or EnterState. Start relies on this right after it
// has created new managers.
void CAudioStateStack::ClearStates() {
  for (int32_t& state : ms_eStateStack) state = 0;
  ms_iCurrentLevel = 0;
}

// ---- Lifecycle --------------------------------------------------------------------------------------

CAudioManager* CAudioManager::ms_pInstance = nullptr;
// Start clears this when the engine fails to open, so later calls of Start return at once while it
// stays 0.
uint8_t CAudioManager::ms_bSoundEnabled = 1;
uint8_t CAudioManagerStatus::ms_bIsInitialized = 0;
uint8_t CAudioManager::ms_bInMicroGameCut = 0;
uint8_t CAudioManager::ms_bVerbose = 0;
uint8_t CAudioManager::ms_bVerboseAllSamples = 0;
uint8_t CAudioManager::ms_bAtomicLoading = 0;
// Two engine handles per master type. The audio type's stoppable flag chooses between them in
// SendSoundRequestId; pausing addresses both, while stopping a type or a game object addresses
// just the stoppable one.
void* CAudioManager::ms_pMasterAudioTypesStopable[7] = {};
void* CAudioManager::ms_pMasterAudioTypesNotStopable[7] = {};
CMasterTypeManager* CAudioManager::ms_pMasterTypeManagers[7] = {};
// A ring of raw pointers to pending audio objects. A null object marks a free slot, and the write
// index says where QueueEvent begins to look.
SQueuedEvent CAudioManager::ms_stPendingEventList[kPendingEventCount];
int32_t CAudioManager::ms_iPendingEventWriteIndex = 0;
float CAudioManager::ms_fLastPendingEventPass = 0.0f;

void CAudioManager::SetAtomicLoading(bool on) {
  ms_bAtomicLoading = on ? 1 : 0;
  CRuloInterface::SetAtomicLoading(on);
}

CAudioManager::CAudioManager() = default;

CAudioManager::~CAudioManager() { Stop(); }

// Does nothing when sound is disabled or already running. The atomic-loading flag is passed on
// before the engine opens, and the singletons are created only once it has opened.
void CAudioManager::Start() {
  if (ms_bSoundEnabled == 0 || ms_bIsInitialized != 0) return;
  CRuloInterface::SetAtomicLoading(ms_bAtomicLoading != 0);
  if (!CRuloInterface::InitEngine()) {
    ms_bSoundEnabled = 0;
    Log("SOUND IS OFF\n");
    return;
  }
  CAudioObjectManager::CreateInstance();
  CLoadingManager::CreateInstance();
  CLoadingManager::ms_pInstance->Initialize();
  CMicrophone::CreateInstance();
  CAudioMixer::CreateInstance();
  CStreamServer::CreateInstance();
  for (SQueuedEvent& entry : ms_stPendingEventList) entry.Clear();
  ms_iPendingEventWriteIndex = 0;
  ms_fLastPendingEventPass = 0.0f;
  CreateMasterAudioTypes();
  CreateMasterTypeManagers();
  CAudioStateStack::ClearStates();
  m_iLanguageChangeRequested = 0;
  m_fLanguageChangeTime = 0.0f;
  ms_bInMicroGameCut = 0;
  g_hPauseResumeRequestId = -1;
  // Set last, so that the methods testing this flag stay inert until the managers and handles they
  // use exist.
  ms_bIsInitialized = 1;
}

// Both handles of a master type get the same volume line, so one mixer volume governs its
// stoppable and its non-stoppable sounds.
void CAudioManager::CreateMasterAudioTypes() {
  for (int32_t m = 0; m < 7; ++m) {
    ms_pMasterAudioTypesStopable[m] = CRuloInterface::CreateMasterAudioType(m, CAudioMixer::GetVolumeLine(m));
    ms_pMasterAudioTypesNotStopable[m] =
        CRuloInterface::CreateMasterAudioType(m, CAudioMixer::GetVolumeLine(m));
  }
}

// Deletes earlier managers first, so a repeated call does not leak them. The slot is the master
// type number: 1 and 4 use the effects class, 2, 5 and 6 the voice class, each with an object of
// its own.
void CAudioManager::CreateMasterTypeManagers() {
  DestroyMasterTypeManagers();
  ms_pMasterTypeManagers[0] = new CMusicManager;
  ms_pMasterTypeManagers[1] = new CFXManager;
  ms_pMasterTypeManagers[2] = new CVoiceManager;
  ms_pMasterTypeManagers[3] = new CAmbianceManager;
  ms_pMasterTypeManagers[4] = new CFXManager;
  ms_pMasterTypeManagers[5] = new CVoiceManager;
  ms_pMasterTypeManagers[6] = new CVoiceManager;
}

// Iterates by reference so that the null reaches the array. Update, EnterState and ExitState skip
// null slots.
void CAudioManager::DestroyMasterTypeManagers() {
  for (CMasterTypeManager*& manager : ms_pMasterTypeManagers) {
    delete manager;
    manager = nullptr;
  }
}

void CAudioManager::Load() {
  if (ms_bSoundEnabled != 0 && ms_bIsInitialized != 0) CRuloInterface::LoadProject(true);
}

// Returns at once when not running, so the destructor can follow an explicit Stop. The engine is
// closed after the objects that use it are gone. ms_bSoundEnabled is left as it is, so Start can
// run again.
void CAudioManager::Stop() {
  if (ms_bIsInitialized == 0) return;
  CAudioObjectManager::DeleteInstance();
  CLoadingManager::DeleteInstance();
  CMicrophone::DeleteInstance();
  CAudioMixer::DeleteInstance();
  CStreamServer::DeleteInstance();
  for (SQueuedEvent& entry : ms_stPendingEventList) entry.Clear();
  DestroyMasterTypeManagers();
  for (int32_t m = 0; m < 7; ++m) {
    ms_pMasterAudioTypesStopable[m] = nullptr;
    ms_pMasterAudioTypesNotStopable[m] = nullptr;
  }
  ms_bInMicroGameCut = 0;
  m_ReachedMarkers.clear();
  CRuloInterface::CloseEngine();
  ms_bIsInitialized = 0;
}

// With sound disabled there is nothing to unload, which is reported as success (1).
int32_t CAudioManager::UnloadAllPackages() {
  return ms_bSoundEnabled != 0 ? (CRuloInterface::UnloadAllPackages() ? 1 : 0) : 1;
}

// ---- Frame ------------------------------------------------------------------------------------------

void CAudioManager::Update(int32_t argument) {
  if (ms_bIsInitialized == 0) return;
  const float dt = FrameDT();
  // The change runs once more than half a second has been added up. With steps of 0.125 the fourth
  // gives exactly 0.5 and still waits; the fifth gives 0.625 and triggers it.
  if (m_iLanguageChangeRequested != 0) {
    m_fLanguageChangeTime += dt;
    if (m_fLanguageChangeTime > 0.5f) PerformLanguageChange();
  }
  CAudioObjectManager::Update();
  if (CAudioMixer* mixer = CAudioMixer::GetInstance()) mixer->Update(dt);
  if (CMicrophone::m_Instance != nullptr) CMicrophone::m_Instance->Update();
  for (CMasterTypeManager* manager : ms_pMasterTypeManagers)
    if (manager != nullptr) manager->Update(dt);
  CSpecialAudioProperties::ms_Instance.UpdateExtraPitch();
  UpdatePendingEvents();
  if (CStreamServer* streams = CStreamServer::GetInstance()) streams->Update(dt);
  // SendMessage passes 0 here, which leaves out the engine update and with it the clearing of the
  // reached markers.
  if (argument != 0) UpdateSoundEngine();
  const SSoundEngineCalls& calls = CRuloInterface::Calls();
  // The request is acknowledged before the hook runs, and also when no hook is installed.
  if (calls.isMediaCheckRequested() != 0) {
    calls.mediaCheckDone();
    if (AudioHooks().pfn_CheckMediaError != nullptr) AudioHooks().pfn_CheckMediaError();
  }
}

void CAudioManager::UpdateSoundEngine() {
  if (ms_bIsInitialized != 0) {
    // Emptied just before the engine runs, so that markers added from here on belong to this
    // update and not to an earlier one.
    ClearReachedMarkersList();
    CRuloInterface::UpdateEngine();
  }
  // Videos that follow a sound take its position, started or not.
  if (AudioHooks().pfn_UpdateAudioSync != nullptr) AudioHooks().pfn_UpdateAudioSync();
}

// ---- Messages ---------------------------------------------------------------------------------------

int32_t CAudioManager::SendMessage(uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object,
                                   uint32_t audioType, void* parameters) {
  // Runs before the other checks, so the observer also sees messages that are refused or sent
  // while the manager is not running.
  if (g_messageObserver != nullptr) g_messageObserver(message, id, object);
  if (ms_bIsInitialized == 0) return 0;
  // The signed value makes numbers from 0x80000000 up negative, so the test below refuses them
  // together with 0.
  const int32_t number = static_cast<int32_t>(message);
  if (number < 1) {
    CAudioLogger::ms_Instance.Log("Invalid message was sent to AudioManager: %d", number);
    return 0;
  }
  // Numbers past the message table have no class: refused like those below 1.
  if (number >= CAudioInfo::kMessageCount) return 0;
  int32_t result = 0;
  // The meaning of the result depends on the class: an event message gives a global id or -1, the
  // other classes give 1 for accepted and 0 for refused.
  switch (CAudioInfo::GetMessageType(number)) {
    case eMsgClass_Event:
      result = ProcessEventMessage(message, id, object, static_cast<int32_t>(audioType),
                                   static_cast<const SParams_Event*>(parameters));
      break;
    case eMsgClass_GameObject:
      result = ProcessGameObjectMessage(message, object);
      break;
    case eMsgClass_MasterType:
      result = ProcessMasterTypeMessage(message, NumberIn(parameters));
      break;
    case eMsgClass_Global:
      result = ProcessGlobalMessage(message, static_cast<const SParams_Global*>(parameters));
      break;
    case eMsgClass_State:
      result = ProcessStateMessage(message, NumberIn(parameters));
      break;
    default:
      break;
  }
  // Runs the regular update steps after the dispatched message, apart from the engine update, so
  // the markers already reached can still be read.
  Update(0);
  return result;
}

int32_t CAudioManager::ProcessEventMessage(uint32_t message, uint32_t id, const OBJ_tdst_GameObject_* object,
                                           int32_t type, const SParams_Event* params) {
  if (message == eMsg_PlayEvent) {
    // The -1 leaves the new object its own global id. An event that has to wait also returns an
    // id, because SendEvent hands back its pending object; -1 means that nothing was played or
    // queued.
    CAudioObject* played = SendEvent(id, type, object, -1);
    return played != nullptr ? played->GetGlobalId() : -1;
  }
  if (params == nullptr) return -1;
  CAudioObject* found = CAudioObjectManager::FindObjectWithGlobalId(params->iGlobalId);
  if (found == nullptr) return -1;
  // Read before the calls below, because StopEvent may drop the record. The caller gets the id of
  // the object that was found, whether or not the call changed anything.
  const int32_t globalId = found->GetGlobalId();
  if (message == eMsg_StopEvent) StopEvent(found, params->fFade);
  if (message == eMsg_PauseEvent) PauseEvent(found, params->fFade);
  if (message == eMsg_ResumeEvent) ResumeEvent(found, params->fFade);
  return globalId;
}

// A null object is accepted without effect (1), while a message outside the pause-to-stop range is
// refused (0).
int32_t CAudioManager::ProcessGameObjectMessage(uint32_t message, const OBJ_tdst_GameObject_* object) {
  if (message < eMsg_PauseObject || message > eMsg_StopObject) return 0;
  if (object == nullptr) return 1;
  if (message == eMsg_PauseObject) return PauseAllSoundsOnGameObject(object);
  if (message == eMsg_ResumeObject) return ResumeAllSoundsOnGameObject(object);
  return StopAllSoundsOnGameObject(object);
}

int32_t CAudioManager::ProcessMasterTypeMessage(uint32_t message, int32_t m) {
  // These two are accepted without any action, and before the master type is checked, so their
  // number may be anything.
  if (message == 29 || message == 30) return 1;
  if (message < eMsg_OpenGate || message > eMsg_StopType) return 0;
  // The cases below index ms_pMasterTypeManagers directly, so an invalid master type must not get
  // past this line.
  if (!CAudioInfo::IsValidMasterType(m)) return 0;
  switch (message) {
    case eMsg_OpenGate:
      CAudioMixer::SetMasterTypeGate(m, 1);
      break;
    case eMsg_CloseGate:
      CAudioMixer::SetMasterTypeGate(m, 0);
      break;
    case eMsg_EnableType:
      ms_pMasterTypeManagers[m]->SetEnabled(1);
      break;
    case eMsg_DisableType:
      // The type is disabled before its current and queued sounds are stopped.
      ms_pMasterTypeManagers[m]->SetEnabled(0);
      StopAllSoundsOfType(m);
      break;
    case eMsg_PauseType:
      PauseAllSoundsOfType(m);
      break;
    case eMsg_ResumeType:
      ResumeAllSoundsOfType(m);
      break;
    // The range test and the cases above leave just eMsg_StopType for this one.
    default:
      StopAllSoundsOfType(m);
      break;
  }
  return 1;
}

int32_t CAudioManager::ProcessGlobalMessage(uint32_t message, const SParams_Global* params) {
  // Used by the stop message alone; pausing and resuming take their fades from the master-type
  // table. Missing parameters mean a fade of 0.
  const float fade = params != nullptr ? params->fFade : 0.0f;
  if (message == eMsg_PauseAll) {
    PauseAllSounds_FadeByType();
  } else if (message == eMsg_ResumeAll) {
    ResumeAllSounds_FadeByType();
  } else if (message == eMsg_StopAll) {
    CRuloInterface::StopAllSounds(fade);
    // Waiting events must go too, otherwise the next pending pass could start a sound after
    // everything was stopped.
    RemoveAllQueuedEvents();
    CAudioObjectManager::SetStatusAll(eAudioObject_Stopped);
  } else {
    return 0;
  }
  return 1;
}

int32_t CAudioManager::ProcessStateMessage(uint32_t message, int32_t state) {
  if (message == eMsg_PushState) return CAudioStateStack::PushState(state) ? 1 : 0;
  if (message == eMsg_PopState) return CAudioStateStack::PopState() ? 1 : 0;
  return 0;
}

void CAudioManager::EnterState(int32_t state) {
  // Null slots are skipped, so the state stack can also be changed while no managers exist.
  for (CMasterTypeManager* manager : ms_pMasterTypeManagers)
    if (manager != nullptr) manager->EnterState(state);
}

void CAudioManager::ExitState() {
  for (CMasterTypeManager* manager : ms_pMasterTypeManagers)
    if (manager != nullptr) manager->ExitState();
}

// ---- Events -----------------------------------------------------------------------------------------

void* CAudioManager::GetMasterAudioType(int32_t m, bool stoppable) {
  if (!CAudioInfo::IsValidMasterType(m)) return nullptr;
  return stoppable ? ms_pMasterAudioTypesStopable[m] : ms_pMasterAudioTypesNotStopable[m];
}

// Gives null for type 0 and for types without a master type, whose -1 is refused by
// GetMasterAudioType.
void* CAudioManager::GetMasterFromSubType(int32_t type, bool stoppable) {
  if (type < 1 || type >= CAudioInfo::kAudioTypeCount) return nullptr;
  return GetMasterAudioType(CAudioInfo::GetAudioType_MasterType(type), stoppable);
}

CMasterTypeManager* CAudioManager::GetMasterTypeManager(int32_t m) {
  return CAudioInfo::IsValidMasterType(m) ? ms_pMasterTypeManagers[m] : nullptr;
}

// Returns the active object when the sound starts now, the pending object when it has to wait, and
// null when it is refused or fails. Callers must therefore not take a result as proof that the
// sound is audible.
CAudioObject* CAudioManager::SendEvent(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                       int32_t forcedGlobalId) {
  if (ms_bIsInitialized == 0 || eventId == 0 || eventId == K_SoundEventId_None) return nullptr;
  if (type < 1 || type >= CAudioInfo::kAudioTypeCount) return nullptr;
  // Type 3, for example, has master type -1, so it is played as type 13 with master type 1.
  if (!CAudioInfo::IsValidMasterType(CAudioInfo::GetAudioType_MasterType(type)))
    type = CAudioInfo::kDefaultAudioType;
  const int32_t source = CRuloInterface::FindEventSource(eventId);
  CStream* stream = nullptr;
  CAudioObject* pending = nullptr;
  // A refusal leaves pending null, so this line covers both the refused and the queued case.
  if (EvaluatePlayRequest(eventId, type, object, source, &stream, &pending) != eRequest_PlayNow)
    return pending;
  const int32_t requestId = SendSoundRequestId(eventId, type, object);
  if (requestId == K_SoundRequestId_None) return nullptr;
  CAudioObject* played =
      CAudioObjectManager::AddActiveObject(eventId, type, object, requestId, source, stream);
  if (played == nullptr) {
    // Without a record there would be no global id through which to stop the sound later, so the
    // request is ended at once.
    CRuloInterface::StopSoundRequest(requestId, 0.0f);
    return nullptr;
  }
  // Lets PerformLanguageChange replay an event under the id it had before; -1 keeps the new one.
  if (forcedGlobalId != -1) played->ForceGlobalId(forcedGlobalId);
  return played;
}

int32_t CAudioManager::SendSoundRequestId(uint32_t eventId, int32_t type,
                                          const OBJ_tdst_GameObject_* object) {
  void* objectType = GetMasterFromSubType(type, CAudioInfo::IsAudioType_Stopable(type) != 0);
  const int32_t requestId = CRuloInterface::SendRequestSoundId(
      eventId, object, objectType, CAudioInfo::GetAudioType_FadeIn(type), nullptr);
  // Overwritten by each request sent here, so any other event resets it to -1.
  g_hPauseResumeRequestId = (eventId == 0x142Eu || eventId == 0x142Fu) ? requestId : -1;
  return requestId;
}

// Sends the request straight to the engine, without an audio object, stream or queue, so it cannot
// be reached by global id. It uses the non-stoppable handle, which StopAllSoundsOfType leaves
// alone. A type without a master type is refused here and not replaced by the default; refusals
// return 0.
int32_t CAudioManager::SendPAGEvent(uint32_t eventId, int32_t type, void* generator) {
  if (ms_bIsInitialized == 0 || eventId == 0 || eventId == K_SoundEventId_None) return 0;
  if (type < 1 || type >= CAudioInfo::kAudioTypeCount) return 0;
  void* objectType = GetMasterFromSubType(type, false);
  if (objectType == nullptr) return 0;
  return CRuloInterface::SendRequestSoundId(eventId, nullptr, objectType,
                                            CAudioInfo::GetAudioType_FadeIn(type), generator);
}

void CAudioManager::StopEvent(CAudioObject* object, float fade) {
  if (ms_bIsInitialized == 0 || object == nullptr) return;
  // Fades under half a second give way to the audio type's own fade-out, which is 0 throughout the
  // table: 0.3 becomes 0, while 0.5 is kept.
  if (fade < 0.5f) fade = CAudioInfo::GetAudioType_FadeOut(object->GetAudioType());
  if (object->GetStatus() == eAudioObject_Pending) {
    // A pending object may still own a request if it waits to resume on a shared stream. It leaves
    // the queue here and goes on to the engine stop below.
    RemoveQueuedEvent(object);
    // A held-back event without a request is dropped, so that its record is freed.
    if (!HasRequest(object)) {
      object->SetStatus(eAudioObject_Dropped);
      return;
    }
  }
  if (!HasRequest(object)) return;
  CRuloInterface::StopSoundRequest(object->GetSoundRequestId(), fade);
  object->SetStatus(eAudioObject_Stopped);
}

void CAudioManager::PauseEvent(CAudioObject* object, float fade) {
  // An event still waiting for its first start has no request, so pausing leaves it in the queue
  // unchanged.
  if (ms_bIsInitialized == 0 || !HasRequest(object)) return;
  CRuloInterface::PauseSoundRequest(object->GetSoundRequestId(), fade);
  object->SetStatus(eAudioObject_Paused);
}

void CAudioManager::ResumeEvent(CAudioObject* object, float fade) {
  if (ms_bIsInitialized == 0 || !HasRequest(object)) return;
  // A sound that shares its stream is not resumed directly. It goes back to pending, and
  // SendQueuedEventResume calls this method again after the wait, with the master type's resume
  // fade in place of this one.
  if (object->IsSharingStream() != 0) {
    object->SetStatus(eAudioObject_Pending);
    QueueEvent(object, eRequest_Resume);
    return;
  }
  CRuloInterface::ResumeSoundRequest(object->GetSoundRequestId(), fade);
  object->SetStatus(eAudioObject_Playing);
}

bool CAudioManager::IsAudioObjectPlaying(int32_t globalId) const {
  if (ms_bIsInitialized == 0) return false;
  const CAudioObject* object = CAudioObjectManager::FindObjectWithGlobalId(globalId);
  return HasRequest(object) && CRuloInterface::IsSoundRequestPlaying(object->GetSoundRequestId());
}

float CAudioManager::GetSoundProgress(int32_t globalId) const {
  // -1 stands for no progress: manager not running, unknown id, or an object without a request.
  if (ms_bIsInitialized == 0) return -1.0f;
  const CAudioObject* object = CAudioObjectManager::FindObjectWithGlobalId(globalId);
  return HasRequest(object) ? CRuloInterface::GetPositionSoundRequest(object->GetSoundRequestId()) : -1.0f;
}

// ---- Groups -----------------------------------------------------------------------------------------

int32_t CAudioManager::PauseAllSoundsOnGameObject(const OBJ_tdst_GameObject_* object) {
  // Covers both handles of each master type, so non-stoppable sounds pause as well.
  for (int32_t m = 0; m < 7; ++m) {
    CRuloInterface::PauseSoundOnObject(object, ms_pMasterAudioTypesStopable[m]);
    CRuloInterface::PauseSoundOnObject(object, ms_pMasterAudioTypesNotStopable[m]);
  }
  CAudioObjectManager::SetStatusOfAllInGameObject(object, eAudioObject_Paused);
  return 1;
}

int32_t CAudioManager::ResumeAllSoundsOnGameObject(const OBJ_tdst_GameObject_* object) {
  for (int32_t m = 0; m < 7; ++m) {
    CRuloInterface::ResumeSoundOnObject(object, ms_pMasterAudioTypesStopable[m]);
    CRuloInterface::ResumeSoundOnObject(object, ms_pMasterAudioTypesNotStopable[m]);
  }
  CAudioObjectManager::SetStatusOfAllInGameObject(object, eAudioObject_Playing);
  return 1;
}

int32_t CAudioManager::StopAllSoundsOnGameObject(const OBJ_tdst_GameObject_* object) {
  // Just the stoppable handles are used, so the engine is not asked to end the object's
  // non-stoppable sounds.
  for (int32_t m = 0; m < 7; ++m) CRuloInterface::StopSoundOnObject(object, ms_pMasterAudioTypesStopable[m]);
  CAudioObjectManager::SetStatusOfAllInGameObject(object, eAudioObject_Stopped);
  // Keeps events of this object that are still waiting from starting after the stop.
  RemoveQueuedEventsOnGameObject(object);
  return 1;
}

// Only the first pause of a type reaches its sounds; further ones just raise the count. Two pauses
// therefore need two resumes before the sounds return.
void CAudioManager::PauseAllSoundsOfType(int32_t m) {
  if (ms_bIsInitialized == 0 || !CAudioInfo::IsValidMasterType(m)) return;
  CMasterTypeManager* manager = ms_pMasterTypeManagers[m];
  if (manager->GetPauseCount() == 0) {
    const float fade = CAudioInfo::GetMasterType_PauseFadeOutTime(m);
    CRuloInterface::PauseSoundType(ms_pMasterAudioTypesNotStopable[m], fade);
    CRuloInterface::PauseSoundType(ms_pMasterAudioTypesStopable[m], fade);
    CAudioObjectManager::SetStatusOfAllInType(m, eAudioObject_Paused);
  } else if (g_hPauseResumeRequestId != -1) {
    // The type is already paused, so its sounds need no second pause. The tracked request is ended
    // with a 0.02 second fade, whichever master type it belongs to.
    CRuloInterface::StopSoundRequest(g_hPauseResumeRequestId, 0.02f);
  }
  manager->IncreasePauseCount();
}

void CAudioManager::ResumeAllSoundsOfType(int32_t m) {
  if (ms_bIsInitialized == 0 || !CAudioInfo::IsValidMasterType(m)) return;
  CMasterTypeManager* manager = ms_pMasterTypeManagers[m];
  // The zero test comes first so that an unmatched resume does not lower the count. A result other
  // than 0 after the decrease means that another pause still holds.
  if (manager->GetPauseCount() == 0 || manager->DecreasePauseCount() != 0) return;
  const float fade = CAudioInfo::GetMasterType_ResumeFadeInTime(m);
  CRuloInterface::ResumeSoundType(ms_pMasterAudioTypesNotStopable[m], fade);
  CRuloInterface::ResumeSoundType(ms_pMasterAudioTypesStopable[m], fade);
  CAudioObjectManager::SetStatusOfAllInType(m, eAudioObject_Playing);
}

void CAudioManager::StopAllSoundsOfType(int32_t m) {
  if (ms_bIsInitialized == 0 || !CAudioInfo::IsValidMasterType(m)) return;
  // Queued events of the type go first, so that no later pass starts them. The engine stop then
  // addresses the stoppable handle alone.
  RemoveQueuedEventsOfType(m);
  CRuloInterface::StopSoundType(ms_pMasterAudioTypesStopable[m],
                                CAudioInfo::GetMasterType_StopFadeOutTime(m));
  CAudioObjectManager::SetStatusOfAllInType(m, eAudioObject_Stopped);
}

void CAudioManager::PauseAllSounds_FadeByType() {
  // Each type fades with its own time and keeps its own count, so this adds one to any pause
  // already set for a single type.
  for (int32_t m = 0; m < 7; ++m) PauseAllSoundsOfType(m);
}

void CAudioManager::ResumeAllSounds_FadeByType() {
  for (int32_t m = 0; m < 7; ++m) ResumeAllSoundsOfType(m);
}

void CAudioManager::SetMicroGameCutMode(bool on) {
  // Repeated calls with the same value must not count. Two switches on would raise each pause
  // count to 2, and a single switch off would then resume nothing.
  if ((ms_bInMicroGameCut != 0) == on) return;
  ms_bInMicroGameCut = on ? 1 : 0;
  // Master type 6 is left out, so it keeps playing during the cut; its stoppable sounds are ended
  // when the mode is switched off.
  for (int32_t m = 0; m < 6; ++m) {
    if (on)
      PauseAllSoundsOfType(m);
    else
      ResumeAllSoundsOfType(m);
  }
  if (!on) StopAllSoundsOfType(6);
}

// ---- Markers ----------------------------------------------------------------------------------------

void CAudioManager::AddReachedMarker(const OBJ_tdst_GameObject_* object, const char* name, float value,
                                     float delayToNext, uint32_t data) {
  // A null name is stored as an empty one, so readers can call c_str on each entry.
  m_ReachedMarkers.push_back({object, name != nullptr ? name : "", value, delayToNext, data});
}

void CAudioManager::RemoveLastReachedMarker() {
  if (!m_ReachedMarkers.empty()) m_ReachedMarkers.pop_back();
}

const CAudioManager::stReachedMarker* CAudioManager::GetNextReachedMarkerForObject(
    const OBJ_tdst_GameObject_* object) const {
  // The first match is the earliest one added. It stays in the list, so repeated calls return the
  // same marker until it is removed, and the pointer must not be used after that.
  for (const stReachedMarker& marker : m_ReachedMarkers)
    if (marker.object == object) return &marker;
  return nullptr;
}

// The text belongs to the marker in the list, so it must be copied if it is needed after the next
// engine update.
const char* CAudioManager::GetNextReachedMarkerNameForObject(const OBJ_tdst_GameObject_* object) const {
  const stReachedMarker* marker = GetNextReachedMarkerForObject(object);
  return marker != nullptr ? marker->name.c_str() : nullptr;
}

float CAudioManager::GetNextReachedMarkerDelayToFollowingMarkerForObject(
    const OBJ_tdst_GameObject_* object) const {
  const stReachedMarker* marker = GetNextReachedMarkerForObject(object);
  // -1 means that no marker was reached for the object.
  return marker != nullptr ? marker->delayToNext : -1.0f;
}

// ---- Other ------------------------------------------------------------------------------------------

void* CAudioManager::LoadMusicPackage(uint32_t key) {
  if (ms_bIsInitialized == 0) return K_NoPackage;
  char name[24];
  // Eight padded hex digits give each key a name of the same length: 0x2A becomes
  // "Music_0x0000002a", 16 characters, which fits the buffer.
  std::snprintf(name, sizeof name, "Music_0x%08x", key);
  // One music package is held at a time. Asking for the loaded one returns its handle without a
  // reload; another name unloads it first.
  if (CRuloInterface::m_hLoadedMusicPackage != K_NoPackage) {
    if (std::string(CRuloInterface::m_csLoadedMusicPackageName) == name)
      return CRuloInterface::m_hLoadedMusicPackage;
    CRuloInterface::UnloadMusicPackage();
  }
  return CRuloInterface::LoadMusicPackage(name);
}

void CAudioManager::PerformLanguageChange() {
  CRuloInterface::ChangeLanguage(true, false);
  // The stored event is sent after the switch, so that it plays in the new language. Resetting the
  // record to its default keeps it from being replayed at the next change; an id of 0xFFFFFFFF
  // means nothing is stored.
  if (m_StoredEvent.eventId != 0xFFFFFFFFu) {
    SendEvent(m_StoredEvent.eventId, m_StoredEvent.type, m_StoredEvent.object, m_StoredEvent.globalId);
    m_StoredEvent = SStoredEvent{};
  }
  m_fLanguageChangeTime = 0.0f;
  m_iLanguageChangeRequested = 0;
}

void CAudioManager::SetReverbType(uint32_t type) {
  // Types 0 to 28 are passed on. The value is unsigned, so a negative number converted to it is
  // ignored as well.
  if (type <= 28) CRuloInterface::SetReverbType(type);
}

// Clears references to the object in the extra properties and the microphone; its sounds are not
// stopped here.
void CAudioManager::GameObjectDeleted(const OBJ_tdst_GameObject_* object) {
  CSpecialAudioProperties::ms_Instance.GameObjectDeleted(object);
  if (CMicrophone::m_Instance != nullptr) CMicrophone::m_Instance->ClearReference(object);
}

// ---- Pending events ---------------------------------------------------------------------------------

namespace {
constexpr float kPendingPassInterval = 0.5f;
constexpr float kPendingLifetime = 10.0f;

// Does not touch the ring: the caller has to clear or refill the entry, which otherwise keeps
// pointing at the dropped object.
void Drop(CAudioObject* object) {
  if (object == nullptr) return;
  // A held-back request that still has a sound (a shared stream waiting to resume) is stopped with it.
  if (HasRequest(object)) CRuloInterface::StopSoundRequest(object->GetSoundRequestId(), 0.0f);
  object->SetStatus(eAudioObject_Dropped);
}
}  // namespace

float CAudioManagerStatus::Now() {
  if (AudioHooks().pfn_NowSeconds != nullptr) return static_cast<float>(AudioHooks().pfn_NowSeconds());
  const CTimeManager* tm = CTimeManager::GetInstance();
  // The time manager counts microseconds: 2500000 gives 2.5. The product is formed in double and
  // narrowed last, to keep large counts precise.
  return tm != nullptr ? static_cast<float>(static_cast<double>(tm->GetTime_s64()) * 1e-6) : 0.0f;
}

// Decides whether a request plays now, waits or is refused, and queues it if it must wait. Stream
// must not be null. Pending is null when a queued event is being retried, so that it does not get
// a second object and entry.
int32_t CAudioManager::EvaluatePlayRequest(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                           int32_t source, CStream** stream, CAudioObject** pending) {
  int32_t status = eRequest_SourceUnknown;
  // With an unknown source neither the manager nor the stream server is asked; the request waits
  // as eRequest_SourceUnknown until a later pass looks the source up again.
  if (source != eSource_Unknown) {
    CMasterTypeManager* manager = GetMasterTypeManager(CAudioInfo::GetAudioType_MasterType(type));
    status =
        manager != nullptr ? manager->EvaluatePlayRequest(eventId, type, object, source) : eRequest_Refused;
    // Streamed sounds also need a stream, and the answer of GetStreamForRequest may turn "play
    // now" into a wait.
    if (status != eRequest_Refused && source == eSource_Stream)
      status = GetStreamForRequest(status, type, source, stream);
  }
  if (status != eRequest_Refused && status != eRequest_PlayNow && pending != nullptr) {
    // The pool index is kept because the shared-stream and resume passes find their stream again
    // by it; -1 means there is none.
    const int32_t streamIndex = *stream != nullptr ? (*stream)->GetPoolIndex() : -1;
    *pending = CAudioObjectManager::AddPendingObject(eventId, type, object, source, streamIndex);
    if (*pending != nullptr) QueueEvent(*pending, status);
  }
  return status;
}

// A paused stream of the same master type is preferred where the manager allows sharing. It
// changes the status to eRequest_ShareStream, so the event is queued until the paused sound has
// had time to fade. Otherwise a stream is requested, and the manager's status stands if one is
// found.
int32_t CAudioManager::GetStreamForRequest(int32_t status, int32_t type, int32_t source, CStream** stream) {
  const int32_t m = CAudioInfo::GetAudioType_MasterType(type);
  CMasterTypeManager* manager = GetMasterTypeManager(m);
  if (manager != nullptr && manager->IsStreamSharingAllowed()) {
    if (CStream* paused = CStreamServer::GetPausedStream(m)) {
      *stream = paused;
      return eRequest_ShareStream;
    }
  }
  *stream = CStreamServer::RequestStream(type, source);
  return *stream != nullptr ? status : eRequest_WaitStream;
}

void CAudioManager::IncreasePendingEventListIndex() {
  ms_iPendingEventWriteIndex = (ms_iPendingEventWriteIndex + 1) % kPendingEventCount;
}

// Looks for a slot from the write index on: a free one is taken, and one holding an event below
// priority 3 is taken after that event is dropped. Entries of priority 3, the types of master type
// 0, are passed over. The probe count keeps the search finite when the ring is full.
void CAudioManager::QueueEvent(CAudioObject* object, int32_t status) {
  for (int32_t probe = 0; probe < kPendingEventCount; ++probe) {
    SQueuedEvent& entry = ms_stPendingEventList[ms_iPendingEventWriteIndex];
    if (entry.object == nullptr) break;
    if (CAudioInfo::GetAudioType_Priority(entry.object->GetAudioType()) == 3) {
      IncreasePendingEventListIndex();
      continue;
    }
    Drop(entry.object);
    break;
  }
  ms_stPendingEventList[ms_iPendingEventWriteIndex].Fill(object, Now(), status);
  IncreasePendingEventListIndex();
}

void CAudioManager::UpdatePendingEvents() {
  const float now = Now();
  // Limits retries to one pass per half second, however often Update is called. An expired event
  // can therefore stay in the ring a little past its ten seconds.
  if (now - ms_fLastPendingEventPass < kPendingPassInterval) return;
  ms_fLastPendingEventPass = now;
  for (SQueuedEvent& entry : ms_stPendingEventList) {
    if (entry.object == nullptr) continue;
    // The record was released while still queued, so the entry is emptied before its object is
    // used for a request.
    if (entry.object->GetStatus() == eAudioObject_Free) {
      entry.Clear();
    } else if (entry.status == eRequest_Resume) {
      SendQueuedEventResume(&entry);
    } else if (entry.status == eRequest_ShareStream) {
      SendQueuedEventOnSharedStream(&entry);
    } else {
      // Covers the remaining waits, such as an unknown source or no stream, by evaluating the
      // request from the start.
      SendQueuedEvent(&entry);
    }
  }
}

void CAudioManager::SendQueuedEvent(SQueuedEvent* entry) {
  CAudioObject* object = entry->object;
  if (Now() - entry->time >= kPendingLifetime) {
    Drop(object);
    entry->Clear();
    return;
  }
  // The lookup is repeated on each pass while the source is unknown, since packages may have been
  // loaded since the event was queued.
  if (object->GetSource() == eSource_Unknown)
    object->SetSource(CRuloInterface::FindEventSource(object->GetSoundEditorId()));
  CStream* stream = nullptr;
  // The null last argument keeps this retry from queuing the event again; its present entry and
  // original time stay in use, so the lifetime is not extended.
  entry->status = EvaluatePlayRequest(object->GetSoundEditorId(), object->GetAudioType(),
                                      object->GetGameObject(), object->GetSource(), &stream, nullptr);
  // Any answer but "play now" (a refusal too: the same music may end meanwhile) waits for the next pass,
  // until the ten seconds are up.
  if (entry->status != eRequest_PlayNow) return;
  const int32_t requestId =
      SendSoundRequestId(object->GetSoundEditorId(), object->GetAudioType(), object->GetGameObject());
  // The pending object itself becomes the active one, so the global id already given to the caller
  // stays usable.
  if (requestId != K_SoundRequestId_None)
    CAudioObjectManager::ActivatePendingObject(object, stream, requestId);
  else
    object->SetStatus(eAudioObject_Dropped);
  entry->Clear();
}

void CAudioManager::SendQueuedEventOnSharedStream(SQueuedEvent* entry) {
  CAudioObject* object = entry->object;
  const float waited = Now() - entry->time;
  if (waited >= kPendingLifetime) {
    Drop(object);
    entry->Clear();
    return;
  }
  // Waits until the sound paused on the stream has had its pause fade. With a fade of 0.2, an
  // event queued at 10.0 is left alone by a pass at 10.1 and sent by the next one at 10.6.
  if (!(waited > CAudioInfo::GetMasterType_PauseFadeOutTime(
                     CAudioInfo::GetAudioType_MasterType(object->GetAudioType()))))
    return;
  const int32_t requestId =
      SendSoundRequestId(object->GetSoundEditorId(), object->GetAudioType(), object->GetGameObject());
  // No new stream is requested; the one chosen when the event was queued is taken by its stored
  // index.
  if (requestId != K_SoundRequestId_None)
    CAudioObjectManager::ActivatePendingObject(object, CStreamServer::GetStream(object->GetStreamIndex()),
                                               requestId);
  else
    object->SetStatus(eAudioObject_Dropped);
  entry->Clear();
}

void CAudioManager::SendQueuedEventResume(SQueuedEvent* entry) {
  CAudioObject* object = entry->object;
  const int32_t m = CAudioInfo::GetAudioType_MasterType(object->GetAudioType());
  const float waited = Now() - entry->time;
  if (waited >= kPendingLifetime) {
    Drop(object);
    entry->Clear();
    return;
  }
  // Waits for the stop fade of the master type. While that is 0, as in the initial table, any pass
  // later than the queuing time goes on.
  if (!(waited > CAudioInfo::GetMasterType_StopFadeOutTime(m))) return;
  // The object still has its paused request, so that id is reused and no new sound is sent.
  CAudioObjectManager::ActivatePendingObject(object, CStreamServer::GetStream(object->GetStreamIndex()),
                                             object->GetSoundRequestId());
  // Must come before ResumeEvent, which may queue the same object again; clearing afterwards could
  // wipe that new entry.
  entry->Clear();
  ResumeEvent(object, CAudioInfo::GetMasterType_ResumeFadeInTime(m));
}

// Shared by the four removers below. It marks matching objects as dropped without stopping a
// request they may still have, unlike Drop; StopEvent, for one, stops that request itself
// afterwards.
template <typename Match>
void CAudioManager::RemoveQueuedEventsWhere(Match match) {
  for (SQueuedEvent& entry : ms_stPendingEventList) {
    if (entry.object == nullptr || !match(*entry.object)) continue;
    entry.object->SetStatus(eAudioObject_Dropped);
    entry.Clear();
  }
}

void CAudioManager::RemoveQueuedEvent(const CAudioObject* object) {
  RemoveQueuedEventsWhere([object](const CAudioObject& queued) { return &queued == object; });
}

void CAudioManager::RemoveQueuedEventsOnGameObject(const OBJ_tdst_GameObject_* object) {
  // A null object matches the queued events that have no game object; ProcessGameObjectMessage
  // filters null out before it gets this far.
  RemoveQueuedEventsWhere([object](const CAudioObject& queued) { return queued.GetGameObject() == object; });
}

// Entries store no master type, so it is derived from each object's audio type: m = 0 removes
// queued events of types 4, 5, 7 and 8.
void CAudioManager::RemoveQueuedEventsOfType(int32_t m) {
  RemoveQueuedEventsWhere([m](const CAudioObject& queued) {
    return CAudioInfo::GetAudioType_MasterType(queued.GetAudioType()) == m;
  });
}

void CAudioManager::RemoveAllQueuedEvents() {
  RemoveQueuedEventsWhere([](const CAudioObject&) { return true; });
}

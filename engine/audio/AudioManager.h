// The engine's single door to sound. Scripts, modifiers, effects and the shell send it numbered messages
// with a sound id, a game object, an audio type and a parameter; it sorts each into its class (event,
// game object, master type, global, state), plays events as audio objects through the master-type
// managers and the sound-engine interface, and keeps the pause/resume/stop groups, the audio state
// stack, the wave markers reached during the last sound-engine update and the one loaded music package.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioInfo.h"
#include "engine/audio/AudioManagerStatus.h"
#include "engine/audio/SpecialAudioProperties.h"

struct OBJ_tdst_GameObject_;
class CAudioObject;
class CMasterTypeManager;
class CStream;

// One entry of the pending-event list: a held-back audio object, when it was queued, its request status.
struct SQueuedEvent {
  CAudioObject* object = nullptr;
  float time = 0.0f;
  int32_t status = 0;
  void Clear() { *this = SQueuedEvent{}; }
  void Fill(CAudioObject* o, float t, int32_t s) { *this = SQueuedEvent{o, t, s}; }
};

// Parameter records of the messages (event and global messages carry a pointer to one; master-type and
// state messages carry the number itself in the pointer argument).
struct SParams {
  virtual ~SParams() = default;
};
struct SParams_Event : SParams {
  int32_t iGlobalId = -1;
  float fFade = 0.0f;
};
struct SParams_Global : SParams {
  float fFade = 0.0f;
};

class CAudioStateStack {
 public:
  static constexpr int32_t kDepth = 8;
  static bool PushState(int32_t state);
  static bool PopState();
  static int32_t GetCurrentState();
  static void ClearStates();
  static int32_t GetLevel() { return ms_iCurrentLevel; }

 private:
  static int32_t ms_eStateStack[kDepth];
  static int32_t ms_iCurrentLevel;
};

class CAudioManager : public CAudioManagerStatus {
 public:
  // The id that the engine's own messages, which name no event, pass.
  static constexpr uint32_t kNoEventId = 0xFFFFFFFFu;
  // The messages the engine itself sends.
  enum : uint32_t { eMsg_StopObject = 18, eMsg_PauseAll = 26, eMsg_ResumeAll = 27, eMsg_StopAll = 28 };
  enum : uint32_t {
    eMsg_PlayEvent = 1,
    eMsg_StopEvent = 8,
    eMsg_PushState = 9,
    eMsg_PopState = 10,
    eMsg_PauseEvent = 14,
    eMsg_ResumeEvent = 15,
    eMsg_PauseObject = 16,
    eMsg_ResumeObject = 17,
    eMsg_OpenGate = 19,
    eMsg_CloseGate = 20,
    eMsg_EnableType = 21,
    eMsg_DisableType = 22,
    eMsg_PauseType = 23,
    eMsg_ResumeType = 24,
    eMsg_StopType = 25,
  };

  struct stReachedMarker {
    const OBJ_tdst_GameObject_* object;
    std::string name;
    float value;
    float delayToNext;
    uint32_t data;
  };

  static CAudioManager* ms_pInstance;
  // 0: the sound engine is never started ("--sound-off", or a failed start).
  static uint8_t ms_bSoundEnabled;
  static uint8_t ms_bInMicroGameCut;
  static uint8_t ms_bVerbose;
  static uint8_t ms_bVerboseAllSamples;
  static uint8_t ms_bAtomicLoading;

  static void SetAtomicLoading(bool on);
  static void SetVerbose(bool verbose, bool allSamples) {
    ms_bVerbose = verbose ? 1 : 0;
    ms_bVerboseAllSamples = allSamples ? 1 : 0;
  }

  CAudioManager();
  ~CAudioManager();

  // Starts the sound engine when sound is enabled; Load then loads the sound project.
  void Start();
  void Load();
  void Stop();
  int32_t IsActive() const { return ms_bIsInitialized != 0 ? 1 : 0; }
  // The frame update; a non-zero argument also runs the sound-engine update.
  void Update(int32_t argument);
  void UpdateSoundEngine();
  static int32_t UnloadAllPackages();

  // A message to one object or (object null) to all sounds; 0 when not started or refused. Messages
  // outside 1..30 and master types outside 0..6 are refused.
  int32_t SendMessage(uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object, uint32_t audioType,
                      void* parameters);

  // Events.
  CAudioObject* SendEvent(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                          int32_t forcedGlobalId);
  static int32_t SendSoundRequestId(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object);
  int32_t SendPAGEvent(uint32_t eventId, int32_t type, void* generator);
  static void StopEvent(CAudioObject* object, float fade);
  static void PauseEvent(CAudioObject* object, float fade);
  static void ResumeEvent(CAudioObject* object, float fade);
  bool IsAudioObjectPlaying(int32_t globalId) const;
  float GetSoundProgress(int32_t globalId) const;
  static void* GetMasterAudioType(int32_t masterType, bool stoppable);
  static void* GetMasterFromSubType(int32_t type, bool stoppable);
  static CMasterTypeManager* GetMasterTypeManager(int32_t masterType);

  // Play-request evaluation and the pending events (retried every 0.5 s, dropped after 10 s).
  static constexpr int32_t kPendingEventCount = 64;
  static int32_t EvaluatePlayRequest(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                     int32_t source, CStream** stream, CAudioObject** pending);
  static int32_t GetStreamForRequest(int32_t status, int32_t type, int32_t source, CStream** stream);
  // The next slot of the pending-event list, past its last back to its first.
  static void IncreasePendingEventListIndex();
  static void QueueEvent(CAudioObject* object, int32_t status);
  static void UpdatePendingEvents();
  static void RemoveQueuedEvent(const CAudioObject* object);
  static void RemoveQueuedEventsOnGameObject(const OBJ_tdst_GameObject_* object);
  static void RemoveQueuedEventsOfType(int32_t masterType);
  static void RemoveAllQueuedEvents();
  static const SQueuedEvent& GetQueuedEvent(int32_t index) { return ms_stPendingEventList[index & 63]; }

  // Groups.
  int32_t PauseAllSoundsOnGameObject(const OBJ_tdst_GameObject_* object);
  int32_t ResumeAllSoundsOnGameObject(const OBJ_tdst_GameObject_* object);
  int32_t StopAllSoundsOnGameObject(const OBJ_tdst_GameObject_* object);
  void PauseAllSoundsOfType(int32_t masterType);
  void ResumeAllSoundsOfType(int32_t masterType);
  void StopAllSoundsOfType(int32_t masterType);
  void PauseAllSounds_FadeByType();
  void ResumeAllSounds_FadeByType();
  void SetMicroGameCutMode(bool on);

  // States (the state stack calls these).
  static void EnterState(int32_t state);
  static void ExitState();

  // Wave markers reached during the last sound-engine update.
  void AddReachedMarker(const OBJ_tdst_GameObject_* object, const char* name, float value, float delayToNext,
                        uint32_t data);
  void RemoveLastReachedMarker();
  const stReachedMarker* GetNextReachedMarkerForObject(const OBJ_tdst_GameObject_* object) const;
  const char* GetNextReachedMarkerNameForObject(const OBJ_tdst_GameObject_* object) const;
  float GetNextReachedMarkerDelayToFollowingMarkerForObject(const OBJ_tdst_GameObject_* object) const;
  void ClearReachedMarkersList() { m_ReachedMarkers.clear(); }

  // The package handle, -1 (as a pointer) when not started or the load failed.
  void* LoadMusicPackage(uint32_t key);
  void SetReverbType(uint32_t type);
  void GameObjectDeleted(const OBJ_tdst_GameObject_* object);
  // A language change waits 0.5 s of frame time; then the sound language is set again and the stored
  // event, when there is one, is sent again.
  void RequestLanguageChange() {
    m_iLanguageChangeRequested = 1;
    m_fLanguageChangeTime = 0.0f;
  }
  void StoreEvent(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object, int32_t globalId) {
    m_StoredEvent = {globalId, eventId, type, object};
  }
  void PerformLanguageChange();

 private:
  int32_t ProcessEventMessage(uint32_t message, uint32_t id, const OBJ_tdst_GameObject_* object, int32_t type,
                              const SParams_Event* params);
  int32_t ProcessGameObjectMessage(uint32_t message, const OBJ_tdst_GameObject_* object);
  int32_t ProcessMasterTypeMessage(uint32_t message, int32_t masterType);
  int32_t ProcessGlobalMessage(uint32_t message, const SParams_Global* params);
  int32_t ProcessStateMessage(uint32_t message, int32_t state);
  void CreateMasterAudioTypes();
  void CreateMasterTypeManagers();
  void DestroyMasterTypeManagers();

  static void SendQueuedEvent(SQueuedEvent* entry);
  static void SendQueuedEventOnSharedStream(SQueuedEvent* entry);
  static void SendQueuedEventResume(SQueuedEvent* entry);
  template <typename Match>
  static void RemoveQueuedEventsWhere(Match match);

  static SQueuedEvent ms_stPendingEventList[kPendingEventCount];
  static int32_t ms_iPendingEventWriteIndex;
  static float ms_fLastPendingEventPass;
  static void* ms_pMasterAudioTypesStopable[7];
  static void* ms_pMasterAudioTypesNotStopable[7];
  static CMasterTypeManager* ms_pMasterTypeManagers[7];

  struct SStoredEvent {
    int32_t globalId = -1;
    uint32_t eventId = 0xFFFFFFFFu;
    int32_t type = 0;
    const OBJ_tdst_GameObject_* object = nullptr;
  };
  int32_t m_iLanguageChangeRequested = 0;
  float m_fLanguageChangeTime = 0.0f;
  SStoredEvent m_StoredEvent;
  std::vector<stReachedMarker> m_ReachedMarkers;
};

// The request id of the last request of the pause/resume jingle events (0x142E, 0x142F), -1 otherwise.
extern int32_t g_hPauseResumeRequestId;

// The private layer behind the public interface: fades, the volumes of object types and game objects,
// the object types, associations (the live state of one sound request), notifications to the game, the
// listener, and the private functions the commands call. Everything here runs where commands execute:
// on the caller's thread under the API lock (synchronous mode) or on the command thread (asynchronous).
#pragma once

#include <cstdint>

#include "sound/engine/CPosSpeedCallbackObject.h"
#include "sound/engine/MicroLinkCallbackObject.h"
#include "sound/engine/OccObstCallbackObject.h"
#include "sound/engine/PitchPanVolCallbackObject.h"
#include "sound/engine/RolloffCallbackObject.h"
#include "sound/engine/SwitchCallbackObject.h"
#include "sound/engine/api/sndcallbackclient.h"
#include "sound/engine/api/snddataaccess.h"
#include "sound/engine/api/sound3d.h"
#include "sound/engine/SoundRequestRepository.h"
#include "sound/engine/synth/SynthGenerators.h"

// The excitation a synthesis request asks for; the public sound request always passes none.
enum _SND_tdeSynthExcitationType : int32_t {
  SND_eSynthNone = 0,
  SND_eSynthImpact = 1,
  SND_eSynthRolling = 2,
  SND_eSynthScraping = 3,
  SND_eSynthStopRolling = 4,
  SND_eSynthStopScraping = 5,
};

namespace Rulo {
namespace Private {

// ---- Fades ---------------------------------------------------------------------------------------

constexpr int32_t kSilence = static_cast<int32_t>(0xFFA00000u);  // -96 dB in 16.16
constexpr int32_t kNoTimer = -2;

// Float seconds or dB to 16.16, truncated toward zero and held within the 32-bit range.
int32_t ToFixed(float value);

// A fade laid on a sound: timer, start and target (16.16 dB), duration (16.16 s), curve, direction.
struct FadeRecord {
  int32_t timer = kNoTimer;
  int32_t start = 0;
  int32_t target = 0;
  int32_t duration = 0;
  _SND_tdeFadeType type = SND_eFadeLinear;
  int32_t direction = 0;  // 0 none, 1 rising, 2 falling

  // The value now; a fade whose time is up ends here.
  int32_t Evaluate();
  // Toward target over duration seconds. keepRemaining: a fade that keeps its direction keeps its
  // remaining time (pause, resume, fade-in and stop fades). Any duration under 1/65536 s is immediate.
  void StartTo(int32_t target, float duration, _SND_tdeFadeType type, bool keepRemaining);
  bool IsRunning() const { return timer != kNoTimer; }
  void End();
};

// The fading volume of an object type or a game object, with its cached current and target values.
struct FadingVolume {
  int32_t timer = kNoTimer;
  int32_t start = 0;
  int32_t target = 0;
  int32_t duration = 0;
  _SND_tdeFadeType type = SND_eFadeLinear;
  int32_t cached[2] = {0, 0};
  int32_t dirty[2] = {1, 1};

  int32_t Get(_SND_tdeVolumeValueType which);
  int32_t Compute(_SND_tdeVolumeValueType which);
  // False when a timer was needed and none could be made (the volume is then at its target at once).
  bool Set(int32_t volume, float duration, _SND_tdeFadeType type);
  void SetDirty() { dirty[0] = dirty[1] = 1; }
  void EndFade();
  ~FadingVolume() { EndFade(); }
};

// ---- Object types and game-object volumes --------------------------------------------------------

class CTypeObjectInfos;

class ObjectVolume {
 public:
  ObjectVolume(void* object, void* type);
  ~ObjectVolume();
  int32_t GetVolume(_SND_tdeVolumeValueType which) { return m_volume.Get(which); }
  void SetVolume(int32_t volume, float duration, _SND_tdeFadeType type);

  ObjectVolume* m_pNext = nullptr;
  ObjectVolume* m_pPrev = nullptr;
  CTypeObjectInfos* m_pOwner = nullptr;
  void* m_pGameObject;
  void* m_pObjectType;
  int32_t m_bDeletionEnabled = 0;
  int32_t m_lAssoCount = 0;
  FadingVolume m_volume;
};

class CTypeObjectInfos {
 public:
  explicit CTypeObjectInfos(void* type);
  ~CTypeObjectInfos();

  int32_t GetTypeVolume(_SND_tdeVolumeValueType which) { return m_volume.Get(which); }
  void SetTypeVolume(int32_t volume, float duration, _SND_tdeFadeType type);
  int32_t GetObjectVolume(void* object, _SND_tdeVolumeValueType which);
  ObjectVolume* GetObjectVolumeContainer(void* object);
  void SetObjectVolume(void* object, int32_t volume, float duration, _SND_tdeFadeType type);
  void SetAllObjectVolume(int32_t volume, float duration, _SND_tdeFadeType type);
  void SetAllObjectVolumeButOne(void* object, int32_t volume, float duration, _SND_tdeFadeType type);
  void IncrementObjectVolumeContainerAssoRef(void* object);
  void DecrementObjectVolumeContainerAssoRef(void* object);
  void EnableObjectVolumeContainerDeletion(void* object);
  void EnableAllObjectVolumesDeletion();
  void DeleteObjectVolumeContainer(void* object);
  void SetDirty();
  void Unlink(ObjectVolume* record);

  void* m_pObjectType;
  uintptr_t m_hVolumeLine = static_cast<uintptr_t>(-2);
  SND_tdstAllRetSoundObject m_stCallbacks{};
  // The type's effect chain; its change words live one frame, until every sound has had them.
  RULOFXCHAININFO m_stFXChain{};
  void (*m_pfnObjectInfo)(void*, char*, int32_t) = nullptr;
  SND_tdfnWiimoteSpeakerCallback m_pfnWiimoteSpeaker = nullptr;
  // The synthesis parameter callbacks (game object, user pointer, record to fill, association); no
  // public call registers them, so they stay null unless set here.
  void (*m_pfnSynthImpact)(void*, void*, SND_tdstSynthImpactParam&, void*) = nullptr;
  void (*m_pfnSynthRolling)(void*, void*, SND_tdstSynthRollingParam&, void*) = nullptr;
  void (*m_pfnSynthScraping)(void*, void*, SND_tdstSynthScrapingParam&, void*) = nullptr;
  ObjectVolume* m_pFirst = nullptr;
  ObjectVolume* m_pLast = nullptr;
  uint32_t m_ulCount = 0;
  FadingVolume m_volume;
};

// Deletes the record when no association is left on it and it is back at 0 dB or given up.
void DeleteVolumeStructure(ObjectVolume& record);
void GarbageCollectVolumeChangedObject();
void UdpateObjectAndTypeVolumes();

// The type-information list, in insertion order. Null for a type without a record.
CTypeObjectInfos* FindTypeObjectInfos(void* type);
// The effect chain of a type; null for a type without a record.
RULOFXCHAININFO* GetRuloFXChainInfo(void* type);
uint32_t GetTypeObjectInfosCount();
CTypeObjectInfos* GetTypeObjectInfosAt(uint32_t index);

// The defaults that stand for the null entries of a game's object-type callbacks, and the default object
// type's table made of them.
void RetObjectSoundSndVectorFloatDefault(void*, void*, SND_tdstVectorFloat& out);
void RetObjectSoundExtraCoefDefault(void*, void*, uint32_t eventId, float& pitch, float& pan, float& volume);
int32_t RetObjectSoundSwitchDefault(void*, void*, uint32_t switchId);
float RetObjectSoundMultiLayerParameterDefault(void*, void*, uint32_t parameterId);
int32_t RetObjectSoundMultiLayerActivationFlagDefault(void*, void*, uint32_t id);
int32_t RetObjectSoundOccObstDefault(void*, void*, SND_tdstOccObstParam& out);
int32_t RetSoundMultitrack3DOccObstDefault(void*, void*, void* param);
int32_t RetObjectSoundMicroLinkDefault(void*, void*, void* listener);
extern const SND_tdstAllRetSoundObject g_astTypeObjectSoundInfosDefault;

// The Doppler switch of the associations' sound parameters: 1 at load, and nothing changes it.
extern int32_t g_bDopplerActive;

void InitObjectType();
void DesInitSoundObjectTypes();
void DesInitVolumeLines();
bool ValidateObjectType(void* type);
void* SND_fn_hAddSoundObjectTypeImpl(void* type, const SND_tdstAllRetSoundObject* callbacks, void* volumeLine);
// Copies the eleven words and puts the engine's defaults in place of null ones (not words 7 and 9).
SND_tdstAllRetSoundObject* UpdateTypeObjectSoundInfos(SND_tdstAllRetSoundObject* out,
                                                      const SND_tdstAllRetSoundObject* in);
void GetSoundEngineVersionFromString(int32_t* major, int32_t* minor, int32_t* patch, const char* text);

// ---- Listener ------------------------------------------------------------------------------------

// The listener's default callbacks: position and speed (0, 0, 0), normal (0, 0, 1), tangent (1, 0, 0).
void RetMicroSoundSndVectorFloatDefault(void*, void*, SND_tdstVectorFloat& out);
void RetMicroSoundNormalDefault(void*, void*, SND_tdstVectorFloat& out);
void RetMicroSoundTangeantDefault(void*, void*, SND_tdstVectorFloat& out);

struct MICRO_DESCRIPTION_ {
  int32_t handle = -2;
  MICRO_DESCRIPTION_* next = nullptr;
  MICRO_DESCRIPTION_* prev = nullptr;
};

void SetRetSoundMicros(const SND_tdstAllRetSoundMicro* callbacks);
void InitMicro();
void DesInitMicro();
void GetMicroParam(MICRO_DESCRIPTION_* listener, _MicroParam* out);
void UpdateSoundMicrosInfo();
MICRO_DESCRIPTION_* FirstMicro();
uint32_t GetNbActiveMicros();
void InitEngineSettings();

// ---- Associations --------------------------------------------------------------------------------

class Asso;

// A list of associations: the global one, or a multi-event's children.
struct AssoList {
  Asso* first = nullptr;
  Asso* last = nullptr;
  uint32_t count = 0;
};

class Asso {
 public:
  static constexpr uint32_t kMaxAssociations = 256;
  // Sound-parameter flags.
  static constexpr uint32_t kNotPositioned = 1u << 0;
  static constexpr uint32_t kNoDoppler = 1u << 1;
  static constexpr uint32_t kDynamic = 1u << 3;

  Asso(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead, const _SoundParam* soundParam,
       const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted, uint32_t requestFlags);
  virtual ~Asso();
  Asso(const Asso&) = delete;
  Asso& operator=(const Asso&) = delete;

  // Whether this association lends its channel to a new sound of the object; n tracks the highest.
  virtual bool GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) = 0;
  // Swaps the callback objects between shared (dynamic) and frozen private copies.
  virtual void SetDynamic(int32_t dynamic);
  virtual void UpdateSoundRequestRepository();
  virtual void StopWithFade(float duration, _SND_tdeFadeType type) = 0;
  float GetPlaybackPosition();
  virtual float ComputePlaybackPosition() = 0;
  virtual float GetLength() const { return -1.0f; }
  // Starts the kind; 0 when it could not start.
  virtual int32_t Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                             int32_t startPosition) = 0;
  // The per-frame step; 0 once the association has ended.
  virtual int32_t SetParamAsso(const _SoundParam& param) = 0;
  virtual int32_t IsDynamic() const { return m_bDynamic; }
  virtual void GetEventParam(int32_t full) = 0;
  virtual void PauseAsso() = 0;
  virtual void ResumeAsso() = 0;
  virtual bool IsAtomicObjectReferenced(uint32_t id, uint32_t type) const;
  // Stops the event among the children; true when no child is left.
  virtual bool PropagateStopSoundEventWithFade(uint32_t, float, _SND_tdeFadeType) { return false; }

  void GetObjectParam(int32_t full);
  void PauseWithFade(float duration, _SND_tdeFadeType type);
  void ResumeWithFade(float duration, _SND_tdeFadeType type);
  void ChangeVolumeWithFade(int32_t volume, float duration, _SND_tdeFadeType type);
  int32_t GetVolume(_SND_tdeVolumeValueType which);
  void UpdateVolFadeOutForPause();
  void UpdateVolFadeInForResume();
  bool IsAssoToStop(const int32_t* spared, uint32_t count) const;
  // Lists it in the global list, after the associations of the same object.
  void AddAsso();
  void LinkAtEnd(AssoList& list);
  void Unlink();

  static void InitAsso();
  static int32_t CreateAsso(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                            const _SoundParam* soundParam, const SND_tdstBlockEvent* event, float fadeDuration,
                            _SND_tdeFadeType fadeType, uint32_t startPart, int32_t startPosition, int32_t requestId,
                            int32_t counted, uint32_t requestFlags, Asso*& out,
                            _SND_tdeSynthExcitationType excitation = SND_eSynthNone);
  static void KillAndDestroyAsso(Asso*& asso);
  static void SynchroAsso();
  static Asso* GetAssoFromSoundRequest(int32_t requestId);
  static void StopObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                     uint32_t count);
  static void StopAllSoundWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type,
                                   const int32_t* spared, uint32_t count);
  static void StopSoundEventWithFade(void* gameObject, void* objectType, uint32_t eventId, float duration,
                                     _SND_tdeFadeType type);
  // Stops the event in the association or among its children; true when the association was destroyed.
  static bool StopSoundEventWithFadeRecursive(Asso*& slot, uint32_t eventId, float duration, _SND_tdeFadeType type);
  static void PauseSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type);
  static void ResumeSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type);
  static void PauseSoundObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type);
  static void ResumeSoundObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type);
  static int32_t GetNbAssoObjectType(void* gameObject, void* objectType);
  // Destroys every listed association that uses the object; true when one was destroyed.
  static bool StopOnAtomicUnload(uint32_t id, uint32_t type);
  static int32_t GetCanalVoice(void* gameObject, void* objectType, const SND_tdstBlockEvent* event);
  static uint32_t GetCount() { return s_list.count; }
  static Asso* GetFirst() { return s_list.first; }

  const SND_tdstBlockEvent* m_pEvent;
  void* m_pGameObject;
  void* m_pObjectType;
  void* m_pUserPointer;
  int32_t m_lRequestId;
  int32_t m_lPauseCount = 0;
  int32_t m_lKind = 0;
  FadeRecord m_stPauseFade;
  _SoundParam m_stSoundParam{};
  int32_t m_lVolume = 0;
  int32_t m_lRequestedVolume = 0;
  FadeRecord m_stVolumeFade;
  int32_t m_bResumePending = 0;
  int32_t m_bNotifyDead;
  int32_t m_bDynamic;
  int32_t m_bCounted;
  int32_t m_bLengthReported = 0;
  CTypeObjectInfos* m_pTypeInfos;
  uint32_t m_ulRequestFlags;
  float m_fPlaybackPosition = 0.0f;
  int32_t m_bPositionStale = 1;
  Asso* m_pNext = nullptr;
  Asso* m_pPrev = nullptr;
  AssoList* m_pOwner = nullptr;
  // Destroyed in reverse: listener link first, position and speed last.
  SingleCallbackClient<CPosSpeedCallbackObject> m_stPosSpeed;
  SingleCallbackClient<PitchPanVolCallbackObject> m_stPitchPanVol;
  SingleCallbackClient<RolloffCallbackObject> m_stRolloff;
  SingleCallbackClient<OccObstCallbackObject> m_stOccObst;
  SingleCallbackClient<MicroLinkCallbackObject> m_stMicroLink;
  // Negative when a callback object the association needs could not be made.
  int32_t m_lStatus = 0;
  int32_t m_bCallbacksCreated = 0;

 protected:
  // Makes the callback objects once; 0x80004005 when one could not be made.
  int32_t InitCallbackObjects();
  // The common step of a parent before its children: pause fades into its own parameters.
  void AddFloored(int32_t value);

 private:
  static inline AssoList s_list;
};

// Plays one resource with the event's pitch, fade-in and the type's volumes.
class AssoPlay : public Asso {
 public:
  AssoPlay(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead, const _SoundParam* soundParam,
           const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted, uint32_t requestFlags);
  ~AssoPlay() override;
  bool GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) override;
  void StopWithFade(float duration, _SND_tdeFadeType type) override;
  float ComputePlaybackPosition() override;
  float GetLength() const override;
  int32_t Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                     int32_t startPosition) override;
  int32_t SetParamAsso(const _SoundParam& param) override;
  void GetEventParam(int32_t full) override;
  void PauseAsso() override;
  void ResumeAsso() override;
  bool IsAtomicObjectReferenced(uint32_t id, uint32_t type) const override;
  // The rolloff curve of this frame: the event's, or the one the game's rolloff callback gives.
  void UpdateObjectRolloffInSoundParam();

  int32_t m_hVoice = -1;
  int32_t m_lDetune = 0x10000;
  uint32_t m_ulResource;
  FadeRecord m_stFadeIn;
  FadeRecord m_stStopFade;
  int32_t m_lCanalVoice = -1;
  int32_t m_bFadeInStarted = 0;
};

// Drives the synthesis manager instead of the play layer: starts the impact, rolling or scraping the
// excitation names with the records the type's synthesis callbacks give, updates it every frame, or
// stops the object's running rolling or scraping. Excitations of one game object, type and resource
// share a synthesis channel. Its voice belongs to the synthesis manager, never to the play layer.
class AssoPlaySynth : public AssoPlay {
 public:
  AssoPlaySynth(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted,
                uint32_t requestFlags, _SND_tdeSynthExcitationType excitation);
  ~AssoPlaySynth() override;
  void StopWithFade(float duration, _SND_tdeFadeType type) override;
  float ComputePlaybackPosition() override;
  int32_t Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                     int32_t startPosition) override;
  int32_t SetParamAsso(const _SoundParam& param) override;
  void PauseAsso() override;
  void ResumeAsso() override;
  bool IsAtomicObjectReferenced(uint32_t id, uint32_t type) const override { return Asso::IsAtomicObjectReferenced(id, type); }

  // A stop request, destroyed as soon as it has acted.
  bool IsStopRequest() const {
    return m_eExcitation == SND_eSynthStopRolling || m_eExcitation == SND_eSynthStopScraping;
  }
  // The new voice (a synthesis manager handle), 0 for a stop that has acted, or -1.
  intptr_t PlayAssoSynth(int32_t startPosition, const RULOFXCHAININFO& chain);
  int32_t SetParamAssoSynth();
  static AssoPlaySynth* FindAssoSynth(void* gameObject, void* type, _SND_tdeSynthExcitationType excitation);
  bool GetSynthImpactParam(SND_tdstSynthImpactParam& params);
  bool GetSynthRollingParam(SND_tdstSynthRollingParam& params);
  bool GetSynthScrapingParam(SND_tdstSynthScrapingParam& params);
  int32_t GetSynthChannelId() const;

  static inline int32_t m_lNewSynthChannelId = 0;
  int32_t m_lSynthChannelId = -1;
  _SND_tdeSynthExcitationType m_eExcitation = SND_eSynthNone;
  intptr_t m_pSynthVoice = -1;
};

// Plays the event the game's switch value selects, and replaces it when the value changes.
class AssoSwitch : public Asso {
 public:
  AssoSwitch(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead, const _SoundParam* soundParam,
             const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted, uint32_t requestFlags);
  ~AssoSwitch() override;
  bool GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) override;
  void SetDynamic(int32_t dynamic) override;
  void UpdateSoundRequestRepository() override;
  void StopWithFade(float duration, _SND_tdeFadeType type) override;
  float ComputePlaybackPosition() override;
  int32_t Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                     int32_t startPosition) override;
  int32_t SetParamAsso(const _SoundParam& param) override;
  int32_t IsDynamic() const override;
  void GetEventParam(int32_t full) override;
  void PauseAsso() override;
  void ResumeAsso() override;
  bool IsAtomicObjectReferenced(uint32_t id, uint32_t type) const override;
  bool PropagateStopSoundEventWithFade(uint32_t eventId, float duration, _SND_tdeFadeType type) override;

  // The event of the value: the first entry with that value, else the default event; null when not loaded.
  const SND_tdstBlockEvent* GetSwitchEventElement(uint32_t value) const;
  uint32_t ReadSwitchValue() const;

  uint32_t m_ulValue = 0xFFFFFFFFu;
  Asso* m_pChild = nullptr;
  SingleCallbackClient<SwitchCallbackObject> m_stSwitch;
};

// Stops some sounds of its object, waits for them to end, then plays another event.
class AssoStopNGo : public Asso {
 public:
  AssoStopNGo(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead, const _SoundParam* soundParam,
              const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted, uint32_t requestFlags);
  ~AssoStopNGo() override;
  bool GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) override;
  void SetDynamic(int32_t dynamic) override;
  void UpdateSoundRequestRepository() override;
  void StopWithFade(float duration, _SND_tdeFadeType type) override;
  float ComputePlaybackPosition() override;
  int32_t Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                     int32_t startPosition) override;
  int32_t SetParamAsso(const _SoundParam& param) override;
  int32_t IsDynamic() const override;
  void GetEventParam(int32_t full) override;
  void PauseAsso() override;
  void ResumeAsso() override;
  bool IsAtomicObjectReferenced(uint32_t id, uint32_t type) const override;
  bool PropagateStopSoundEventWithFade(uint32_t eventId, float duration, _SND_tdeFadeType type) override;

  bool GetStopAssoForStopNGo();
  void ProcessStopOfStopNGo(float duration, _SND_tdeFadeType type);
  void FreeWaiting();

  Asso* m_pFollowUp = nullptr;
  int32_t* m_plWaiting = nullptr;  // request ids of the sounds waited for
  uint32_t m_ulWaitingCount = 0;
};

// Plays several events at once; ends with its last child.
class AssoMultiEvent : public Asso {
 public:
  AssoMultiEvent(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                 const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted,
                 uint32_t requestFlags);
  ~AssoMultiEvent() override;
  bool GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) override;
  void SetDynamic(int32_t dynamic) override;
  void UpdateSoundRequestRepository() override;
  void StopWithFade(float duration, _SND_tdeFadeType type) override;
  float ComputePlaybackPosition() override { return -1.0f; }
  int32_t Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                     int32_t startPosition) override;
  int32_t SetParamAsso(const _SoundParam& param) override;
  int32_t IsDynamic() const override;
  void GetEventParam(int32_t full) override;
  void PauseAsso() override;
  void ResumeAsso() override;
  bool IsAtomicObjectReferenced(uint32_t id, uint32_t type) const override;
  bool PropagateStopSoundEventWithFade(uint32_t eventId, float duration, _SND_tdeFadeType type) override;

  AssoList m_stChildren;
};

// ---- Notifications -------------------------------------------------------------------------------

// The queue of one kind: a subject per object type with the game's function and the records queued
// since its last delivery. Producers on any thread and the per-frame delivery share one lock.
template <typename T>
class NotificationQueue {
 public:
  using Function = void (*)(uint32_t count, const T* records);
  static NotificationQueue& Instance();

  // Replaces the type's subject (dropping its pending records); a null function leaves none.
  void Register(void* type, Function function);
  // Appends a copy of the record when the type has a subject, else drops it.
  void Queue(void* type, const T& record);
  // Takes every subject's records first, then calls the functions in ascending type order.
  void Deliver();
  void Destroy();
  uint32_t GetPendingCount(void* type);

 private:
  struct Subject {
    void* type;
    Function function;
    T* records;
    uint32_t count;
    uint32_t capacity;
    uint32_t generation;  // a new one at each registration
  };
  int32_t FindLocked(void* type) const;
  static void FreeRecords(T* records, uint32_t count);

  SndQuor::BlockingLock m_lock;
  Subject* m_pSubjects = nullptr;  // sorted by type
  uint32_t m_ulCount = 0;
  uint32_t m_ulCapacity = 0;
  uint32_t m_ulGeneration = 0;
};

// A wave-marker record owning a copy of the name (from the memory service; none when that fails).
SND_tdstWaveMarkerOccurence MakeWaveMarker(const char* name, void* gameObject, void* userPointer, float position,
                                           float elapsed, float toNext, uint32_t index);
void SND_fn_vRegisterWaveMarkerCallbackImpl(void* type, SND_tdfnWaveMarkerCallback callback);
void SND_fn_vRegisterDeadSoundRequestCallbackImpl(
    void* type, void (*callback)(uint32_t, const SND_tdstDeadSoundRequestInfoOccurence*));
void SND_fn_vRegisterResourcePlayCallbackImpl(void* type,
                                              void (*callback)(uint32_t, const SND_tdstResourcePlayInfoOccurence*));
void DestroyNotificationSubjects();
// Gives the play layer the resource-play queue (the parts themes play).
void InstallPlayNotifyHooks();

// ---- Private functions of the commands ------------------------------------------------------------

RuloRepository* Repository();
int32_t SendSoundRequest(void* gameObject, void* objectType, void* userPointer, const SNDObjectHandle& event,
                         int32_t startPosition, float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                         uint32_t flags);
// Gives back the four counts of a request: pending word, type, pair and the request's entry.
void GiveBackRequestBookkeeping(void* objectType, void* gameObject, int32_t requestId);
void SND_fn_vPauseSoundRequestImpl(int32_t id, float duration, _SND_tdeFadeType type);
void SND_fn_vResumeSoundRequestImpl(int32_t id, float duration, _SND_tdeFadeType type);
void SND_fn_vStopSoundRequestWithFadeImpl(int32_t id, float duration, _SND_tdeFadeType type);
float SND_fn_fGetPosSoundRequestImpl(int32_t id);
int32_t SND_fn_bIsSoundRequestPlayingImpl(int32_t id);
void SetSoundEffect(uint32_t effectId);
void KillSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type,
                             const int32_t* spared, uint32_t count);
void KillAllSoundObjectsWithFade(void* objectType, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                 uint32_t count);
void KillAllSoundObjectTypesWithFade(float duration, _SND_tdeFadeType type, const int32_t* spared,
                                     uint32_t count);
void KillSoundObjectOnAllTypesWithFade(void* gameObject, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                       uint32_t count);
// The pause, resume and volume services of objects and types (volumes in dB).
void PauseAllSoundObjectTypesWithFade(float duration, _SND_tdeFadeType type);
void ResumeAllSoundObjectTypesWithFade(float duration, _SND_tdeFadeType type);
void PauseAllSoundObjectTypesButOneWithFade(void* objectType, float duration, _SND_tdeFadeType type);
void ResumeAllSoundObjectTypesButOneWithFade(void* objectType, float duration, _SND_tdeFadeType type);
void SND_fn_vChangeVolumeSoundObjectWithFadeImpl(void* objectType, void* gameObject, float volume, float duration,
                                                 _SND_tdeFadeType type);
void SND_fn_vChangeVolumeSoundObjectTypeWithFadeImpl(void* objectType, float volume, float duration,
                                                     _SND_tdeFadeType type);
void SND_fn_vChangeVolumeAllSoundObjectsWithFadeImpl(void* objectType, float volume, float duration,
                                                     _SND_tdeFadeType type);
void SND_fn_vChangeVolumeAllSoundObjectsButOneWithFadeImpl(void* gameObject, void* objectType, float volume,
                                                           float duration, _SND_tdeFadeType type);
void SND_fn_vChangeVolumeAllSoundObjectTypesWithFadeImpl(float volume, float duration, _SND_tdeFadeType type);
void SND_fn_vChangeVolumeAllSoundObjectTypesButOneWithFadeImpl(void* objectType, float volume, float duration,
                                                               _SND_tdeFadeType type);
void SetRetRollOffSoundObjectType(void* objectType, RolloffFunction function);
void SND_fn_vSynchroSoundImpl();

// The execution mode the engine started in (2 before start-up).
int32_t ExecutionMode();

}  // namespace Private
}  // namespace Rulo

// Associations: the live state of one sound request, their list and the walks over it, and the kinds
// (play, switch, stop-and-go, multi-event). Parents hold their children outside the list and pass them
// their own sound parameters, pauses, resumes and stops.
#include <new>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/api/sound3dimpl.h"

namespace Rulo {
namespace Private {

namespace {

// The enumerators from SND_eEventPlayGamePitch to SND_eEventPlayGamePan are tested as one range,
// so they must stay contiguous. CreateAsso builds a playing association for exactly the kinds
// accepted here.
bool IsPlayKind(uint32_t kind) {
  return kind == SND_eEventPlay || (kind >= SND_eEventPlayGamePitch && kind <= SND_eEventPlayGamePan) ||
         kind == SND_eEventPlayGameControls;
}

// Takes a 64-bit sum so that adding several 32-bit volumes cannot wrap before the clamp. The
// result lies between kSilence and 0x7FFFFFFF.
int32_t Floored(int64_t sum) {
  if (sum < kSilence) return kSilence;
  return sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(sum);
}

// Reads the word as signed 16.16 fixed point: 0x00018000 is 98304 / 65536 = 1.5 seconds, and
// 0xFFFF0000 is -1.0.
float Seconds(uint32_t word) { return static_cast<float>(static_cast<int32_t>(word) / 65536.0); }

// The fade word of a kind (play: fade-in; stop-and-go: fade-out) and the curve after it.
uint32_t FadeWordIndex(uint32_t kind) {
  // The exact kinds come first because IsPlayKind also accepts SND_eEventPlay, whose fade sits at
  // its own index. The final 8 means that the kind has no fade word; callers test for an index
  // under 8 before they touch the words.
  if (kind == SND_eEventPlay) return SND_ePlayWord_FadeIn;
  if (kind == SND_eEventStopAndGo) return SND_eStopAndGoWord_FadeOut;
  if (IsPlayKind(kind)) return SND_eCoefWord_FadeIn;
  return 8;
}
// Gives 0.0 both for a kind without a fade word and for a fade word of 0; callers take either as
// no fade.
float GetFadeDuration(const SND_tdstBlockEvent& event) {
  const uint32_t i = FadeWordIndex(event.kind);
  return i < 8 ? Seconds(event.words[i]) : 0.0f;
}
_SND_tdeFadeType GetTypeOfFade(const SND_tdstBlockEvent& event) {
  const uint32_t i = FadeWordIndex(event.kind);
  // The curve is the word right after the duration. It is read only when the duration is not 0, so
  // an event without a fade reports a linear one whatever that next word holds.
  return i < 8 && event.words[i] != 0 ? static_cast<_SND_tdeFadeType>(event.words[i + 1]) : SND_eFadeLinear;
}

// Returns a pitch factor in 16.16 around 0x10000 (1.0). With a range of 0x1000 and a draw of 0x800
// the result is 0x800 - 0x1000 + 0x10000 = 0xF800, about 0.97. Kinds outside the two tests keep a
// range of 0 and play at 1.0.
int32_t GetDeTune(const SND_tdstBlockEvent& event) {
  int32_t range = 0;
  if (event.kind == SND_eEventPlay) {
    range = static_cast<int32_t>(event.words[SND_ePlayWord_DetuneRange]);
  } else if (event.kind >= SND_eEventPlayGamePitch && event.kind <= SND_eEventPlayGamePan) {
    range = static_cast<int32_t>(event.words[SND_eCoefWord_DetuneRange]);
  }
  // Only a range of exactly 0 plays the pitch as it is; a negative range draws as widely as its opposite.
  if (range == 0) return 0x10000;
  return SND_fn_rGetRandomSnd(2 * range) - range + 0x10000;
}

// Compares in fixed point rather than with 0.0f: 0.000001 seconds is about 0.07 of a unit, so it
// counts as no time although it is not zero.
bool Immediate(float seconds) { return ToFixed(seconds) <= 0; }

}  // namespace

// ---- Asso ------------------------------------------------------------------------------------------

Asso::Asso(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead, const _SoundParam* soundParam,
           const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted, uint32_t requestFlags)
    : m_pEvent(event),
      m_pGameObject(gameObject),
      m_pObjectType(objectType),
      m_pUserPointer(userPointer),
      m_lRequestId(requestId),
      m_bNotifyDead(notifyDead),
      m_bDynamic(static_cast<int32_t>(event->dynamic)),
      m_bCounted(counted),
      m_pTypeInfos(FindTypeObjectInfos(objectType)),
      m_ulRequestFlags(requestFlags),
      m_stPosSpeed(objectType),
      m_stPitchPanVol(objectType),
      m_stRolloff(objectType),
      m_stOccObst(objectType),
      m_stMicroLink(objectType) {
  // Only a counted association touches the object's volume container. Children are created with
  // counted 0, so a request with several children still holds one reference, through its top
  // association.
  if (m_bCounted != 0 && m_pTypeInfos != nullptr) {
    // A new sound on a given-up object starts from 0 dB.
    m_pTypeInfos->DeleteObjectVolumeContainer(gameObject);
    // Paired with the decrement in the destructor, which tests the same two members; neither may
    // change during the association's life.
    m_pTypeInfos->IncrementObjectVolumeContainerAssoRef(gameObject);
  }
  // Must come before GetObjectParam, which reads the micro link and position objects created here.
  // On failure the sound parameters stay unfilled, and CreateAsso sees the negative status and
  // destroys the association without calling Initialize.
  m_lStatus = InitCallbackObjects();
  if (m_lStatus < 0) return;
  if (soundParam != nullptr) {
    // A child starts from its parent's parameters, with whatever volume the parent has gathered so
    // far; a request without parameters builds its own from the game object.
    m_stSoundParam = *soundParam;
  } else {
    m_stSoundParam = _SoundParam{};
    m_stSoundParam.ulNbMicros = GetNbActiveMicros();
    GetObjectParam(1);
  }
  // The play layer keys voices, markers and notifications by the request's own identity.
  m_stSoundParam.pvGameObject = gameObject;
  m_stSoundParam.pvObjectType = objectType;
  m_stSoundParam.pvUserData = userPointer;
  m_stSoundParam.lSoundRequestId = requestId;
  // The pointer-sized field carries the event's id, not the address of the event, so it must not
  // be dereferenced.
  m_stSoundParam.pvEvent = reinterpret_cast<void*>(static_cast<uintptr_t>(event->id));
}

// Runs after the derived destructor, which has already stopped the voice or destroyed the
// children. The event is still read here for its id, so the event data must outlive the
// association.
Asso::~Asso() {
  // Children are created with notifyDead 0, so a request made of several associations reports its
  // death once, from the top one.
  if (m_bNotifyDead != 0) {
    const SND_tdstDeadSoundRequestInfoOccurence record = {m_pGameObject, m_pUserPointer, m_pEvent->id, m_lRequestId};
    NotificationQueue<SND_tdstDeadSoundRequestInfoOccurence>::Instance().Queue(m_pObjectType, record);
  }
  // Returns what the request was counted for. CreateAsso does the same itself when no association
  // was built, so each count is given back once on either path.
  if (m_bCounted != 0) {
    if (m_pTypeInfos != nullptr) m_pTypeInfos->DecrementObjectVolumeContainerAssoRef(m_pGameObject);
    GiveBackRequestBookkeeping(m_pObjectType, m_pGameObject, m_lRequestId);
  }
  // Does nothing for an association that is on no list, such as a single child or one whose
  // Initialize failed.
  Unlink();
  m_stVolumeFade.End();
  m_stPauseFade.End();
}

namespace {
// The rolloff curve an event names (kind 1 word 28, the other play kinds word 24); none for the rest.
uint32_t EventRolloffId(const SND_tdstBlockEvent& event) {
  if (event.kind == SND_eEventPlay) return event.words[SND_ePlayWord_Rolloff];
  if (IsPlayKind(event.kind)) return event.words[SND_eCoefWord_Rolloff];
  // This value means no curve, so code comparing ids has to exclude it first.
  return 0xFFFFFFFFu;
}
}  // namespace

// The association's own event, or the rolloff curve its event uses.
bool Asso::IsAtomicObjectReferenced(uint32_t id, uint32_t type) const {
  if (type == SND_AtomicType_Event) return m_pEvent->id == id;
  // The test against 0xFFFFFFFF is needed because EventRolloffId returns that value for kinds
  // without a curve; without it, a query for that id would match all of them.
  return type == SND_AtomicType_Rolloff && id != 0xFFFFFFFFu && EventRolloffId(*m_pEvent) == id;
}

namespace {
// Kind 9 reads the game's coefficients only through its pairs that are set.
bool HasGameCoefficients(const SND_tdstBlockEvent& event) {
  // Decides whether InitCallbackObjects creates a pitch, pan and volume object at all. The three
  // single-purpose kinds need it in every case, while the combined kind needs it when at least one
  // of its three words is set.
  if (event.kind >= SND_eEventPlayGamePitch && event.kind <= SND_eEventPlayGamePan) return true;
  return event.kind == SND_eEventPlayGameControls &&
         (event.words[SND_eControlsWord_Pitch] != 0 || event.words[SND_eControlsWord_Volume] != 0 ||
          event.words[SND_eControlsWord_Pan] != 0);
}

// The callback server's lock is held over both the manager look-up and the read of its shared
// data. No server, no manager for this object type and no function set all give false, and the
// association then uses its event's own curve.
bool HasRolloffFunction(void* objectType) {
  CallbackServer* server = CDynamicSingleton<CallbackServer>::Instance();
  if (server == nullptr) return false;
  SndQuor::AutoLock<SndQuor::BlockingLock> guard(server->GetLock());
  const FlyweightManager<RolloffCallbackObject>* manager =
      server->GetFlyweightManager<RolloffCallbackObject>(objectType);
  return manager != nullptr && manager->GetSharedData()->rolloff != nullptr;
}
}  // namespace

// Creates the objects through which the game is asked for position, micro link, coefficients,
// rolloff and occlusion. It does its work once; a repeated call returns 0 without creating
// anything. The first failure returns at once and leaves the objects already created to the
// members that hold them.
int32_t Asso::InitCallbackObjects() {
  // As a signed 32-bit value this is negative, which the tests for m_lStatus < 0 rely on.
  constexpr int32_t kFailed = static_cast<int32_t>(0x80004005u);
  if (m_bCallbacksCreated != 0) return 0;
  m_bCallbacksCreated = 1;
  const int32_t dynamic = IsDynamic();
  const bool localised = m_pGameObject != SND_C_UNLOCALISED_OBJECT;
  // An unlocalised sound has no place in the world, so it gets no position, micro link or rolloff
  // object. The occlusion object further down is created for it all the same.
  if (localised) {
    if (m_stPosSpeed.InitCallbackObject(MakeTuple(m_pGameObject, m_pUserPointer), dynamic) == nullptr)
      return kFailed;
    MICRO_DESCRIPTION_* micro = FirstMicro();
    if (m_stMicroLink.InitCallbackObject(MakeTuple(m_pGameObject, m_pUserPointer, static_cast<void*>(micro)),
                                         dynamic) == nullptr)
      return kFailed;
  }
  if (HasGameCoefficients(*m_pEvent)) {
    const PPVEventCoefficients coefficients = {
        m_pEvent->kind,
        {static_cast<int32_t>(m_pEvent->words[SND_eCoefWord_First]),
         static_cast<int32_t>(m_pEvent->words[SND_eCoefWord_First + 1]),
         static_cast<int32_t>(m_pEvent->words[SND_eCoefWord_First + 2])}};
    // The event id is part of the key because the coefficients handed to the object belong to this
    // event: two events on the same game object must not share one.
    if (m_stPitchPanVol.InitCallbackObject(
            MakeTuple(m_pGameObject, m_pUserPointer, m_pEvent->id), dynamic,
            [&](PitchPanVolCallbackObject& object) { object.SetEventCoefficients(coefficients); }) == nullptr)
      return kFailed;
  }
  if (localised && HasRolloffFunction(m_pObjectType) &&
      m_stRolloff.InitCallbackObject(MakeTuple(m_pGameObject, m_pUserPointer), dynamic) == nullptr)
    return kFailed;
  if (m_stOccObst.InitCallbackObject(MakeTuple(m_pGameObject, m_pUserPointer), dynamic) == nullptr) return kFailed;
  return 0;
}

// Floors after every addition, so the order of additions matters: once the sum has been cut to
// kSilence, a later gain counts up from kSilence and not from the lower true sum.
void Asso::AddFloored(int32_t value) {
  m_stSoundParam.rVol = Floored(static_cast<int64_t>(m_stSoundParam.rVol) + value);
}

// Starts the parameters afresh from the game object. SynchroAsso calls it before SetParamAsso in
// each step; because the volume restarts at 0 here, the volumes and fades added afterwards do not
// pile up from one step to the next.
void Asso::GetObjectParam(int32_t full) {
  m_stSoundParam.rVol = 0;
  m_stSoundParam.bLinkedToMicro = 1;
  if (MicroLinkCallbackObject* object = m_stMicroLink.Get()) {
    // Holds a reference for the length of the block, so the object stays alive while it is being
    // asked.
    SndQuor::RefCountedPtr<MicroLinkCallbackObject> held(object);
    m_stSoundParam.bLinkedToMicro = static_cast<uint32_t>(object->GetIsLinked());
  }
  MICRO_DESCRIPTION_* micro = FirstMicro();
  // The field carries the micro's handle widened to a pointer, or null when there is no micro.
  m_stSoundParam.pvMicro = micro != nullptr ? reinterpret_cast<void*>(static_cast<intptr_t>(micro->handle)) : nullptr;
  if (IsDynamic() != 0) {
    m_stSoundParam.ulFlags |= kDynamic;
  } else {
    m_stSoundParam.ulFlags &= ~kDynamic;
  }
  // A partial update stops here and keeps the pan, position and speed of the last full one.
  // SynchroAsso asks for a full update only for dynamic associations, so a static sound stays
  // where it was when it was created.
  if (full == 0) return;
  m_stSoundParam.ucPan = 64;
  if (m_pGameObject == SND_C_UNLOCALISED_OBJECT) {
    m_stSoundParam.ulFlags |= kNotPositioned | kNoDoppler;
    m_stSoundParam.stPos = {0.0f, 0.0f, 0.0f};
    m_stSoundParam.stSpeed = {0.0f, 0.0f, 0.0f};
    return;
  }
  if (CPosSpeedCallbackObject* object = m_stPosSpeed.Get()) {
    SndQuor::RefCountedPtr<CPosSpeedCallbackObject> held(object);
    m_stSoundParam.stPos = object->GetPosition();
    m_stSoundParam.stSpeed = object->GetSpeed();
  }
  if (g_bDopplerActive == 0) m_stSoundParam.ulFlags |= kNoDoppler;
}

// Switches every callback holder to the new mode. The parent kinds override this to return early
// when the mode is unchanged and to pass the change on to their children.
void Asso::SetDynamic(int32_t dynamic) {
  m_stPosSpeed.ChangeMode(dynamic);
  m_stPitchPanVol.ChangeMode(dynamic);
  m_stRolloff.ChangeMode(dynamic);
  m_stOccObst.ChangeMode(dynamic);
  m_stMicroLink.ChangeMode(dynamic);
  m_bDynamic = dynamic;
}

void Asso::UpdateSoundRequestRepository() {
  // Forces the next GetPlaybackPosition to compute again, and does so even without a repository,
  // because SetParamAsso needs a fresh position later in the same step.
  m_bPositionStale = 1;
  RuloRepository* repository = Repository();
  if (repository == nullptr) return;
  // Bit 0 of the request flags asks for the position to be published. The length below is
  // published whatever the flags are.
  if ((m_ulRequestFlags & 1u) != 0) {
    float position = GetPlaybackPosition();
    // The value -5.0 stays internal: AssoPlay::SetParamAsso accepts it as the sign to start the
    // fade-in clock, and readers of the repository get -1.0 instead.
    if (position == -5.0f) position = -1.0f;
    repository->m_SoundRequests.SetPos(m_lRequestId, position);
  }
  // Published once, on the first update, as it stands at that moment.
  if (m_bLengthReported == 0) {
    repository->m_SoundRequests.SetLength(m_lRequestId, GetLength());
    m_bLengthReported = 1;
  }
}

// Computes at most once between two calls of UpdateSoundRequestRepository, so publishing and the
// fade-in test share one result.
float Asso::GetPlaybackPosition() {
  if (m_bPositionStale != 0) {
    m_fPlaybackPosition = ComputePlaybackPosition();
    m_bPositionStale = 0;
  }
  return m_fPlaybackPosition;
}

// Pauses nest: each call needs its own resume. The voice keeps sounding while the fade runs, and
// UpdateVolFadeOutForPause pauses it at the end.
void Asso::PauseWithFade(float duration, _SND_tdeFadeType type) {
  ++m_lPauseCount;
  // Already paused with the fade over, so another pause adds to the count and nothing else. While
  // the fade still runs, a further pause restarts it with the new duration and curve.
  if (m_lPauseCount > 1 && !m_stPauseFade.IsRunning()) return;
  m_stPauseFade.StartTo(kSilence, duration, type, true);
  // Cancels a resume that no SetParamAsso has carried out yet; otherwise the next step would wake
  // the voice that is being paused.
  m_bResumePending = 0;
  // Mended: a duration that truncates to no time (not only 0.0) pauses at once; its fade has no timer and
  // would never reach the step that pauses the voice.
  if (Immediate(duration)) PauseAsso();
}

void Asso::ResumeWithFade(float duration, _SND_tdeFadeType type) {
  // No pause is outstanding. A fade that is still running here is the rise of an earlier resume,
  // which takes the new duration; the count stays at 0 and cannot go negative.
  if (m_lPauseCount <= 0) {
    if (m_stPauseFade.IsRunning()) m_stPauseFade.StartTo(0, duration, type, true);
    return;
  }
  // After two pauses the count is 2: the first resume brings it to 1 and returns here, and the
  // second brings it to 0 and starts the fade.
  if (--m_lPauseCount > 0) return;
  m_stPauseFade.Evaluate();
  // Must be read after Evaluate and before StartTo, which starts the fade again. A pause fade
  // still running means the voice was not yet paused and needs no resume. Otherwise the resume is
  // left pending until SetParamAsso has sent the new volume, so the voice does not restart at its
  // old level.
  m_bResumePending = m_stPauseFade.IsRunning() ? 0 : 1;
  m_stPauseFade.StartTo(0, duration, type, true);
}

// Adds the falling fade to this step's volume and, when it has run out, calls the virtual
// PauseAsso, which reaches the voice directly or through the children.
void Asso::UpdateVolFadeOutForPause() {
  if (m_stPauseFade.direction != 2) return;
  AddFloored(m_stPauseFade.Evaluate());
  if (!m_stPauseFade.IsRunning()) PauseAsso();
}

void Asso::UpdateVolFadeInForResume() {
  if (m_stPauseFade.direction != 1) return;
  AddFloored(m_stPauseFade.Evaluate());
}

// Evaluates at once so that m_lVolume holds the fade's starting value, and keeps the target apart
// as the volume that holds once the fade is over.
void Asso::ChangeVolumeWithFade(int32_t volume, float duration, _SND_tdeFadeType type) {
  m_stVolumeFade.StartTo(volume, duration, type, false);
  m_lVolume = m_stVolumeFade.Evaluate();
  m_lRequestedVolume = volume;
}

// Without a fade, or when the target is asked for, the answer is the requested volume, returned
// unfloored. During a fade it is the evaluated value, and when the fade ends it becomes exactly
// the requested volume, so no rounding of the fade remains.
int32_t Asso::GetVolume(_SND_tdeVolumeValueType which) {
  if (m_stVolumeFade.direction == 0 || which == SND_eTargetVolume) return m_lRequestedVolume;
  m_lVolume = m_stVolumeFade.Evaluate();
  if (!m_stVolumeFade.IsRunning()) m_lVolume = m_lRequestedVolume;
  return Floored(m_lVolume);
}

// An absent or empty list spares nothing. Requests are compared by id, so a spared request keeps
// its whole association, children included.
bool Asso::IsAssoToStop(const int32_t* spared, uint32_t count) const {
  if (spared == nullptr || count == 0) return true;
  for (uint32_t i = 0; i < count; ++i)
    if (spared[i] == m_lRequestId) return false;
  return true;
}

// Works for the global list and for a multi-event's own list alike, because m_pOwner tells which
// head, tail and count to correct. An association without an owner is left alone, so calling it
// twice does no harm.
void Asso::Unlink() {
  if (m_pOwner == nullptr) return;
  if (m_pPrev != nullptr) {
    m_pPrev->m_pNext = m_pNext;
  } else {
    m_pOwner->first = m_pNext;
  }
  if (m_pNext != nullptr) {
    m_pNext->m_pPrev = m_pPrev;
  } else {
    m_pOwner->last = m_pPrev;
  }
  --m_pOwner->count;
  m_pNext = m_pPrev = nullptr;
  m_pOwner = nullptr;
}

void Asso::LinkAtEnd(AssoList& list) {
  // Leaves its present list first: the links are part of the association, so it can be on one list
  // at a time.
  Unlink();
  m_pPrev = list.last;
  if (list.last != nullptr) {
    list.last->m_pNext = this;
  } else {
    list.first = this;
  }
  list.last = this;
  ++list.count;
  m_pOwner = &list;
}

// CreateAsso leaves its result unlisted; this is the step that puts it on the global list, where
// the per-step update and the stop and pause walks find it. Children held by a parent are not
// listed here and are reached through that parent.
void Asso::AddAsso() {
  Unlink();
  Asso* same = nullptr;
  for (Asso* a = s_list.first; a != nullptr && same == nullptr; a = a->m_pNext)
    if (a->m_pGameObject == m_pGameObject && a->m_pObjectType == m_pObjectType && a->m_pUserPointer == m_pUserPointer)
      same = a;
  // With A1, B1 on the list, a new A2 gives A1, A2, B1, and then A3 gives A1, A3, A2, B1: the
  // newcomer goes right behind the first match, not behind the last. Game object, object type and
  // user pointer must all agree for a match.
  if (same == nullptr) {
    LinkAtEnd(s_list);
    return;
  }
  // After the first association of the same object, so that one object's sounds stay together.
  m_pPrev = same;
  m_pNext = same->m_pNext;
  if (same->m_pNext != nullptr) {
    same->m_pNext->m_pPrev = this;
  } else {
    s_list.last = this;
  }
  same->m_pNext = this;
  ++s_list.count;
  m_pOwner = &s_list;
}

// Forgets the list without destroying or unlinking what is on it, so it is meant for a time when
// no association is listed.
void Asso::InitAsso() { s_list = AssoList{}; }

// Returns 1 when the event took effect and 0 when it was refused or failed. A result of 1 with a
// null out is normal: stops, effects and volume changes act at once and leave no association.
// Callers must therefore test out on its own before using it.
int32_t Asso::CreateAsso(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                         const _SoundParam* soundParam, const SND_tdstBlockEvent* event, float fadeDuration,
                         _SND_tdeFadeType fadeType, uint32_t startPart, int32_t startPosition, int32_t requestId,
                         int32_t counted, uint32_t requestFlags, Asso*& out, _SND_tdeSynthExcitationType excitation) {
  // Overwrites the slot without destroying what it held, so a parent that passes its child slot
  // has to have emptied it first.
  out = nullptr;
  int32_t result = 0;
  // The limit counts listed associations. Children are not counted, but with the list full their
  // creation is refused as well.
  if (s_list.count < kMaxAssociations && event != nullptr && event->valid != 0) {
    const uint32_t kind = event->kind;
    void* memory = nullptr;
    switch (kind) {
      case SND_eEventStop:
        StopSoundEventWithFade(gameObject, objectType, event->words[SND_eStopWord_Event],
                               Seconds(event->words[SND_eStopWord_FadeOut]),
                               static_cast<_SND_tdeFadeType>(event->words[SND_eStopWord_FadeType]));
        result = 1;
        break;
      case SND_eEventStopAll:
        StopAllSoundWithFade(gameObject, objectType, Seconds(event->words[SND_eStopAllWord_FadeOut]),
                             static_cast<_SND_tdeFadeType>(event->words[SND_eStopAllWord_FadeType]), nullptr,
                             0);
        result = 1;
        break;
      case SND_eEventEffect:
        SetSoundEffect(event->words[SND_eEffectWord_Id]);
        result = 1;
        break;
      case SND_eEventChangeVolume:
        if (event->words[SND_eVolumeWord_Track] != 0xFFFFFFFFu) {
          // A track of a multitrack channel: the duration goes on as its 16.16 word.
          SND_fn_vChangeTrackVolumeSnd(static_cast<int32_t>(event->words[SND_eVolumeWord_Volume]),
                                       static_cast<int32_t>(event->words[SND_eVolumeWord_Duration]),
                                       static_cast<_SND_tdeFadeType>(event->words[SND_eVolumeWord_FadeType]),
                                       static_cast<int32_t>(event->words[SND_eVolumeWord_Track]),
                                       event->words[SND_eVolumeWord_Channel]);
        } else {
          if (CTypeObjectInfos* infos = FindTypeObjectInfos(objectType)) {
            const int32_t volume = static_cast<int32_t>(event->words[SND_eVolumeWord_Volume]);
            const auto type = static_cast<_SND_tdeFadeType>(event->words[SND_eVolumeWord_FadeType]);
            const float duration = Seconds(event->words[SND_eVolumeWord_Duration]);
            if (event->words[SND_eVolumeWord_WholeType] != 0) {
              infos->SetTypeVolume(volume, duration, type);
            } else {
              infos->SetObjectVolume(gameObject, volume, duration, type);
            }
          }
        }
        // Reached also when the object type has no infos: the change then has no effect, yet the
        // event counts as handled.
        result = 1;
        break;
      default:
        // Has to be tested before the plain play branch, since a synthesis event satisfies
        // IsPlayKind too.
        if (IsPlayKind(kind) && event->synthesis != 0) {
          // Without an excitation (the public request gives none) it starts nothing and is refused.
          memory = RuloExt::Memory::Alloc(sizeof(AssoPlaySynth), 4);
          if (memory != nullptr)
            out = new (memory) AssoPlaySynth(gameObject, objectType, userPointer, notifyDead, soundParam, event,
                                             requestId, counted, requestFlags, excitation);
        } else if (IsPlayKind(kind)) {
          memory = RuloExt::Memory::Alloc(sizeof(AssoPlay), 4);
          if (memory != nullptr)
            out = new (memory) AssoPlay(gameObject, objectType, userPointer, notifyDead, soundParam, event, requestId,
                                        counted, requestFlags);
        } else if (kind == SND_eEventSwitch) {
          memory = RuloExt::Memory::Alloc(sizeof(AssoSwitch), 4);
          if (memory != nullptr)
            out = new (memory) AssoSwitch(gameObject, objectType, userPointer, notifyDead, soundParam, event,
                                          requestId, counted, requestFlags);
        } else if (kind == SND_eEventStopAndGo) {
          memory = RuloExt::Memory::Alloc(sizeof(AssoStopNGo), 4);
          if (memory != nullptr)
            out = new (memory) AssoStopNGo(gameObject, objectType, userPointer, notifyDead, soundParam, event,
                                           requestId, counted, requestFlags);
        } else if (kind == SND_eEventMultiEvent) {
          memory = RuloExt::Memory::Alloc(sizeof(AssoMultiEvent), 4);
          if (memory != nullptr)
            out = new (memory) AssoMultiEvent(gameObject, objectType, userPointer, notifyDead, soundParam, event,
                                              requestId, counted, requestFlags);
        }
        if (out != nullptr) {
          // Without the callback objects it needs the association does not start.
          result = out->m_lStatus < 0 ? 0 : out->Initialize(fadeDuration, fadeType, startPart, startPosition);
          // A failed start is destroyed here and out goes back to null. The early return below
          // keeps the code from reaching GiveBackRequestBookkeeping, which the destructor has
          // already called for a counted association.
          if (result == 0) {
            // The association gives its counts back itself and, made by a request, reports its death.
            KillAndDestroyAsso(out);
          } else if (out->m_lKind == 5 && static_cast<AssoPlaySynth*>(out)->IsStopRequest()) {
            // A synthesis stop has done its work.
            KillAndDestroyAsso(out);
          }
          return result;
        }
        break;
    }
  }
  // Reached when no association was built: instant events, refused events and failed allocations.
  // Nobody else holds the request's counts then, so they are given back here.
  if (counted != 0) GiveBackRequestBookkeeping(objectType, gameObject, requestId);
  return result;
}

// The caller's pointer is cleared before the destructor runs, so code reached from the destructor
// finds an empty slot and not a half-destroyed association. The object was built by placement new
// in memory from RuloExt::Memory, so it needs this explicit destructor call and Free, not delete.
void Asso::KillAndDestroyAsso(Asso*& asso) {
  if (asso == nullptr) return;
  Asso* doomed = asso;
  asso = nullptr;
  doomed->~Asso();
  RuloExt::Memory::Free(doomed, 4);
}

// One step of the engine: publish positions, refresh and apply the parameters, destroy what has
// ended, then clear the chain change marks.
void Asso::SynchroAsso() {
  // A pass of its own, so that positions are recomputed for every listed association before the
  // second pass uses them.
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext) a->UpdateSoundRequestRepository();
  for (Asso* a = s_list.first; a != nullptr;) {
    Asso* next = a->m_pNext;
    a->GetObjectParam(a->IsDynamic());
    // A result of 0 means the association has ended. For a fading stop this is where it really
    // goes, once its fade has run out.
    if (a->SetParamAsso(a->m_stSoundParam) == 0) {
      // KillAndDestroyAsso nulls the pointer it is given, so it gets a copy. The successor was
      // saved above, because the links are cleared on destruction.
      Asso* doomed = a;
      KillAndDestroyAsso(doomed);
    }
    a = next;
  }
  // Every voice has had this frame's chain changes.
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (RULOFXCHAININFO* chain = GetRuloFXChainInfo(a->m_pObjectType))
      chain->m_bChainChanged = chain->m_abUpdate[0] = chain->m_abUpdate[1] = 0;
  GarbageCollectVolumeChangedObject();
}

// Searches the global list only. Children share their parent's request id but are not listed, so
// the answer is the request's top association, or null once the request is over; AssoStopNGo takes
// that null as the end of its wait.
Asso* Asso::GetAssoFromSoundRequest(int32_t requestId) {
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->m_lRequestId == requestId) return a;
  return nullptr;
}

namespace {
// Stops the listed associations a test selects. A stop with no time destroys at once, and a destructor
// may take other associations with it, so the walk then starts again from the head.
template <typename Select>
void StopSelected(Select select, float duration, _SND_tdeFadeType type) {
  for (Asso* a = Asso::GetFirst(); a != nullptr;) {
    if (!select(*a)) {
      a = a->m_pNext;
      continue;
    }
    if (duration == 0.0f) {
      Asso* doomed = a;
      Asso::KillAndDestroyAsso(doomed);
      a = Asso::GetFirst();
    } else {
      // The association stays on the list while it fades, so the walk can go straight on to the
      // next one; SynchroAsso destroys it later.
      a->StopWithFade(duration, type);
      a = a->m_pNext;
    }
  }
}
}  // namespace

void Asso::StopObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type, const int32_t* spared,
                                  uint32_t count) {
  StopSelected([&](const Asso& a) { return a.m_pObjectType == objectType && a.IsAssoToStop(spared, count); },
               duration, type);
}

void Asso::StopAllSoundWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type,
                                const int32_t* spared, uint32_t count) {
  StopSelected(
      [&](const Asso& a) {
        return a.m_pObjectType == objectType && a.m_pGameObject == gameObject && a.IsAssoToStop(spared, count);
      },
      duration, type);
}

// Returns true when the association in the slot has been destroyed. The slot is a reference, so a
// parent passing its child pointer finds it null afterwards. A match is not searched any deeper,
// since stopping a parent also stops its children.
bool Asso::StopSoundEventWithFadeRecursive(Asso*& slot, uint32_t eventId, float duration, _SND_tdeFadeType type) {
  Asso* a = slot;
  if (a->m_pEvent->id == eventId) {
    if (duration == 0.0f) {
      KillAndDestroyAsso(slot);
      return true;
    }
    a->StopWithFade(duration, type);
    return false;
  }
  // Lets an immediate stop climb. If event 20 is stopped and a switch with event 10 holds it, the
  // switch does not match, its child is destroyed, it reports that nothing is left, and it is
  // destroyed here too. With a fade the child remains, so this gives false.
  if (a->PropagateStopSoundEventWithFade(eventId, duration, type)) {
    KillAndDestroyAsso(slot);
    return true;
  }
  return false;
}

void Asso::StopSoundEventWithFade(void* gameObject, void* objectType, uint32_t eventId, float duration,
                                  _SND_tdeFadeType type) {
  for (Asso* a = s_list.first; a != nullptr;) {
    if (a->m_pGameObject != gameObject || a->m_pObjectType != objectType) {
      a = a->m_pNext;
      continue;
    }
    Asso* slot = a;
    Asso* next = a->m_pNext;
    // After a destruction the walk starts again from the head, because the destructor may have
    // taken the saved successor with it.
    a = StopSoundEventWithFadeRecursive(slot, eventId, duration, type) ? s_list.first : next;
  }
}

// The pause count is kept by the listed association. A parent applies its fade to the parameters
// it passes down and reaches its children's voices through PauseAsso.
void Asso::PauseSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == gameObject && a->m_pObjectType == objectType) a->PauseWithFade(duration, type);
}

void Asso::ResumeSoundObjectWithFade(void* gameObject, void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == gameObject && a->m_pObjectType == objectType) a->ResumeWithFade(duration, type);
}

void Asso::PauseSoundObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->m_pObjectType == objectType) a->PauseWithFade(duration, type);
}

void Asso::ResumeSoundObjectTypeWithFade(void* objectType, float duration, _SND_tdeFadeType type) {
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->m_pObjectType == objectType) a->ResumeWithFade(duration, type);
}

int32_t Asso::GetNbAssoObjectType(void* gameObject, void* objectType) {
  int32_t count = 0;
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == gameObject && a->m_pObjectType == objectType) ++count;
  return count;
}

bool Asso::StopOnAtomicUnload(uint32_t id, uint32_t type) {
  // A destructor may destroy other listed associations (a stop-and-go those it waits for), so a kept
  // successor could be freed under the walk: it starts again from the head after each one.
  bool any = false;
  for (Asso* a = s_list.first; a != nullptr;) {
    // Parents answer for their children too, so one child that uses the object brings down the
    // whole association.
    if (!a->IsAtomicObjectReferenced(id, type)) {
      a = a->m_pNext;
      continue;
    }
    Asso* doomed = a;
    KillAndDestroyAsso(doomed);
    any = true;
    a = s_list.first;
  }
  return any;
}

// Picks the voice number for a new sound. An event without canalVoice gets -1. A matching sound on
// the same object gives its number for reuse; otherwise the walk leaves the highest number seen in
// n, and the new sound takes the next. With 1 and 3 in use elsewhere the result is 4, and with
// none in use it is 1.
int32_t Asso::GetCanalVoice(void* gameObject, void* objectType, const SND_tdstBlockEvent* event) {
  if (event->canalVoice == 0) return -1;
  int32_t n = 0;
  for (Asso* a = s_list.first; a != nullptr; a = a->m_pNext)
    if (a->GetCanalVoiceAsso(gameObject, objectType, n)) return n;
  return n + 1;
}

// ---- AssoPlay --------------------------------------------------------------------------------------

AssoPlay::AssoPlay(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                   const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId, int32_t counted,
                   uint32_t requestFlags)
    : Asso(gameObject, objectType, userPointer, notifyDead, soundParam, event, requestId, counted, requestFlags),
      m_lDetune(GetDeTune(*event)),
      m_ulResource(event->words[SND_ePlayWord_Resource]) {
  m_lKind = 1;
  // The fade-in starts at silence, so that Initialize only has to give the target, 0, and the
  // duration.
  m_stFadeIn.start = m_stFadeIn.target = kSilence;
  // This association is on no list yet, so the walk cannot meet it.
  m_lCanalVoice = GetCanalVoice(gameObject, objectType, event);
  if (m_lStatus >= 0) UpdateObjectRolloffInSoundParam();
}

AssoPlay::~AssoPlay() {
  // Cuts the voice at once. A fading stop gets here only after SetParamAsso has seen its fade run
  // out.
  if (m_hVoice != -1) SND_fn_vStopSnd(m_hVoice);
  m_hVoice = -1;
  m_stStopFade.End();
  m_stFadeIn.End();
}

// A sound whose stop fade is running does not offer its number for reuse, so the new sound does
// not take the fading one's place. Its number still raises n, which keeps the next number clear of
// it.
bool AssoPlay::GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) {
  if (m_pGameObject == gameObject && m_pObjectType == objectType && m_pEvent->canalVoice != 0 &&
      !m_stStopFade.IsRunning()) {
    n = m_lCanalVoice;
    return true;
  }
  if (m_lCanalVoice != -1 && n < m_lCanalVoice) n = m_lCanalVoice;
  return false;
}

void AssoPlay::StopWithFade(float duration, _SND_tdeFadeType type) {
  m_stStopFade.StartTo(kSilence, duration, type, true);
  // Under the fixed-point unit there is no fade to wait for: the sound ends at its next step.
  if (!m_stStopFade.IsRunning() && m_hVoice != -1) {
    SND_fn_vStopSnd(m_hVoice);
    m_hVoice = -1;
  }
}

float AssoPlay::ComputePlaybackPosition() { return m_hVoice != -1 ? SND_fn_fGetPosSnd(m_hVoice) : -1.0f; }
float AssoPlay::GetLength() const { return m_hVoice != -1 ? SND_fn_fGetLengthSnd(m_hVoice) : -1.0f; }

int32_t AssoPlay::Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                             int32_t startPosition) {
  GetEventParam(1);
  // The part a theme starts with (none for a request's own): left at 0, every theme started at its first
  // part by name, and a synchronised switch went to the next theme's first part instead of the same place.
  m_stSoundParam.ulRequestWord = startPart;
  // A fade from the caller, such as a parent's, takes precedence; a duration of 0.0 means none was
  // given, and the event's own fade applies.
  if (fadeDuration == 0.0f) {
    fadeDuration = GetFadeDuration(*m_pEvent);
    fadeType = GetTypeOfFade(*m_pEvent);
  }
  if (fadeDuration != 0.0f) {
    m_stFadeIn.StartTo(0, fadeDuration, fadeType, true);
    // The fade-in's clock waits until the voice really sounds.
    if (m_stFadeIn.IsRunning()) SND_fn_vPauseTimer(m_stFadeIn.timer);
    // The voice has to be started silent: the fade-in value is added only by later calls of
    // SetParamAsso, and without this the first moment would sound at full level.
    m_stSoundParam.rVol = kSilence;
  }
  if (startPosition == SND_C_EVENT_START_POSITION)
    startPosition = static_cast<int32_t>(m_pEvent->words[SND_eEventWord_StartPosition]);
  m_hVoice = SND_fn_lPlaySnd(m_ulResource, m_lCanalVoice, m_stSoundParam, startPosition, m_pEvent->secondPlayArgument,
                             GetRuloFXChainInfo(m_pObjectType));
  // On 0 CreateAsso destroys the association, so one that survives its start has had a voice.
  return m_hVoice != -1 ? 1 : 0;
}

// Adds the event's volumes to what the object or the parent has set. Since it adds, the volume
// must have been restarted before each call. A partial call refreshes the volumes and the dynamic
// flag and leaves pitch, pan and occlusion as they are.
void AssoPlay::GetEventParam(int32_t full) {
  if (IsDynamic() != 0) {
    m_stSoundParam.ulFlags |= kDynamic;
  } else {
    m_stSoundParam.ulFlags &= ~kDynamic;
  }
  if (m_pTypeInfos != nullptr) {
    const uintptr_t line = m_pTypeInfos->m_hVolumeLine;
    // The handles 0 and -2 name no line to read. For any other, the value starts at 0.0, so
    // without a repository the line adds nothing.
    if (line != 0 && line != static_cast<uintptr_t>(-2)) {
      float value = 0.0f;
      if (RuloRepository* repository = Repository()) repository->m_VolumeLines.GetVolume(line, value);
      AddFloored(ToFixed(value));
    }
    const int32_t t = m_pTypeInfos->GetTypeVolume(SND_eCurrentVolume);
    const int32_t o = m_pTypeInfos->GetObjectVolume(m_pGameObject, SND_eCurrentVolume);
    const int32_t a = GetVolume(SND_eCurrentVolume);
    // The three volumes are summed in 64 bits before flooring, so a gain in one can offset a cut
    // in another, which separate floored additions would not guarantee.
    if (t != 0 || o != 0 || a != 0) AddFloored(static_cast<int64_t>(t) + o + a);
  }
  if (full == 0) return;
  if (m_pEvent->doppler == 0) m_stSoundParam.ulFlags |= kNoDoppler;
  if (m_pEvent->positioned == 0) m_stSoundParam.ulFlags |= kNotPositioned;
  // Set anew from the detune drawn in the constructor, so a dynamic sound keeps one random pitch
  // for its whole life and factors do not multiply up from step to step.
  m_stSoundParam.rPitch = m_lDetune;
  // 0x10000 is the factor 1.0, so the multiplication is skipped for it. A pitch of 0x18000 (1.5)
  // with a detune of 0xF800 (0.96875) gives 0x17400 (1.453125).
  if (m_pEvent->kind == SND_eEventPlay && m_pEvent->words[SND_ePlayWord_Pitch] != 0x10000u)
    m_stSoundParam.rPitch =
        SND_fn_rMulRealRealSnd(static_cast<int32_t>(m_pEvent->words[SND_ePlayWord_Pitch]), m_lDetune);
  const uint32_t kind = m_pEvent->kind;
  const bool controls = kind == SND_eEventPlayGameControls;
  if (PitchPanVolCallbackObject* object = m_stPitchPanVol.Get()) {
    SndQuor::RefCountedPtr<PitchPanVolCallbackObject> held(object);
    if (kind == SND_eEventPlayGamePitch || (controls && m_pEvent->words[SND_eControlsWord_Pitch] != 0)) {
      const int32_t pitch = SND_fn_rMulRealRealSnd(object->Get_rPitch(), m_stSoundParam.rPitch);
      // A product of 0 or less falls back to 0x10000, the normal pitch, which also drops the
      // detune.
      m_stSoundParam.rPitch = pitch > 0 ? pitch : 0x10000;
    }
    if (kind == SND_eEventPlayGameVolume || (controls && m_pEvent->words[SND_eControlsWord_Volume] != 0)) {
      const int32_t volume = object->Get_rVol();
      // Below kSilence the game's volume replaces everything gathered so far; from kSilence to 0
      // it is added; above 0 it is ignored, so the game cannot make the sound louder this way.
      if (volume < kSilence) {
        m_stSoundParam.rVol = kSilence;
      } else if (volume <= 0) {
        AddFloored(volume);
      }
    }
    if (kind == SND_eEventPlayGamePan || (controls && m_pEvent->words[SND_eControlsWord_Pan] != 0)) {
      m_stSoundParam.ucPan = object->Get_ucPan();
      // A panned sound is not positioned.
      m_stSoundParam.ulFlags |= kNotPositioned;
    }
  }
  OccObstCallbackObject* occObst = m_stOccObst.Get();
  SndQuor::RefCountedPtr<OccObstCallbackObject> held(occObst);
  if (occObst != nullptr && occObst->IsSetOccObst()) {
    m_stSoundParam.stOccObst = occObst->GetOccObst();
  } else {
    // Cleared explicitly, since the parameters may still hold the values of an earlier step or of
    // the parent.
    m_stSoundParam.stOccObst.occlusionCount = 0;
    m_stSoundParam.stOccObst.obstruction = 0.0f;
  }
}

void AssoPlay::UpdateObjectRolloffInSoundParam() {
  // The event's own curve, unless the game gives one.
  uint32_t id = EventRolloffId(*m_pEvent);
  if (RolloffCallbackObject* object = m_stRolloff.Get()) {
    SndQuor::RefCountedPtr<RolloffCallbackObject> held(object);
    // The game's curve counts when a function is set and its return value is not 0; otherwise the
    // event's own id stays.
    if (object->IsSetRolloff() && object->GetReturnValue() != 0) id = object->GetRolloff();
  }
  m_stSoundParam.ulRolloffId = id;
}

// Returns 1 while the sound lives and 0 when the owner has to destroy it. The fades add to the
// volume that GetEventParam has just built, so they must follow it and come before the parameters
// go to the voice.
int32_t AssoPlay::SetParamAsso(const _SoundParam& param) {
  const _SoundParam copy = param;
  m_stSoundParam = copy;
  GetEventParam(IsDynamic());
  UpdateObjectRolloffInSoundParam();
  if (m_hVoice == -1) return 0;
  if (m_stStopFade.IsRunning()) {
    AddFloored(m_stStopFade.Evaluate());
    // The fade has reached its end in this very step. The voice is still sounding and is stopped
    // by the destructor that follows the 0.
    if (!m_stStopFade.IsRunning()) return 0;
  }
  if (m_stFadeIn.IsRunning()) {
    if (m_bFadeInStarted == 0) {
      const float position = GetPlaybackPosition();
      // The clock was paused in Initialize, so a voice that takes time to start does not lose part
      // of its fade-in. It runs once the position shows progress or is -5.0.
      if (position > 0.0f || position == -5.0f) {
        SND_fn_vResumeTimer(m_stFadeIn.timer);
        m_bFadeInStarted = 1;
      }
    }
    AddFloored(m_stFadeIn.Evaluate());
  }
  UpdateVolFadeOutForPause();
  UpdateVolFadeInForResume();
  // Fully paused: nothing is sent, and the playing test below is skipped, so the state of a paused
  // voice cannot end the association.
  if (m_lPauseCount >= 1 && !m_stPauseFade.IsRunning()) return 1;
  if (SND_fn_bIsPlayingSnd(m_hVoice) == 0) {
    m_hVoice = -1;
    return 0;
  }
  SND_fn_vSetParamSnd(m_hVoice, m_stSoundParam, GetRuloFXChainInfo(m_pObjectType));
  if (m_bResumePending != 0) {
    // Comes after the parameters were sent, so the voice wakes at the level of the resume fade.
    ResumeAsso();
    m_bResumePending = 0;
  }
  return 1;
}

void AssoPlay::PauseAsso() {
  if (m_hVoice != -1) SND_fn_vPauseSnd(m_hVoice);
}

void AssoPlay::ResumeAsso() {
  if (m_hVoice != -1) SND_fn_vResumeSnd(m_hVoice);
}

// Besides the event's own: what the voice plays, its resource, the resources inside a container it plays
// and their sound data.
bool AssoPlay::IsAtomicObjectReferenced(uint32_t id, uint32_t type) const {
  if (Asso::IsAtomicObjectReferenced(id, type)) return true;
  if (type == SND_AtomicType_Resource && m_ulResource == id) return true;
  return m_hVoice != -1 && SND_IsAtomicObjectReferencedByVoice(m_hVoice, id, type);
}

// ---- AssoSwitch ------------------------------------------------------------------------------------

AssoSwitch::AssoSwitch(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                       const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId,
                       int32_t counted, uint32_t requestFlags)
    : Asso(gameObject, objectType, userPointer, notifyDead, soundParam, event, requestId, counted, requestFlags),
      m_stSwitch(objectType) {
  m_lKind = 2;
  // Makes SynchroAsso refresh the full object parameters for this parent at each step, whatever
  // its event says. The base constructor has already run, so its callback objects were created
  // with the event's own setting.
  m_bDynamic = 1;
  // The switch follows the game during play only if the event's dynamic word is set. The result is
  // not tested: without the object ReadSwitchValue gives 0xFFFFFFFF.
  m_stSwitch.InitCallbackObject(MakeTuple(gameObject, userPointer, event->words[SND_eSwitchWord_SwitchId]),
                                IsDynamic() != 0 && event->words[SND_eSwitchWord_Dynamic] != 0 ? 1 : 0);
}

AssoSwitch::~AssoSwitch() { KillAndDestroyAsso(m_pChild); }

uint32_t AssoSwitch::ReadSwitchValue() const {
  SwitchCallbackObject* object = m_stSwitch.Get();
  if (object == nullptr) return 0xFFFFFFFFu;
  SndQuor::RefCountedPtr<SwitchCallbackObject> held(object);
  return static_cast<uint32_t>(object->GetSwitchValue());
}

// The tail holds three words per element: the event id first and the switch value third. For the
// tail {10, 0, 1, 11, 0, 2} and the value 2, element 1 matches at word 5 and gives event 11 from
// word 3. The first match wins, and without one the default event is used.
const SND_tdstBlockEvent* AssoSwitch::GetSwitchEventElement(uint32_t value) const {
  const uint32_t count = m_pEvent->words[SND_eSwitchWord_Count];
  if (m_pEvent->tail != nullptr) {
    for (uint32_t i = 0; i < count; ++i)
      if (m_pEvent->tail[3 * i + 2] == value) return DataAccess().getEvent(m_pEvent->tail[3 * i]);
  }
  return DataAccess().getEvent(m_pEvent->words[SND_eSwitchWord_DefaultEvent]);
}

bool AssoSwitch::GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) {
  return m_pChild != nullptr && m_pChild->GetCanalVoiceAsso(gameObject, objectType, n);
}

void AssoSwitch::SetDynamic(int32_t dynamic) {
  if (dynamic == m_bDynamic) return;
  Asso::SetDynamic(dynamic);
  m_stSwitch.ChangeMode(dynamic != 0 && m_pEvent->words[SND_eSwitchWord_Dynamic] != 0 ? 1 : 0);
  if (m_pChild != nullptr) m_pChild->SetDynamic(dynamic);
}

void AssoSwitch::UpdateSoundRequestRepository() {
  // Parent and child write under the same request id, so the child goes second and its values are
  // the ones that stand.
  Asso::UpdateSoundRequestRepository();
  if (m_pChild != nullptr) m_pChild->UpdateSoundRequestRepository();
}

void AssoSwitch::StopWithFade(float duration, _SND_tdeFadeType type) {
  if (m_pChild != nullptr) m_pChild->StopWithFade(duration, type);
}

float AssoSwitch::ComputePlaybackPosition() {
  return m_pChild != nullptr ? m_pChild->ComputePlaybackPosition() : -1.0f;
}

int32_t AssoSwitch::Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                               int32_t startPosition) {
  const uint32_t value = ReadSwitchValue();
  const SND_tdstBlockEvent* element = GetSwitchEventElement(value);
  int32_t result = 0;
  if (element != nullptr) {
    m_ulValue = value;
    // The child gets this request's id but neither notifies nor counts, so the request's death and
    // bookkeeping remain with the switch.
    result = CreateAsso(m_pGameObject, m_pObjectType, m_pUserPointer, 0, &m_stSoundParam, element, fadeDuration,
                        fadeType, startPart, startPosition, m_lRequestId, 0, m_ulRequestFlags, m_pChild);
  }
  GetEventParam(1);
  return result;
}

int32_t AssoSwitch::SetParamAsso(const _SoundParam& param) {
  const _SoundParam copy = param;
  m_stSoundParam = copy;
  if (IsDynamic() != 0 && m_pEvent->words[SND_eSwitchWord_Dynamic] != 0) {
    const uint32_t value = ReadSwitchValue();
    if (value != m_ulValue) {
      // The old event is cut without a fade before the new one is created, because CreateAsso
      // overwrites the child slot.
      KillAndDestroyAsso(m_pChild);
      UpdateVolFadeOutForPause();
      UpdateVolFadeInForResume();
      // Fully paused: the new event starts once resumed and the value is read again.
      if (m_lPauseCount >= 1 && m_stPauseFade.direction == 0) return 1;
      const SND_tdstBlockEvent* element = GetSwitchEventElement(value);
      if (element == nullptr) return 0;
      if (CreateAsso(m_pGameObject, m_pObjectType, m_pUserPointer, 0, &m_stSoundParam, element, 0.0f,
                     SND_eFadeLinear, 0, 0, m_lRequestId, 0, m_ulRequestFlags, m_pChild) == 0)
        return 0;
      // Recorded only after the new child was created. The paused return above leaves the old
      // value in place, so while the switch still differs the next step comes through here again.
      m_ulValue = value;
      return 1;
    }
  }
  // No child, as after an element that acts at once: the switch stays alive so that a later value
  // can still start an event.
  if (m_pChild == nullptr) return 1;
  UpdateVolFadeOutForPause();
  UpdateVolFadeInForResume();
  // The child's end is the switch's end; the destructor then removes the child.
  if (m_pChild->SetParamAsso(m_stSoundParam) == 0) return 0;
  if (m_bResumePending != 0) {
    m_pChild->ResumeAsso();
    m_bResumePending = 0;
  }
  return 1;
}

int32_t AssoSwitch::IsDynamic() const {
  return m_bDynamic != 0 || (m_pChild != nullptr && m_pChild->IsDynamic() != 0) ? 1 : 0;
}

void AssoSwitch::GetEventParam(int32_t full) {
  if (m_pChild == nullptr) return;
  // Parameters flow upward here: the child builds its own, and the switch takes them over
  // complete, volume included.
  m_pChild->GetEventParam(full);
  m_stSoundParam = m_pChild->m_stSoundParam;
}

void AssoSwitch::PauseAsso() {
  if (m_pChild != nullptr) m_pChild->PauseAsso();
}

void AssoSwitch::ResumeAsso() {
  if (m_pChild != nullptr) m_pChild->ResumeAsso();
}

bool AssoSwitch::IsAtomicObjectReferenced(uint32_t id, uint32_t type) const {
  return Asso::IsAtomicObjectReferenced(id, type) ||
         (m_pChild != nullptr && m_pChild->IsAtomicObjectReferenced(id, type));
}

bool AssoSwitch::PropagateStopSoundEventWithFade(uint32_t eventId, float duration, _SND_tdeFadeType type) {
  if (m_pChild != nullptr) StopSoundEventWithFadeRecursive(m_pChild, eventId, duration, type);
  // Also true when there was no child to begin with; the caller then destroys the switch.
  return m_pChild == nullptr;
}

// ---- AssoStopNGo -----------------------------------------------------------------------------------

AssoStopNGo::AssoStopNGo(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                         const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId,
                         int32_t counted, uint32_t requestFlags)
    : Asso(gameObject, objectType, userPointer, notifyDead, soundParam, event, requestId, counted,
           requestFlags) {
  m_lKind = 3;
  m_bDynamic = 1;
}

AssoStopNGo::~AssoStopNGo() {
  for (uint32_t i = 0; i < m_ulWaitingCount; ++i) {
    // The waited sounds are looked up by request id because they may have ended since; a null
    // result passes harmlessly through KillAndDestroyAsso.
    Asso* waited = GetAssoFromSoundRequest(m_plWaiting[i]);
    KillAndDestroyAsso(waited);
  }
  FreeWaiting();
  KillAndDestroyAsso(m_pFollowUp);
}

void AssoStopNGo::FreeWaiting() {
  RuloExt::Memory::Free(m_plWaiting, 4);
  m_plWaiting = nullptr;
  m_ulWaitingCount = 0;
}

// Notes the request ids of the sounds about to be stopped, and so must run before the stop, which
// can remove them from the list. Ids are kept rather than pointers, since the sounds go away
// during the wait. Returns false when there is nothing to wait for or no memory, and Initialize
// then goes on without waiting.
bool AssoStopNGo::GetStopAssoForStopNGo() {
  const bool all = m_pEvent->words[SND_eStopAndGoWord_StopAll] != 0;
  uint32_t count = 0;
  for (Asso* a = GetFirst(); a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == m_pGameObject && a->m_pObjectType == m_pObjectType &&
        (all || a->m_pEvent->id == m_pEvent->words[SND_eStopAndGoWord_StopEvent]))
      ++count;
  if (count == 0) return false;
  m_plWaiting = static_cast<int32_t*>(RuloExt::Memory::Alloc(count * 4, 4));
  if (m_plWaiting == nullptr) return false;
  // Must select exactly as the counting walk above does, because the array was sized by it.
  for (Asso* a = GetFirst(); a != nullptr; a = a->m_pNext)
    if (a->m_pGameObject == m_pGameObject && a->m_pObjectType == m_pObjectType &&
        (all || a->m_pEvent->id == m_pEvent->words[SND_eStopAndGoWord_StopEvent]))
      m_plWaiting[m_ulWaitingCount++] = a->m_lRequestId;
  return true;
}

void AssoStopNGo::ProcessStopOfStopNGo(float duration, _SND_tdeFadeType type) {
  // As in AssoPlay::Initialize, a duration of 0.0 stands for no fade given, and the event's own
  // fade-out is used.
  if (duration == 0.0f) {
    duration = GetFadeDuration(*m_pEvent);
    type = GetTypeOfFade(*m_pEvent);
  }
  if (m_pEvent->words[SND_eStopAndGoWord_StopAll] != 0) {
    StopAllSoundWithFade(m_pGameObject, m_pObjectType, duration, type, nullptr, 0);
  } else {
    StopSoundEventWithFade(m_pGameObject, m_pObjectType, m_pEvent->words[SND_eStopAndGoWord_StopEvent], duration,
                           type);
  }
}

int32_t AssoStopNGo::Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                                int32_t startPosition) {
  // With no fade-out, or with the no-wait word set, the next event starts in this same call.
  // Otherwise the sounds fade out first and SetParamAsso starts the next event later.
  const bool immediate =
      m_pEvent->words[SND_eStopAndGoWord_FadeOut] == 0 || m_pEvent->words[SND_eStopAndGoWord_NoWait] != 0;
  int32_t result;
  if (!immediate && GetStopAssoForStopNGo()) {
    ProcessStopOfStopNGo(fadeDuration, fadeType);
    result = 1;
  } else {
    ProcessStopOfStopNGo(fadeDuration, fadeType);
    const SND_tdstBlockEvent* next = DataAccess().getEvent(m_pEvent->words[SND_eStopAndGoWord_NextEvent]);
    result = next != nullptr ? CreateAsso(m_pGameObject, m_pObjectType, m_pUserPointer, 0, &m_stSoundParam, next, 0.0f,
                                          SND_eFadeLinear, startPart, startPosition, m_lRequestId, 0,
                                          m_ulRequestFlags, m_pFollowUp)
                             : 0;
  }
  if (result != 0) GetEventParam(1);
  return result;
}

// Goes through two phases: while waiting it returns 1 until the noted requests are gone, then it
// creates the follow-up event and from there on lives as long as that does.
int32_t AssoStopNGo::SetParamAsso(const _SoundParam& param) {
  const _SoundParam copy = param;
  m_stSoundParam = copy;
  if (m_pFollowUp != nullptr) {
    UpdateVolFadeOutForPause();
    UpdateVolFadeInForResume();
    if (m_pFollowUp->SetParamAsso(m_stSoundParam) == 0) return 0;
    if (m_bResumePending != 0) {
      m_pFollowUp->ResumeAsso();
      m_bResumePending = 0;
    }
    return 1;
  }
  for (uint32_t i = 0; i < m_ulWaitingCount; ++i)
    if (GetAssoFromSoundRequest(m_plWaiting[i]) != nullptr) return 1;
  // A pause during the wait holds back the next event, which starts once the count is back at 0.
  if (m_lPauseCount != 0) return 1;
  FreeWaiting();
  UpdateVolFadeOutForPause();
  UpdateVolFadeInForResume();
  const SND_tdstBlockEvent* next = DataAccess().getEvent(m_pEvent->words[SND_eStopAndGoWord_NextEvent]);
  // Starts the next event with part 0 and position 0; the values given to Initialize were not
  // kept. The fade of 0.0 lets the next event use its own.
  if (next == nullptr || CreateAsso(m_pGameObject, m_pObjectType, m_pUserPointer, 0, &m_stSoundParam, next, 0.0f,
                                    SND_eFadeLinear, 0, 0, m_lRequestId, 0, m_ulRequestFlags, m_pFollowUp) == 0)
    return 0;
  GetEventParam(1);
  return 1;
}

bool AssoStopNGo::GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) {
  return m_pFollowUp != nullptr && m_pFollowUp->GetCanalVoiceAsso(gameObject, objectType, n);
}

void AssoStopNGo::SetDynamic(int32_t dynamic) {
  if (dynamic == m_bDynamic) return;
  Asso::SetDynamic(dynamic);
  if (m_pFollowUp != nullptr) m_pFollowUp->SetDynamic(dynamic);
}

void AssoStopNGo::UpdateSoundRequestRepository() {
  Asso::UpdateSoundRequestRepository();
  if (m_pFollowUp != nullptr) m_pFollowUp->UpdateSoundRequestRepository();
}

void AssoStopNGo::StopWithFade(float duration, _SND_tdeFadeType type) {
  if (m_pFollowUp != nullptr) m_pFollowUp->StopWithFade(duration, type);
}

float AssoStopNGo::ComputePlaybackPosition() {
  // While still waiting the position is 0.0, unlike the -1.0 of a switch without a child.
  return m_pFollowUp != nullptr ? m_pFollowUp->ComputePlaybackPosition() : 0.0f;
}

int32_t AssoStopNGo::IsDynamic() const {
  return m_bDynamic != 0 || (m_pFollowUp != nullptr && m_pFollowUp->IsDynamic() != 0) ? 1 : 0;
}

void AssoStopNGo::GetEventParam(int32_t full) {
  if (m_pFollowUp == nullptr) return;
  m_pFollowUp->GetEventParam(full);
  m_stSoundParam = m_pFollowUp->m_stSoundParam;
}

void AssoStopNGo::PauseAsso() {
  if (m_pFollowUp != nullptr) m_pFollowUp->PauseAsso();
}

void AssoStopNGo::ResumeAsso() {
  if (m_pFollowUp != nullptr) m_pFollowUp->ResumeAsso();
}

bool AssoStopNGo::IsAtomicObjectReferenced(uint32_t id, uint32_t type) const {
  return Asso::IsAtomicObjectReferenced(id, type) ||
         (m_pFollowUp != nullptr && m_pFollowUp->IsAtomicObjectReferenced(id, type));
}

bool AssoStopNGo::PropagateStopSoundEventWithFade(uint32_t eventId, float duration, _SND_tdeFadeType type) {
  if (m_pFollowUp != nullptr) StopSoundEventWithFadeRecursive(m_pFollowUp, eventId, duration, type);
  return m_pFollowUp == nullptr;
}

// ---- AssoMultiEvent --------------------------------------------------------------------------------

AssoMultiEvent::AssoMultiEvent(void* gameObject, void* objectType, void* userPointer, int32_t notifyDead,
                               const _SoundParam* soundParam, const SND_tdstBlockEvent* event, int32_t requestId,
                               int32_t counted, uint32_t requestFlags)
    : Asso(gameObject, objectType, userPointer, notifyDead, soundParam, event, requestId, counted, requestFlags) {
  m_lKind = 4;
  m_bDynamic = 1;
}

AssoMultiEvent::~AssoMultiEvent() {
  // The base destructor unlinks each child, which moves first on to the next, so the loop ends.
  // The local copy is needed because KillAndDestroyAsso nulls the pointer it is given.
  while (m_stChildren.first != nullptr) {
    Asso* child = m_stChildren.first;
    KillAndDestroyAsso(child);
  }
}

int32_t AssoMultiEvent::Initialize(float fadeDuration, _SND_tdeFadeType fadeType, uint32_t startPart,
                                   int32_t startPosition) {
  bool any = false;
  // The tail holds one event id per element here, not three words as for a switch. Without a tail
  // the count is taken as 0 and the start fails.
  const uint32_t count = m_pEvent->tail != nullptr ? m_pEvent->words[SND_eMultiWord_Count] : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const SND_tdstBlockEvent* element = DataAccess().getEvent(m_pEvent->tail[i]);
    if (element == nullptr) continue;
    Asso* child = nullptr;
    if (CreateAsso(m_pGameObject, m_pObjectType, m_pUserPointer, 0, &m_stSoundParam, element, fadeDuration, fadeType,
                   startPart, startPosition, m_lRequestId, 0, m_ulRequestFlags, child) == 0)
      continue;
    // An element that acted at once, such as a stop, leaves no child but still counts as a success
    // through any. Linking at the end keeps the children in the order of the event's elements.
    if (child != nullptr) child->LinkAtEnd(m_stChildren);
    GetEventParam(1);
    any = true;
  }
  return any ? 1 : 0;
}

int32_t AssoMultiEvent::SetParamAsso(const _SoundParam& param) {
  const _SoundParam copy = param;
  m_stSoundParam = copy;
  UpdateVolFadeOutForPause();
  UpdateVolFadeInForResume();
  bool any = false;
  for (Asso* child = m_stChildren.first; child != nullptr;) {
    Asso* next = child->m_pNext;
    if (child->SetParamAsso(m_stSoundParam) == 0) {
      Asso* doomed = child;
      KillAndDestroyAsso(doomed);
    } else {
      any = true;
    }
    child = next;
  }
  if (m_bResumePending != 0) {
    ResumeAsso();
    m_bResumePending = 0;
  }
  // Children end one by one; the association itself ends in the step in which none of them reports
  // itself alive.
  return any ? 1 : 0;
}

bool AssoMultiEvent::GetCanalVoiceAsso(void* gameObject, void* objectType, int32_t& n) {
  bool any = false;
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext)
    if (child->GetCanalVoiceAsso(gameObject, objectType, n)) any = true;
  return any;
}

void AssoMultiEvent::SetDynamic(int32_t dynamic) {
  if (dynamic == m_bDynamic) return;
  Asso::SetDynamic(dynamic);
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext) child->SetDynamic(dynamic);
}

void AssoMultiEvent::UpdateSoundRequestRepository() {
  Asso::UpdateSoundRequestRepository();
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext) child->UpdateSoundRequestRepository();
}

void AssoMultiEvent::StopWithFade(float duration, _SND_tdeFadeType type) {
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext) child->StopWithFade(duration, type);
}

int32_t AssoMultiEvent::IsDynamic() const {
  if (m_bDynamic != 0) return 1;
  for (const Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext)
    if (child->IsDynamic() != 0) return 1;
  return 0;
}

void AssoMultiEvent::GetEventParam(int32_t full) {
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext) child->GetEventParam(full);
  // The first child's parameters stand for the whole group, and with no child they stay as they
  // were.
  if (m_stChildren.first != nullptr) m_stSoundParam = m_stChildren.first->m_stSoundParam;
}

void AssoMultiEvent::PauseAsso() {
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext) child->PauseAsso();
}

void AssoMultiEvent::ResumeAsso() {
  for (Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext) child->ResumeAsso();
}

bool AssoMultiEvent::IsAtomicObjectReferenced(uint32_t id, uint32_t type) const {
  if (Asso::IsAtomicObjectReferenced(id, type)) return true;
  for (const Asso* child = m_stChildren.first; child != nullptr; child = child->m_pNext)
    if (child->IsAtomicObjectReferenced(id, type)) return true;
  return false;
}

bool AssoMultiEvent::PropagateStopSoundEventWithFade(uint32_t eventId, float duration, _SND_tdeFadeType type) {
  for (Asso* child = m_stChildren.first; child != nullptr;) {
    Asso* slot = child;
    Asso* next = child->m_pNext;
    // After a destruction the walk starts again at the first child. The list can become empty this
    // way, and the result then tells the caller to destroy this association as well.
    child = StopSoundEventWithFadeRecursive(slot, eventId, duration, type) ? m_stChildren.first : next;
  }
  return m_stChildren.first == nullptr;
}

}  // namespace Private
}  // namespace Rulo

// The theme channel (see ThemeChannel.h).
#include "sound/engine/play/ThemeChannel.h"

#include <new>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/sndnotifyhooks.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/play/sndslots.h"
#include "sound/engine/play/sndtransition.h"

namespace SndMultitrackRes {
uint32_t TrackCount(const _tdstBlockResourceMem* res) { return SndRes::Multitrack::TrackCount(res); }
uint32_t Channel(const _tdstBlockResourceMem* res) { return SndRes::Multitrack::ChannelId(res); }
uint32_t Notify(const _tdstBlockResourceMem* res) { return SndRes::Word(res, SndRes::Multitrack::kNotify); }
uint32_t NotifyValue(const _tdstBlockResourceMem* res) { return SndRes::Word(res, SndRes::Multitrack::kNotifyValue); }
// A null resource or a track index at or past the track count answers as 2D, so a caller can ask
// for a track without checking the range first. With 3 tracks, index 3 gives SND_eMttSpatial2D.
uint32_t TrackMode(const _tdstBlockResourceMem* res, uint32_t track) {
  return res == nullptr || track >= TrackCount(res) ? SND_eMttSpatial2D
                                                    : SndRes::Multitrack::Element(res, track).ulSpatialMode;
}
// The type is tested before the tracks are read, because only a multitrack has track elements to
// look at.
bool Is3D(const _tdstBlockResourceMem* res) {
  return res != nullptr && SndRes::Type(res) == SND_C_RES_MULTITRACK && SndRes::Multitrack::Has3DTrack(res);
}
}  // namespace SndMultitrackRes

namespace {

using SndDataRef = Rulo::UnionFriendlyObjectHandle<SndData>;
namespace RL = Rulo::ResourceLayout;

bool IsStreamedRes(const _tdstBlockResourceMem* res) { return (SndRes::Word(res, RL::kFlags) & RL::kFlagStreamed) != 0; }
bool HasPrefetchRes(const _tdstBlockResourceMem* res) {
  return (SndRes::Word(res, RL::kFlags) & RL::kFlagPrefetch) != 0;
}

// Whether a part's data object is `id` of `kind`: its prefetched head or memory data for sound data,
// its stream for streamed sound data. The caller holds the data lock.
bool PartReferences(const _tdstBlockResourceMem* res, uint32_t id, SND_AtomicRULOObjectType kind) {
  // Returns false for a null resource and for types other than sample and multitrack, whose words
  // would not hold a sound data reference.
  if (res == nullptr) return false;
  const uint32_t type = SndRes::Type(res);
  if (kind == SND_AtomicType_Resource) return false;
  if (type != SND_C_RES_SAMPLE && type != SND_C_RES_MULTITRACK) return false;
  // Zero means that this resource has no object of the asked kind. Asking a non-streamed sample
  // for streamed sound data leaves it at 0, so the answer is false whatever the id.
  uint32_t looked = 0;
  if (IsStreamedRes(res)) {
    if (kind == SND_AtomicType_SndData && HasPrefetchRes(res)) looked = SndRes::NativeWord(res, RL::kSndData);
    if (kind == SND_AtomicType_StreamedSndData) looked = SndRes::NativeWord(res, RL::kStreamedSndData);
  } else if (kind == SND_AtomicType_SndData) {
    looked = SndRes::NativeWord(res, RL::kSndData);
  }
  return looked != 0 && SndDataRef{looked}.GetObjectId() == id;
}

// Takes the data lock that PartReferences relies on and keeps it until the comparison is done. A
// reference that does not resolve to a resource counts as no match, even when the resource's own
// id is what is being asked for.
bool RefReferences(_tduRefRes ref, uint32_t id, SND_AtomicRULOObjectType kind) {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = ref.GetNativePtr();
  if (res == nullptr) return false;
  if (kind == SND_AtomicType_Resource) return ref.GetObjectId() == id;
  return PartReferences(res, id, kind);
}

// Runs the destructor by hand and then gives the memory back to SndTool, so a theme handed to a
// channel must have been allocated through SndTool and not with plain new.
void Delete(CTheme* theme) {
  if (theme == nullptr) return;
  theme->~CTheme();
  SndTool::Free(theme);
}

}  // namespace

// ---- Life -------------------------------------------------------------------------------------------

CThemeChannel::CThemeChannel(int32_t id, int32_t enabled)
    : m_pVoice(SND_C_NO_HANDLE), m_lId(id), m_ulEnabled(static_cast<uint32_t>(enabled)) {}

// The voice is stopped first, since it was given this channel when it was started and must not go
// on playing for a destroyed one.
CThemeChannel::~CThemeChannel() {
  if (m_pVoice != SND_C_NO_HANDLE) SND_fn_vStopTransitionSnd(m_pVoice);
  m_pVoice = SND_C_NO_HANDLE;
  m_lstPartInfos.RemoveAll();
  // The themes still held go with the channel: nothing else owns them.
  while (!m_lstRetired.IsEmpty()) {
    CTheme* theme = m_lstRetired.RemoveHead();
    // A retired theme that is also current or next is left for the deletes below, so that it is
    // deleted once. The comparison of next with current there serves the same purpose.
    if (theme != m_pCurrentTheme && theme != m_pNextTheme) Delete(theme);
  }
  if (m_pNextTheme != m_pCurrentTheme) Delete(m_pNextTheme);
  Delete(m_pCurrentTheme);
}

// Clears every pointer and record the channel holds on the theme before deleting it. The HoldsPart
// tests must run while the theme still exists, as they ask the theme itself which parts are its
// own.
void CThemeChannel::DestroyTheme(CTheme* theme) {
  if (theme == nullptr) return;
  RemovePartRecordOf(theme);
  if (SND_POSITION pos = m_lstRetired.Find(theme)) m_lstRetired.RemoveAt(pos);
  if (m_pHeardPart != nullptr && theme->HoldsPart(m_pHeardPart)) m_pHeardPart = nullptr;
  if (m_pScheduledPart != nullptr && theme->HoldsPart(m_pScheduledPart)) m_pScheduledPart = nullptr;
  if (theme == m_pHeardTheme) m_pHeardTheme = nullptr;
  if (theme == m_pCurrentTheme) m_pCurrentTheme = nullptr;
  if (theme == m_pNextTheme) m_pNextTheme = nullptr;
  Delete(theme);
}

// Puts a replaced or finished theme aside without deleting it, because the caller may still hold
// it and its last part may still be sounding. Retiring it twice has no effect. When the list
// cannot grow the theme is deleted here, so callers must overwrite or drop their own pointer right
// after the call.
void CThemeChannel::Retire(CTheme* theme) {
  if (theme == nullptr || m_lstRetired.Find(theme) != nullptr) return;
  if (!m_lstRetired.AddTail(theme)) {
    // Without room on the list the theme cannot be followed any more: it ends here.
    RemovePartRecordOf(theme);
    if (theme == m_pHeardTheme) m_pHeardTheme = nullptr;
    Delete(theme);
  }
}

void CThemeChannel::RemovePartRecordOf(CTheme* theme) {
  // Every record of the theme: none may outlive it.
  SND_POSITION pos = m_lstPartInfos.GetHeadPosition();
  while (pos != nullptr) {
    // GetNext moves pos on before the removal, so the position being removed is kept apart and the
    // walk continues from a node that is still linked.
    SND_POSITION at = pos;
    if (m_lstPartInfos.GetNext(pos).theme == theme) m_lstPartInfos.RemoveAt(at);
  }
}

// Deletes the theme only when it is on the retired list, no longer reports playing and has no tail
// sounding. After a true result the pointer is dead and the caller must not touch it again.
bool CThemeChannel::CleanRetired(CTheme* theme) {
  SND_POSITION pos = m_lstRetired.Find(theme);
  if (pos == nullptr || theme->IsPlaying() || IsTailPlaying(theme)) return false;
  RemovePartRecordOf(theme);
  m_lstRetired.RemoveAt(pos);
  DestroyTheme(theme);
  return true;
}

// Has a side effect: once the voice is found to have ended, the handle is dropped, so later calls
// such as Pause or Stop do not act on a slot that is no longer this channel's.
bool CThemeChannel::IsTailPlaying(CTheme* theme) {
  if (m_eState != eEnded || theme != m_pHeardTheme || m_pVoice == SND_C_NO_HANDLE) return false;
  if (SND_fn_bTestIsPlayingTransitionSnd(m_pVoice)) return true;
  m_pVoice = SND_C_NO_HANDLE;  // the voice ended and freed its slot
  return false;
}

// Retired themes keep the channel alive too. The theme being heard has no test of its own: after a
// change has been scheduled, it is on the retired list until it is cleaned up.
bool CThemeChannel::CanDelete() const {
  return m_pCurrentTheme == nullptr && m_pNextTheme == nullptr && m_lstRetired.IsEmpty();
}

bool CThemeChannel::IsThemeUsed(CTheme* theme) const {
  return theme != nullptr &&
         (theme == m_pCurrentTheme || theme == m_pNextTheme || m_lstRetired.Find(theme) != nullptr);
}

// The sum waits here until a theme change becomes audible. EffectiveTransition then passes it to
// the new theme as its cumulative position and sets it back to 0.
void CThemeChannel::AddPending(float position) { m_fPendingPos = SND_AddThemeLength(m_fPendingPos, position); }

// ---- Requests ---------------------------------------------------------------------------------------

void CThemeChannel::SetNextTheme(CTheme* theme, _SoundParam* param) {
  // Kept as a copy because the notifications sent at later part boundaries still need the object,
  // event, game object, user data and request id. A null param leaves the previous values in
  // place.
  if (param != nullptr) m_stParam = *param;
  if (m_pCurrentTheme == nullptr) {
    m_pCurrentTheme = theme;
  } else {
    // Only one theme can wait. A newer request stops and retires the waiting one, which never gets
    // heard, and takes its place.
    if (m_pNextTheme != nullptr) {
      m_pNextTheme->Stop();
      Retire(m_pNextTheme);
    }
    m_pNextTheme = theme;
    // A synchronised change starts its fade at the request and not at the boundary, since the
    // chosen tracks have to go down while the current part is still playing.
    if (m_pCurrentTheme->GetTransitionType() == ThemeRes::kTransitionSynchronised) StartFadeOut();
  }
  // Without a param the theme has no starting part, and GetNextPart then uses its first part or,
  // for a synchronised change, the index after the one the current theme has reached.
  theme->SetStartingPartIdx(param != nullptr ? param->ulRequestWord : SND_C_THEME_NO_STARTING_PART);
}

void* CThemeChannel::Play(_SoundParam* param, int32_t priority, int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
  // Stored for EffectiveTransition, which asks for wave markers at each boundary without being
  // given any parameters.
  m_stWaveMarkerParams.pvSubjectKey = param->pvObjectType;
  m_stWaveMarkerParams.pvGameObject = param->pvGameObject;
  CTheme* theme = m_pCurrentTheme;
  CThemePart* first = nullptr;
  if (theme != nullptr && theme->GetStartingPartIdx() != SND_C_THEME_NO_STARTING_PART) {
    float position = 0.0f;
    first = theme->GetPartFromIdx(theme->GetStartingPartIdx(), position);
    // The played index starts from the requested one, so that a synchronised follower lines up
    // with it: starting at index 4 makes GetNextPart take index 5 of the next theme.
    theme->SetNbPlayedPart(theme->GetStartingPartIdx());
    AddPending(position);
  } else if (theme != nullptr) {
    first = theme->GetFirstPart();
  }
  // A channel that ended before plays again from the start: the evaluation below sets its state.
  m_eState = eCreated;
  m_pScheduledPart = m_pHeardPart = nullptr;
  // Called for the state it writes through its argument; the part it returns is not used. The part
  // to start with was chosen above.
  GetNextPart(m_eState);
  if (m_eState == eSynchronised) StartFadeOut();
  const _tduRefRes firstRef = first != nullptr ? first->GetRefRes() : _tduRefRes{0};
  const _tduRefRes themeRef = theme != nullptr ? theme->GetThemeRefRes() : _tduRefRes{0};
  // A voice left from a theme that ended by itself no longer plays: the theme gets a new one.
  if (m_pVoice != SND_C_NO_HANDLE && !SND_fn_bSetParamTransitionSnd(m_pVoice, param, chain)) m_pVoice = SND_C_NO_HANDLE;
  if (m_pVoice == SND_C_NO_HANDLE) {
    // The voice is given this channel, so that it can report its imminent and effective
    // transitions back to it.
    m_pVoice = SND_fn_lPlayTransitionSnd(themeRef, firstRef, _tduRefRes{0}, param, priority, dropWhenQuiet, this,
                                         chain);
    if (m_pVoice == SND_C_NO_HANDLE) {
      // The theme the game will never get a handle for goes now.
      DestroyTheme(theme);
      m_eState = eEnded;
      return SND_C_NO_HANDLE;
    }
    PushResourceNotification(themeRef);
    PushResourceNotification(themeRef, firstRef);
  } else if (!SND_fn_bSetNextTransitionSnd(m_pVoice, firstRef)) {
    // The existing voice refused the part. The theme is retired and not destroyed, as the caller
    // still gets a voice handle back and may go on asking about the theme.
    Retire(m_pCurrentTheme);
    m_pCurrentTheme = nullptr;
    m_eState = eEnded;
    return m_pVoice;
  }
  m_pHeardTheme = theme;
  theme->SetPlaying(1);
  // As the only record it is head and tail at once, which marks this part as the one being heard.
  // Each later part is added in front of it by TransitToNextPart.
  m_lstPartInfos.AddHead({first, theme});
  m_pScheduledPart = m_pHeardPart = first;
  return m_pVoice;
}

// ---- Choosing parts ---------------------------------------------------------------------------------

bool CThemeChannel::IsLoadedPart(const CThemePart* part) const {
  // The lock covers the whole check, since the native pointer and the words read through it are
  // used only while it is held.
  if (part == nullptr) return false;
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = part->GetRefRes().GetNativePtr();
  if (res == nullptr) return false;
  const uint32_t type = SndRes::Type(res);
  if (type != SND_C_RES_SAMPLE && type != SND_C_RES_MULTITRACK) return false;
  // A streamed part without a prefetched head has no sound data in memory to wait for, so it
  // counts as ready. All other parts need their sound data object loaded.
  if (IsStreamedRes(res) && !HasPrefetchRes(res)) return true;
  return SndDataRef{SndRes::NativeWord(res, RL::kSndData)}.IsLoaded();
}

// Chooses the next part and reports the reason in kind, but schedules nothing; TransitToNextPart
// does that. Its one lasting change to the channel is the position added to m_fPendingPos. Play
// passes m_eState itself as kind, so the test for eEnded must stay ahead of any write to kind.
CThemePart* CThemeChannel::GetNextPart(eThemeChannelState& kind) {
  if (m_eState == eEnded) return nullptr;
  CThemePart* part = nullptr;
  CTheme* current = m_pCurrentTheme;
  if (m_pNextTheme != nullptr && current != nullptr) {
    const bool synchronised = current->GetTransitionType() == ThemeRes::kTransitionSynchronised;
    CThemePart* outro = current->GetOuttroPart();
    // The outro plays once before the next theme, whatever part of it the request starts at.
    const bool outroNext = outro != nullptr && outro != m_pScheduledPart && !current->IsOuttroPlayed();
    const uint32_t start = m_pNextTheme->GetStartingPartIdx();
    float position = 0.0f;
    if (synchronised) {
      // A start index given with the request wins. Otherwise the new theme goes on one index past
      // the current one: when GetNbPlayedPart gives 2, part index 3 of the next theme is taken,
      // with no outro in between.
      const uint32_t index = start != SND_C_THEME_NO_STARTING_PART ? start : current->GetNbPlayedPart() + 1;
      part = m_pNextTheme->GetPartFromIdx(index, position);
      AddPending(position);
      kind = eSynchronised;
    } else if (outroNext) {
      // The next theme stays waiting while the outro plays. TransitToNextPart marks the outro as
      // played, so at the following boundary this case no longer applies and one of the two below
      // is taken.
      part = outro;
      kind = eOutro;
    } else if (start != SND_C_THEME_NO_STARTING_PART) {
      part = m_pNextTheme->GetPartFromIdx(start, position);
      AddPending(position);
      kind = eNextTheme;
    } else {
      part = m_pNextTheme->GetFirstPart();
      kind = eNextTheme;
    }
  } else if (current != nullptr) {
    // Nothing scheduled yet means the theme is at its beginning. Otherwise the theme derives the
    // successor from the scheduled part and not the heard one, as the choice is made before the
    // boundary is reached.
    part = m_pScheduledPart == nullptr ? current->GetFirstPart() : current->GetNextPart(m_pScheduledPart);
    kind = eNextPart;
    if (part == nullptr) {
      CThemePart* outro = current->GetOuttroPart();
      // The outro has been used up or does not exist, so the theme is over. Testing the scheduled
      // part as well keeps the outro from following itself.
      if (outro == nullptr || current->IsOuttroPlayed() || m_pScheduledPart == outro) {
        kind = eEnded;
        return nullptr;
      }
      kind = eOutro;
      return outro;
    }
  }
  // A part whose data is not loaded ends the music here instead of being waited for. This also
  // catches the null part left when there is no current theme.
  if (!IsLoadedPart(part)) {
    kind = eEnded;
    return nullptr;
  }
  return part;
}

// Commits the choice of GetNextPart ahead of the boundary: it moves the scheduled part, hands it
// to the voice and records it. The heard part and heard theme stay as they are until
// EffectiveTransition.
void CThemeChannel::TransitToNextPart() {
  eThemeChannelState kind = m_eState;
  CThemePart* part = GetNextPart(kind);
  if (part == nullptr) {
    // The theme is only retired, because its last part is normally still sounding. The state
    // eEnded then makes later calls choose nothing.
    if (m_pCurrentTheme != nullptr) Retire(m_pCurrentTheme);
    m_pCurrentTheme = nullptr;
    m_eState = eEnded;
    return;
  }
  if (m_pCurrentTheme == nullptr) return;
  if (kind == eNextTheme || kind == eSynchronised) {
    const uint32_t start = m_pNextTheme->GetStartingPartIdx();
    if (start != SND_C_THEME_NO_STARTING_PART) {
      // The index is stored on the new theme, so that its own successors and a later synchronised
      // change count from the right place.
      m_pNextTheme->SetNbPlayedPart(start);
    } else if (kind == eSynchronised) {
      m_pNextTheme->SetNbPlayedPart(m_pCurrentTheme->GetNbPlayedPart() + 1);
    }
    m_pScheduledPart = part;
    // The old theme is still the heard one at this point. The retired list keeps it alive for its
    // part record, which EffectiveTransition reads at the boundary.
    Retire(m_pCurrentTheme);
    m_pCurrentTheme = m_pNextTheme;
    m_pNextTheme = nullptr;
  } else {
    if (kind == eOutro) m_pCurrentTheme->SetPartOuttroToPlayed();
    m_pScheduledPart = part;
  }
  if (!SND_fn_bSetNextTransitionSnd(m_pVoice, part->GetRefRes())) {
    Retire(m_pCurrentTheme);
    m_pCurrentTheme = nullptr;
    m_eState = eEnded;
    return;
  }
  // With the next part handed over, SynchroTheme may start a fade that StartFadeOut held back for
  // lack of time in the previous part.
  m_ulFadeOutHeld = 0;
  if (!m_lstPartInfos.AddHead({part, m_pCurrentTheme})) {
    // Without its record the part could not be followed: the channel ends at this boundary.
    Retire(m_pCurrentTheme);
    m_pCurrentTheme = nullptr;
    m_eState = eEnded;
  }
}

// Runs when the voice crosses a boundary. The tail record is the part that just ended and the one
// before it is the part now heard: with B at the head and A at the tail, A has ended, B is heard,
// and removing the tail leaves B alone. A lone record means that nothing follows.
void CThemeChannel::EffectiveTransition() {
  if (m_lstPartInfos.IsEmpty()) return;
  m_pHeardPart = m_pScheduledPart;
  const stPartInfo ended = m_lstPartInfos.GetTail();
  SND_POSITION before = sndCList<stPartInfo>::Previous(m_lstPartInfos.GetTailPosition());
  CTheme* heardTheme = before != nullptr ? m_lstPartInfos.GetAt(before).theme : ended.theme;
  if (ended.theme != nullptr) {
    SND_fn_bGetWaveMarkerOccurenceListTransitionSnd(m_pVoice, m_stWaveMarkerParams);
    ended.theme->EffectiveTransition(ended.part);
  }
  // An ended channel plays nothing after this part: its theme has finished even when the part was not
  // its last (a next part was refused), and must not report playing any more.
  if (m_eState == eEnded && before == nullptr && ended.theme != nullptr) ended.theme->Stop();
  // After eEnded no new part has become audible, so neither the voice nor the game is told of one.
  if (m_eState != eEnded && m_pHeardPart != nullptr) {
    SND_EffectiveTransition(m_pVoice, m_pHeardPart->GetRefRes());
    if (heardTheme != nullptr) PushResourceNotification(heardTheme->GetThemeRefRes(), m_pHeardPart->GetRefRes());
  }
  // Only a change of theme comes in here, not a step between two parts of one theme. The old theme
  // stops reporting that it plays, which lets CleanRetired delete it later, and the new one starts
  // doing so.
  if (before != nullptr && heardTheme != ended.theme && heardTheme != nullptr) {
    if (m_ulFadeInPending != 0) StartFadeIn();
    if (ended.theme != nullptr) ended.theme->Stop();
    m_pHeardTheme = heardTheme;
    heardTheme->SetPlaying(1);
    PushResourceNotification(heardTheme->GetThemeRefRes());
    // With nothing pending, the new theme keeps the cumulative position it already has.
    if (m_fPendingPos != 0.0f) {
      heardTheme->SetCumulPos(m_fPendingPos);
      m_fPendingPos = 0.0f;
    }
  }
  m_lstPartInfos.RemoveTail();
  // The boundary is behind, so the flag is lowered for the next imminent transition.
  m_ulImminentReceived = 0;
}

// ---- Theme-change fades -----------------------------------------------------------------------------

int32_t CThemeChannel::TimeLeft() const {
  if (m_pScheduledPart == nullptr) return 0;
  const float length = SND_fn_fGetLengthSnd(m_pScheduledPart->GetRefRes());
  const float position = SND_fn_fGetPosTransitionSnd(m_pVoice);
  // An unknown length or position gives 0, which SynchroTheme takes as a fade that is already due.
  if (length == -1.0f || position == -1.0f || position == -2.0f) return 0;
  // Each value is converted before subtracting. A length of 10.0 s at position 7.5 s gives 655360
  // - 491520 = 163840, which is 2.5 s in 16.16.
  return SND_fn_rConvertFloatTimeToRealTime(length) - SND_fn_rConvertFloatTimeToRealTime(position);
}

// Fades the tracks selected by the theme's mask. With others set, the remaining tracks are put to
// volume 0 with no fade time. For mask 5 and three tracks, tracks 0 and 2 fade and track 1 is set
// at once.
void CThemeChannel::FadeMaskedTracks(int32_t volume, int32_t duration, bool others) {
  if (m_pCurrentTheme == nullptr || m_pScheduledPart == nullptr) return;
  uint32_t tracks, channel, mask;
  _SND_tdeFadeType type;
  {
    // Everything needed is copied out inside this block, so the lock is no longer held while the
    // fades are started.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* part = m_pScheduledPart->GetRefRes().GetNativePtr();
    const _tdstBlockResourceMem* theme = m_pCurrentTheme->GetThemeRefRes().GetNativePtr();
    if (part == nullptr || theme == nullptr || SndRes::Type(part) != SND_C_RES_MULTITRACK) return;
    tracks = SndMultitrackRes::TrackCount(part) & 0xFFFFu;
    channel = SndMultitrackRes::Channel(part);
    mask = ThemeRes::TrackMask(theme);
    type = ThemeRes::FadeType(theme);
  }
  // The mask has 32 bits, so tracks from 32 upwards are not reached; shifting by 32 or more would
  // be undefined.
  for (uint32_t n = 0; n < tracks && n < 32; ++n) {
    if ((mask >> n & 1u) != 0) {
      SND_fn_vStartIndexFadeSnd(volume, duration, type, static_cast<int32_t>(n), channel);
    } else if (others) {
      SND_fn_vStartIndexFadeSnd(0, 0, type, static_cast<int32_t>(n), channel);
    }
  }
}

namespace {
bool IsMultitrackPart(const CThemePart* part) {
  if (part == nullptr) return false;
  Rulo::DataLockGuard guard;
  return SndRes::Type(part->GetRefRes().GetNativePtr()) == SND_C_RES_MULTITRACK;
}
// Passes the theme's resource to one of the ThemeRes readers under the lock and returns the word
// by value, so no native pointer leaves the lock.
int32_t ThemeWord(const CTheme* theme, int32_t (*read)(const _tdstBlockResourceMem*)) {
  Rulo::DataLockGuard guard;
  return read(theme->GetThemeRefRes().GetNativePtr());
}
}  // namespace

// Only multitrack parts have tracks to fade, so for other parts no flag is set and the change
// happens without fades.
void CThemeChannel::StartFadeOut() {
  if (m_pCurrentTheme == nullptr || !IsMultitrackPart(m_pScheduledPart)) return;
  const int32_t duration = ThemeWord(m_pCurrentTheme, ThemeRes::FadeOutDuration);
  uint32_t atOnce;
  {
    Rulo::DataLockGuard guard;
    atOnce = ThemeRes::FadeOutAtOnce(m_pCurrentTheme->GetThemeRefRes().GetNativePtr());
  }
  if (atOnce != 0) {
    FadeMaskedTracks(SND_C_PARAM_VOLUME_FLOOR, duration, false);
    // Remembered until the new theme is heard, when EffectiveTransition calls StartFadeIn.
    m_ulFadeInPending = 1;
    return;
  }
  const int32_t left = TimeLeft();
  // There is time for the whole fade before the part ends, so SynchroTheme starts it later. With a
  // fade of 2 s (131072) and 2.5 s left (163840) it waits until at most 131072 remains.
  if (left > duration) {
    m_ulFadeOutPending = 1;
  } else if (!m_lstPartInfos.IsEmpty()) {
    m_ulFadeOutPending = 1;
    // Too little of this part is left for the full fade. The hold keeps SynchroTheme from starting
    // it until TransitToNextPart has given the voice another part.
    m_ulFadeOutHeld = 1;
  } else {
    FadeMaskedTracks(SND_C_PARAM_VOLUME_FLOOR, left, false);
    m_ulFadeInPending = 1;
  }
}

// Has to be called repeatedly while the theme plays, as it compares the time left afresh on each
// call and starts the waiting fade once that is no more than the fade-out duration.
void CThemeChannel::SynchroTheme() {
  if (m_ulFadeOutPending == 0 || m_ulFadeOutHeld != 0) return;
  if (m_pCurrentTheme == nullptr || !IsMultitrackPart(m_pScheduledPart)) return;
  const int32_t left = TimeLeft();
  if (left > ThemeWord(m_pCurrentTheme, ThemeRes::FadeOutDuration)) return;
  // Uses the time left as the fade time, so that the tracks reach the floor as the part ends even
  // if this call comes a little late.
  FadeMaskedTracks(SND_C_PARAM_VOLUME_FLOOR, left, false);
  m_ulFadeOutPending = 0;
  m_ulFadeInPending = 1;
}

void CThemeChannel::StartFadeIn() {
  if (m_pCurrentTheme != nullptr && IsMultitrackPart(m_pScheduledPart))
    FadeMaskedTracks(0, ThemeWord(m_pCurrentTheme, ThemeRes::FadeInDuration), true);
  // Lowered even when there was nothing to fade, so that a later theme change does not pick up an
  // old request.
  m_ulFadeInPending = 0;
}

// ---- Control and queries ----------------------------------------------------------------------------

void CThemeChannel::Stop(CTheme* theme) {
  // Ends the whole channel, whichever of its themes is given. Current and next are retired first,
  // so the given theme is then found on the retired list and deleted; the others stay there until
  // they are cleaned up or the channel is destroyed.
  if (m_pVoice != SND_C_NO_HANDLE) SND_fn_vStopTransitionSnd(m_pVoice);
  m_pVoice = SND_C_NO_HANDLE;
  m_pHeardTheme = nullptr;
  for (CTheme* t : {m_pCurrentTheme, m_pNextTheme}) {
    if (t == nullptr) continue;
    t->Stop();
    Retire(t);
  }
  m_pCurrentTheme = m_pNextTheme = nullptr;
  if (SND_POSITION pos = m_lstRetired.Find(theme)) {
    theme->Stop();
    RemovePartRecordOf(theme);
    m_lstRetired.RemoveAt(pos);
    DestroyTheme(theme);
  }
  m_lstPartInfos.RemoveAll();
  m_pHeardPart = m_pScheduledPart = nullptr;
  m_eState = eEnded;
}

bool CThemeChannel::SetParam(CTheme* theme, _SoundParam* param, const RULOFXCHAININFO& chain) {
  // False here means that the theme had finished and has just been deleted.
  if (CleanRetired(theme)) return false;
  // The parameters reach the voice only through the theme being heard. For a waiting or retired
  // theme nothing is applied and the call still succeeds.
  if (theme != m_pHeardTheme) return true;
  const bool isNext = theme == m_pNextTheme;
  const bool ok = m_pVoice != SND_C_NO_HANDLE && SND_fn_bSetParamTransitionSnd(m_pVoice, param, chain);
  if (!ok) {
    // The voice no longer accepts parameters, so its handle is dropped and the theme is deleted
    // below. The caller's pointer is dead after this.
    m_pVoice = SND_C_NO_HANDLE;
    if (SND_POSITION pos = m_lstRetired.Find(theme)) {
      theme->SetPlaying(0);
      m_lstRetired.RemoveAt(pos);
    } else {
      RemovePartRecordOf(theme);
    }
    // isNext was read before this point because DestroyTheme clears m_pNextTheme when it is the
    // same theme.
    DestroyTheme(theme);
  }
  return isNext ? true : ok;
}

bool CThemeChannel::IsThemePlaying(CTheme* theme, const CWaveMarkerParams& params) {
  if (theme == nullptr) return false;
  // An all-ones subject key leaves out the marker query, so a caller can ask only whether the
  // theme plays.
  if (params.pvSubjectKey != reinterpret_cast<void*>(~static_cast<uintptr_t>(0)) &&
      theme->GetPlaying() != 0 && m_pVoice != SND_C_NO_HANDLE)
    SND_fn_vGetWaveMarkerOccurenceListSnd(m_pVoice, params);
  // A theme that is not retired counts as playing, even one still waiting for its turn. For a
  // non-null theme, false means that it has just been deleted.
  return !CleanRetired(theme);
}

float CThemeChannel::GetPosTheme(CTheme* theme) {
  // The voice position belongs to the heard theme alone, so other themes answer with their stored
  // position, and null gives -1.
  if (theme != m_pHeardTheme || theme == nullptr) return theme != nullptr ? theme->GetPos() : -1.0f;
  if (m_pVoice == SND_C_NO_HANDLE) return -1.0f;
  const float cumulative = theme->GetPos();
  if (cumulative < 0.0f) return cumulative;
  float position = SND_fn_fGetPosTransitionSnd(m_pVoice);
  // Negative results from the voice count as the start of the part, so they do not pull the sum
  // below the cumulative position.
  if (position < 0.0f) position = 0.0f;
  if (m_pHeardPart != nullptr) {
    const float length = SND_fn_fGetLengthSnd(m_pHeardPart->GetRefRes());
    // Keeps the position inside the heard part when its length is known. With a cumulative 12.0 s
    // and a length of 4.0 s, a voice position of 3.5 gives 15.5 and one of 4.2 gives 16.0.
    if (length >= 0.0f && position > length) position = length;
  }
  return cumulative + position;
}

bool CThemeChannel::GetWaveMarkerOccurenceList(const CWaveMarkerParams& params) {
  return SND_fn_vGetWaveMarkerOccurenceListSnd(m_pVoice, params);
}

bool CThemeChannel::IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) {
  if (m_eState == eEnded) return false;
  if (m_pHeardPart != nullptr && RefReferences(m_pHeardPart->GetRefRes(), id, kind)) return true;
  // The part that would come next, asked without changing what the channel will choose.
  const float pending = m_fPendingPos;
  eThemeChannelState kind2 = m_eState;
  CThemePart* next = GetNextPart(kind2);
  m_fPendingPos = pending;
  return next != nullptr && RefReferences(next->GetRefRes(), id, kind);
}

void CThemeChannel::Pause() {
  if (m_pVoice != SND_C_NO_HANDLE) SND_fn_vPauseTransitionSnd(m_pVoice);
}

void CThemeChannel::Resume() {
  if (m_pVoice != SND_C_NO_HANDLE) SND_fn_vResumeTransitionSnd(m_pVoice);
}

// ---- Notifications ------------------------------------------------------------------------------------

void CThemeChannel::PushResourceNotification(_tduRefRes theme, _tduRefRes part) {
  // Without a hook there is nobody to tell, so the resource is not even read.
  const Rulo::Private::SndPlayNotifyHooks& hooks = Rulo::Private::GetSndPlayNotifyHooks();
  if (hooks.pushResourcePlay == nullptr) return;
  const bool all = hooks.allSampleResourceCallbacks != nullptr && hooks.allSampleResourceCallbacks();
  uint32_t notify = 0, value = 0;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = part.GetNativePtr();
    const uint32_t type = SndRes::Type(res);
    if (type == SND_C_RES_SAMPLE) {
      notify = SndRes::Word(res, SndRes::Sample::kNotify);
      value = SndRes::Word(res, SndRes::Sample::kNotifyValue);
    } else if (type == SND_C_RES_MULTITRACK) {
      notify = SndMultitrackRes::Notify(res);
      value = SndMultitrackRes::NotifyValue(res);
    } else {
      return;
    }
  }
  // One of the two is enough: the resource's own notify flag, or the hook that asks for callbacks
  // on every sample resource.
  if (notify == 0 && !all) return;
  // Called after the lock has been released, with values copied out under it, so the hook does not
  // run inside the data lock.
  hooks.pushResourcePlay(m_stParam.pvObjectType, part.GetObjectId(), theme.GetObjectId(), m_stParam.pvEvent,
                         m_stParam.pvGameObject, m_stParam.pvUserData, m_stParam.lSoundRequestId, value);
}

void CThemeChannel::PushResourceNotification(_tduRefRes theme) {
  const Rulo::Private::SndPlayNotifyHooks& hooks = Rulo::Private::GetSndPlayNotifyHooks();
  if (hooks.pushResourcePlay == nullptr) return;
  const bool all = hooks.allSampleResourceCallbacks != nullptr && hooks.allSampleResourceCallbacks();
  uint32_t notify, value;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = theme.GetNativePtr();
    if (res == nullptr) return;
    notify = ThemeRes::Notify(res);
    value = ThemeRes::NotifyValue(res);
  }
  if (notify == 0 || !all) return;
  // The theme takes the place of the played resource here, and 0xFFFFFFFF stands where the other
  // overload passes the id of the owning theme.
  hooks.pushResourcePlay(m_stParam.pvObjectType, theme.GetObjectId(), 0xFFFFFFFFu, m_stParam.pvEvent,
                         m_stParam.pvGameObject, m_stParam.pvUserData, m_stParam.lSoundRequestId, value);
}

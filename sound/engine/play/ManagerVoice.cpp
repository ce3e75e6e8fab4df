// Manager voices and the tool voice (see ManagerVoice.h).
#include "sound/engine/play/ManagerVoice.h"

#include <cstring>
#include <new>

#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/LoopingPath.h"
#include "sound/engine/play/ManagerHardwareVoice.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/MultitrackPath3D.h"
#include "sound/engine/play/Theme.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndmic.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"

namespace {

// Removes and destroys manager voices, and builds, connects and drives the tool path of a tool
// voice. The constructor decides for each output whether it feeds the master mixer or a hardware
// stream tool; Play then creates the path and connects its last tools accordingly. m_pOutputs
// records each connection, and its idle values tell the disconnecting code what is left to undo.
// Software outputs are updated in SetParam, hardware ones in InternalSetParam, which takes a
// packed array holding parameters for the hardware outputs alone. A path that is done is destroyed
// by the playing test itself, so the path pointer must be tested again after it.
const Rulo::Private::SndManagerHooks& Hooks() { return Rulo::Private::GetSndManagerHooks(); }

// Outputs go to hardware stream tools when the renderer has them (through the virtual player).
bool RendererHasHardwareStreams() {
  return Hooks().hwStreamNew != nullptr && Hooks().isHardwareStreamToolSupported != nullptr &&
         Hooks().isHardwareStreamToolSupported();
}

TAdder* MasterMixer() {
  const ToolExt* ext = SND_GetToolExt();
  return ext != nullptr ? ext->GetMasterMixer() : nullptr;
}

// Whether the resource may play on hardware stream tools, for the parameters' no-position flag: a
// sample by its routing words, a multitrack when one of its tracks is a positioned mono track or its
// hardware stream flag is set, a theme when every part may (themes nest: the depth is bounded).
// Synthesis voices decide for themselves.
bool IsHardwareStreamToolCompatibleResource(const _tdstBlockResourceMem* res, const _SoundParam& param,
                                            uint32_t depth = 0) {
  if (res != nullptr && SndRes::Type(res) == SND_C_RES_THEME) {
    const uint32_t parts = ThemeRes::PartCount(res);
    // An empty theme fails, and so does a theme at depth 8: the outermost is at depth 0, so at
    // most eight nested levels are examined.
    if (parts == 0 || depth >= 8) return false;
    for (uint32_t i = 0; i < parts; ++i)
      if (!IsHardwareStreamToolCompatibleResource(ThemeRes::Part(res, i).ref.GetNativePtr(), param, depth + 1))
        return false;
    return true;
  }
  if (res != nullptr && SndRes::Type(res) == SND_C_RES_MULTITRACK) {
    // One suitable track is enough here; IsMultitrackResHWStreamToolCompatible later decides for
    // each output on its own.
    for (uint32_t i = 0; i < SndRes::Multitrack::TrackCount(res); ++i) {
      const _tdstMultiTrackElement track = SndRes::Multitrack::Element(res, i);
      if (track.Is3DTrack() && track.ulNbChannels == 1) return true;
    }
    return SndRes::Multitrack::IsHardwareStream(res);
  }
  if (res == nullptr || SndRes::Type(res) != SND_C_RES_SAMPLE) return false;
  const bool mono = SndRes::Channels(res) == 1;
  // A positioned mono sample passes by the last test alone. A stereo one passes only by its effect
  // send or by a speaker word other than 7, since both other tests require mono.
  return SndRes::Word(res, SndRes::Sample::kEffectSend) != 0 || SndRes::Word(res, SndRes::Sample::kSpeaker) != 7 ||
         (mono && SndRes::Word(res, SndRes::Sample::kRemoteSpeaker) != 0) ||
         (mono && (param.ulFlags & SND_C_PARAM_NO_POSITION) == 0);
}

// Whether track `output` of a multitrack (of a theme: of its first part) may stream to hardware: a
// positioned mono track, or any track of a multitrack whose hardware stream flag is set.
bool IsMultitrackResHWStreamToolCompatible(const _tdstBlockResourceMem* res, uint32_t output) {
  // A theme is resolved to the resource it plays first, so the output number indexes the tracks of
  // that multitrack.
  const _tdstBlockResourceMem* first = SND_GetFirstPlayedResource(res);
  if (first == nullptr || SndRes::Type(first) != SND_C_RES_MULTITRACK) return false;
  const _tdstMultiTrackElement track = SndRes::Multitrack::Element(first, output);
  return (track.Is3DTrack() && track.ulNbChannels == 1) || SndRes::Multitrack::IsHardwareStream(first);
}

// A hardware output's path plays neutral: the real parameters (occlusion included) go to the stream tool.
void MakeNeutral(_SoundParam& p) {
  // With the real values here, volume, pitch and pan would be applied in the path and once more by
  // the stream tool.
  p.rVol = 0;
  p.rPitch = 0x10000;
  p.ucPan = 64;
  p.ulFlags |= SND_C_PARAM_NO_POSITION;
  std::memset(&p.stOccObst, 0, sizeof p.stOccObst);
}

}  // namespace

// ---- Base -----------------------------------------------------------------------------------------

RuloVector<ManagerVoice*>& ManagerVoice::List() {
  // Never destroyed: voices may still be deleted while the process ends.
  alignas(RuloVector<ManagerVoice*>) static unsigned char storage[sizeof(RuloVector<ManagerVoice*>)];
  // Only the pointer is a static object, so the first call builds the list in the storage and no
  // destructor is registered for it.
  static RuloVector<ManagerVoice*>* list = new (storage) RuloVector<ManagerVoice*>();
  return *list;
}

void ManagerVoice::DeleteManagerVoice(ManagerVoice* voice) {
  RuloVector<ManagerVoice*>& list = List();
  // The voice leaves the list before it is destroyed, so a later walk cannot meet a dead pointer.
  // Going backwards keeps the remaining indices valid after an erase.
  for (uint32_t i = list.Size(); i-- > 0;)
    if (list[i] == voice) list.Erase(i);
  if (list.Size() == 0) list.Resize(0);
  if (voice == nullptr) return;
  // The destructor is called by hand and the memory goes to SndTool::Free, so a voice must have
  // been constructed in memory from SndTool::Alloc; a plain delete would not match.
  voice->~ManagerVoice();
  SndTool::Free(voice);
}

ManagerVoice::ManagerVoice(int32_t isToolVoice, const SndResourceHandle& res, int32_t priority, int32_t dropWhenQuiet)
    : WaveMarkerVoice(res), m_hResource(res), bIsToolVoice(isToolVoice), m_lPriority(priority),
      m_lDropWhenQuiet(dropWhenQuiet) {}

void ManagerVoice::RetrieveWaveMarkers(float position, const _SoundParam& param) {
  CWaveMarkerParams query;
  query.pvSubjectKey = param.pvObjectType;
  query.pvGameObject = param.pvGameObject;
  query.pvUserData = param.pvUserData;
  RetrieveWaveMarkerList(position, param.pvObjectType, query);
}

ManagerVoice::~ManagerVoice() = default;

// Answers whether this voice's resource is the given object or names it as its data. The lock is
// held throughout because the native pointers are read under it.
bool ManagerVoice::IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
  if (res == nullptr) return false;
  // The registry's id of the entry is the resource's id.
  if (kind == SND_AtomicType_Resource && m_hResource.GetObjectId() == id) return true;
  if (kind != SND_AtomicType_SndData && kind != SND_AtomicType_StreamedSndData) return false;
  const uint32_t type = SndRes::Type(res);
  if (type != SND_C_RES_SAMPLE && type != SND_C_RES_MULTITRACK) return false;
  const _SND_tdstToolSourceFormat f =
      type == SND_C_RES_SAMPLE ? SndRes::SourceFormat(res) : SndRes::Multitrack::SourceFormat(res);
  // Stays 0 when the format has no data of the kind asked for, for example streamed data of a
  // resource held wholly in memory, and the answer is then false.
  uint32_t looked = 0;
  if (f.bStreamed != 0) {
    // The prefetched head counts only when the memory handle is set too, the same condition
    // IsDataPresent uses for a streamed sample.
    if (kind == SND_AtomicType_SndData && f.hMemoryData != 0) looked = f.hPrefetchData;
    if (kind == SND_AtomicType_StreamedSndData) looked = f.hStreamData;
  } else if (kind == SND_AtomicType_SndData) {
    looked = f.hMemoryData;
  }
  const Rulo::UnionFriendlyObjectHandle<SndData> data{looked};
  return looked != 0 && data.GetNativePtr() != nullptr && data.GetObjectId() == id;
}

// ---- Tool voice -------------------------------------------------------------------------------------

ManagerToolVoice::ManagerToolVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority,
                                   int32_t dropWhenQuiet)
    : ManagerVoice(1, res, priority, dropWhenQuiet), m_stMtt3D(param.pvObjectType) {
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    bHwStreamCompatible = IsHardwareStreamToolCompatibleResource(r, param) ? 1 : 0;
    const uint32_t type = SndRes::Type(r);
    // A theme matches none of these three tests, so its path kind keeps its initial value and
    // CreatePath refuses it.
    if (type == SND_C_RES_SAMPLE) m_ePathKind = SndRes::IsLooping(r) ? ePathLooping : ePathOneShot;
    if (type == SND_C_RES_SILENCE) m_ePathKind = ePathOneShot;
    if (type == SND_C_RES_MULTITRACK) m_ePathKind = SndRes::Multitrack::IsLooping(r) ? ePathLooping : ePathOneShot;
    // A 3D multitrack, or a theme that starts with one, keeps its tracks apart: one output each.
    const _tdstBlockResourceMem* first = SND_GetFirstPlayedResource(r);
    if ((type == SND_C_RES_MULTITRACK || type == SND_C_RES_THEME) && first != nullptr &&
        SndRes::Type(first) == SND_C_RES_MULTITRACK && SndRes::Multitrack::Has3DTrack(first)) {
      bMultitrack3D = 1;
      m_ulNbOutputs = SndRes::Multitrack::TrackCount(first);
    }
  }
  // The memory is raw: each output is assigned in the loop at the end, and the occlusion states
  // are zeroed below.
  m_pOutputs = static_cast<ToolVoiceOutput*>(SndTool::Alloc(sizeof(ToolVoiceOutput) * m_ulNbOutputs));
  m_pSWOccObst = static_cast<_tdstSWOccObst*>(SndTool::Alloc(sizeof(_tdstSWOccObst) * m_ulNbOutputs));
  // Both arrays or neither: after a failure the voice has no outputs, the loops over them do
  // nothing and CreatePath returns false.
  if (m_pOutputs == nullptr || m_pSWOccObst == nullptr) {
    SndTool::Free(m_pOutputs);
    SndTool::Free(m_pSWOccObst);
    m_pOutputs = nullptr;
    m_pSWOccObst = nullptr;
    m_ulNbOutputs = 0;
    return;
  }
  // SND_fn_vApplySoftwareOccObst receives its output's entry again at each parameter change, so
  // the entries must start out defined.
  std::memset(m_pSWOccObst, 0, sizeof(_tdstSWOccObst) * m_ulNbOutputs);
  if (bMultitrack3D != 0) {
    // The initial mode comes from the dynamic flag; SetDynamic can change it later.
    m_stMtt3D.InitCallbackObject(Rulo::MakeTuple(param.pvGameObject, param.pvUserData),
                                 (param.ulFlags & SND_C_PARAM_DYNAMIC) != 0 ? 1 : 0);
  }
  const bool streams = RendererHasHardwareStreams() && bHwStreamCompatible != 0;
  for (uint32_t i = 0; i < m_ulNbOutputs; ++i) {
    bool hardware = streams;
    if (hardware && bMultitrack3D != 0) {
      Rulo::DataLockGuard guard;
      // For example, take three tracks where only track 1 is positioned mono and the multitrack's
      // hardware flag is clear. Outputs 0 and 2 go to the mixer, output 1 to a stream tool, and
      // the hardware count rises by one.
      hardware = IsMultitrackResHWStreamToolCompatible(res.GetNativePtr(), i);
    }
    // The idle connection is -1 for a software output and -2 for a hardware one. IsChildConnected
    // and DisConnectChild depend on these two values.
    m_pOutputs[i] = {hardware ? 0u : 1u, hardware ? -2 : -1};
    if (hardware) ++m_ulNbHwStreamOutputs;
  }
}

ManagerToolVoice::~ManagerToolVoice() {
  // Comes first because disconnecting still reads m_pOutputs, freed on the next line.
  DestroyToolPath();
  SndTool::Free(m_pOutputs);
  SndTool::Free(m_pSWOccObst);
}

void ManagerToolVoice::ConvertPublicToPrivateSoundParam(const _SoundParam& in, uint32_t output, _SoundParam& out) const {
  // The work is done on a copy: the game's parameters stay as they were and can be converted again
  // for the next output.
  out = in;
  if (bMultitrack3D != 0) {
    UpdateMultitrack3DSoundParam(output, out);
  } else {
    UpdateSpeakerSoundParam(out);
  }
}

// Speaker 5 of a positioned sound keeps the sound's distance and its rolloff; any other speaker plays the
// sound unpositioned at the speaker, without rolloff.
void ManagerToolVoice::UpdateSpeakerSoundParam(_SoundParam& param) const {
  uint32_t speaker = SND_eSpeakerNone;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = m_hResource.GetNativePtr();
    const uint32_t type = r != nullptr ? SndRes::Type(r) : SND_C_RES_NONE;
    if (type == SND_C_RES_SAMPLE || type == SND_C_RES_THEME) speaker = SND_GetResourceSpeaker(r);
  }
  // Without an assigned speaker, or with a value beyond the enumeration's last, the position and
  // rolloff stay as the game gave them.
  if (speaker == SND_eSpeakerNone || speaker > SND_eSpeakerNone) return;
  const bool keepDistance = speaker == SND_eSpeakerAtListener && (param.ulFlags & SND_C_PARAM_NO_POSITION) == 0;
  PlaceAtSpeaker(param, speaker, keepDistance);
  if (!keepDistance) {
    // Even a sound the game left unpositioned loses the flag here, because the place written by
    // PlaceAtSpeaker has to count.
    param.ulFlags &= ~SND_C_PARAM_NO_POSITION;
    param.ulRolloffId = 0xFFFFFFFFu;
  }
}

// A 3D multitrack's track by its spatial mode: not positioned (3) plays as a 2D sound without rolloff;
// positioned by the game (2) takes its position and occlusion from the multitrack callbacks; placed by
// the user bus (1) asks the multitrack extension's bus callback; placed at a speaker (0) goes to that
// speaker's place around the listener (speaker 5 of a positioned sound keeps its distance), or, with
// speaker buses in hardware, to the listener. No track has Doppler.
void ManagerToolVoice::UpdateMultitrack3DSoundParam(uint32_t output, _SoundParam& param) const {
  param.ulFlags |= SND_C_PARAM_NO_DOPPLER;
  _tdstMultiTrackElement track;
  {
    Rulo::DataLockGuard guard;
    // A theme voice's resource is the theme until its first part is heard.
    track = SndRes::Multitrack::Element(SND_GetFirstPlayedResource(m_hResource.GetNativePtr()), output);
  }
  // No rolloff is the starting value; only the last step of this method replaces it, and it is
  // skipped for unpositioned tracks and plain speaker tracks.
  param.ulRolloffId = 0xFFFFFFFFu;
  if (!track.Is3DTrack()) {
    param.ulFlags |= SND_C_PARAM_NO_POSITION;
    return;
  }
  // Must be worked out before the next statement, which clears the flag tested here; afterwards
  // every track would look positioned by the game.
  const bool keepDistance = track.ulSpatialMode == SND_eMttSpatialSpeaker &&
                            track.ulSpeakerOrBus == SND_eSpeakerAtListener &&
                            (param.ulFlags & SND_C_PARAM_NO_POSITION) == 0;
  param.ulFlags &= ~SND_C_PARAM_NO_POSITION;
  if (track.ulSpatialMode == SND_eMttSpatialSpeaker)
    PlaceAtSpeaker(param, track.ulSpeakerOrBus, keepDistance);
  if (track.ulSpatialMode == SND_eMttSpatial3D) SetMtt3dParam(param, output);
  if (track.ulSpatialMode == SND_eMttSpatialUserBus) {
    // Without the extension the track keeps the position of the sound itself.
    if (const MultitrackExt* ext = SND_GetMultitrackExt())
      ext->CallUserBusCallback(param.pvGameObject, param.pvUserData, track.ulSpeakerOrBus, param.stPos);
  }
  // These are the cases in which the distance to the listener is meaningful, so the track's
  // rolloff applies to them.
  if (track.ulSpatialMode == SND_eMttSpatialUserBus || track.ulSpatialMode == SND_eMttSpatial3D ||
      keepDistance)
    UpdateMttRolloffInSoundParam(param, output, track);
}

// Writes the position for a speaker. With speaker buses in hardware and keepDistance set it
// changes nothing: the sound's own position already holds the distance.
void ManagerToolVoice::PlaceAtSpeaker(_SoundParam& param, uint32_t speaker, bool keepDistance) {
  const Rulo::Private::SndManagerHooks& hooks = Hooks();
  const bool bus = hooks.isSpeakerBusSupported != nullptr && hooks.isSpeakerBusSupported();
  if (!bus) {
    // Read before stPos is overwritten. A sound 12 units away is first put at the speaker's angle,
    // then scaled back to 12 units from the listener.
    const float distance = keepDistance ? SND_GetSoundObjectDistanceToMic(param) : 1.0f;
    const int32_t angle = hooks.getSpeakerBusAngle != nullptr ? hooks.getSpeakerBusAngle(static_cast<int32_t>(speaker)) : 0;
    param.stPos = SND_GetSpeakerPositionFromAngle(static_cast<_SND_tdeAngle>(angle), static_cast<_tdeSpeaker>(speaker));
    // The floor keeps a direction for a sound that sits on the listener: a distance of 0 is scaled
    // to 0.01 instead, so the position does not collapse into the listener's.
    if (keepDistance) SND_ScaleSoundObjectDistanceToMic(param, distance < 0.01f ? 0.01f : distance);
  } else if (!keepDistance) {
    param.stPos = SND_GetMicroPosition();
  }
}

// Replaces position and occlusion with what the multitrack callbacks gave for this track. Tracks
// are matched by id against the output number, the first match wins, and a track without an entry
// keeps the values it came with.
void ManagerToolVoice::SetMtt3dParam(_SoundParam& param, uint32_t output) const {
  Rulo::MTT3DCallbackObject* object = m_stMtt3D.Get();
  if (object == nullptr) return;
  if (object->IsSetMttPos()) {
    const SND_tdstMultitrack3DPosParam& positions = object->GetMttPos();
    // At most 16 entries are read, whatever count the callback reported; a count of 20 is treated
    // as 16.
    const uint32_t count = positions.trackCount < 16 ? positions.trackCount : 16;
    for (uint32_t i = 0; i < count; ++i) {
      if (positions.entries[i].trackId != output) continue;
      param.stPos = positions.entries[i].position;
      break;
    }
  }
  // Occlusion is looked up even when no position was set, since the two are independent.
  const SND_tdstMultitrack3DOccObstParam& occlusion = object->GetOccObst();
  const uint32_t count = occlusion.trackCount < 16 ? occlusion.trackCount : 16;
  for (uint32_t i = 0; i < count; ++i) {
    if (occlusion.entries[i].trackId != output) continue;
    param.stOccObst = occlusion.entries[i].occObst;
    break;
  }
}

void ManagerToolVoice::UpdateMttRolloffInSoundParam(_SoundParam& param, uint32_t output,
                                                    const _tdstMultiTrackElement& track) const {
  // The track's own rolloff goes in first, so each early exit below, and a callback list without
  // this track, leaves it in force.
  param.ulRolloffId = Rulo::UnionFriendlyObjectHandle<tdstRolloff>{track.hRolloff}.GetObjectId();
  Rulo::MTT3DCallbackObject* object = m_stMtt3D.Get();
  // The callback's list is used only if the callback is set and returned non-zero.
  if (object == nullptr || !object->IsSetMttRolloff() || object->GetRolloffReturn() == 0) return;
  const SND_tdstMultitrack3DRolloffParam& rolloffs = object->GetRolloffParam();
  const uint32_t count = rolloffs.trackCount < 16 ? rolloffs.trackCount : 16;
  for (uint32_t i = 0; i < count; ++i) {
    if (rolloffs.entries[i].trackId != output) continue;
    param.ulRolloffId = rolloffs.entries[i].rolloffId;
    break;
  }
}

bool ManagerToolVoice::CreatePath(const _SoundParam& param, const RULOFXCHAININFO& chain) {
  // A voice whose output arrays could not be allocated ends here.
  if (m_pOutputs == nullptr || m_ulNbOutputs == 0) return false;
  TAdder* mixer = MasterMixer();
  if (mixer == nullptr) return false;
  _SND_tdstToolFormat format = {0, 1, 0, 0};
  mixer->GetOutputFormat(format);
  _SoundParam converted;
  // Converted for output 0, which is all a voice with a single output needs;
  // CreateMultitrack3DPath converts again from the original parameters for each track.
  ConvertPublicToPrivateSoundParam(param, 0, converted);
  _SND_tdstToolSourceFormat source = {};
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = m_hResource.GetNativePtr();
    // For example, a mono sample at 32000 Hz on a hardware output gives the format {1, 1, 1,
    // 32000} in place of the mixer's.
    if (m_pOutputs[0].bSoftware == 0 && bMultitrack3D == 0) {
      // A hardware output plays the sound's own channels at its own rate (a multitrack's largest over
      // its tracks), with neutral parameters.
      if (SndRes::Type(r) == SND_C_RES_SAMPLE) format = {1, 1, SndRes::Channels(r), SndRes::Rate(r)};
      if (SndRes::Type(r) == SND_C_RES_MULTITRACK)
        format = {1, 1, SndRes::Multitrack::MaxChannels(r), SndRes::Multitrack::MaxFrequency(r)};
      MakeNeutral(converted);
    }
    // Occlusion is worked into the parameters only for a software output; a hardware one has just
    // had its occlusion cleared and sends the real values to the stream tool.
    if (m_pOutputs[0].bSoftware != 0 && bMultitrack3D == 0) SND_fn_vApplySoftwareOccObst(&m_pSWOccObst[0], &converted);
    if (SndRes::Type(r) == SND_C_RES_SAMPLE) source = SndRes::SourceFormat(r);
    if (SndRes::Type(r) == SND_C_RES_MULTITRACK) source = SndRes::Multitrack::SourceFormat(r);
  }
  // A theme voice builds its path when its transition plays.
  if (m_ePathKind != ePathOneShot && m_ePathKind != ePathLooping) return false;
  // Takes the unconverted parameters, because each track has its own position, occlusion and
  // rolloff.
  if (bMultitrack3D != 0) return CreateMultitrack3DPath(source, format, param, chain);
  if (m_ePathKind == ePathLooping) {
    LoopingPath* looping = nullptr;
    if (Create_LoopingPath(&looping, format, m_hResource, &converted, &chain) != 0) return false;
    m_pPath = looping;
    return true;
  }
  if (m_ePathKind != ePathOneShot) return false;
  OneShotPath* path = nullptr;
  if (Create_OneShotPath(&path, source, &format, m_hResource, &converted, &chain) != 0) return false;
  m_pPath = path;
  return true;
}

bool ManagerToolVoice::CreateMultitrack3DPath(const _SND_tdstToolSourceFormat& source,
                                              const _SND_tdstToolFormat& mixer, const _SoundParam& param,
                                              const RULOFXCHAININFO& chain) {
  // The arrays below hold 16 entries, so a multitrack with more tracks is refused before anything
  // is written.
  if (m_ulNbOutputs > 16) return false;
  // A software output takes the master mixer's format; a hardware one streams its track's own
  // channels at its own rate, with neutral parameters.
  _SND_tdstToolFormat formats[16];
  _SoundParam params[16];
  RULOFXCHAININFO chains[16];
  // Formats, parameters and chains are indexed by output, so entry 2 of each array describes
  // output 2, whether it is software or hardware.
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    formats[output] = mixer;
    ConvertPublicToPrivateSoundParam(param, output, params[output]);
    chains[output] = chain;
    if (m_pOutputs[output].bSoftware != 0) {
      SND_fn_vApplySoftwareOccObst(&m_pSWOccObst[output], &params[output]);
      continue;
    }
    _tdstMultiTrackElement track;
    {
      Rulo::DataLockGuard guard;
      track = SndRes::Multitrack::Element(SND_GetFirstPlayedResource(m_hResource.GetNativePtr()), output);
    }
    // A mono track at 24000 Hz keeps {1, 1, 1, 24000} even when its neighbours use the mixer's
    // format.
    formats[output] = {1, 1, track.ulNbChannels, track.ulFrequency};
    MakeNeutral(params[output]);
  }
  if (m_ePathKind == ePathLooping) {
    CMultitrack3DLoopingPath* path = nullptr;
    if (Create_Multitrack3DLoopingPath(&path, formats, m_hResource, params, chains) != 0) return false;
    m_pPath = path;
    return true;
  }
  OneShotPath* path = nullptr;
  if (Create_OneShotPath(&path, source, formats, m_hResource, params, chains) != 0) return false;
  m_pPath = path;
  return true;
}

// Returns a packed array: with outputs 1 and 3 in hardware, entry 0 belongs to output 1 and entry
// 1 to output 3. ConnectChild and InternalSetParam step through it in the same order. The values
// are the real ones, not neutral. The caller frees the array, and null means the allocation
// failed.
_SoundParam* ManagerToolVoice::HardwareParams(const _SoundParam& param) const {
  // The extra entry keeps the size above zero when no output is in hardware.
  auto* params = static_cast<_SoundParam*>(SndTool::Alloc(sizeof(_SoundParam) * (m_ulNbHwStreamOutputs + 1)));
  if (params == nullptr) return nullptr;
  uint32_t next = 0;
  for (uint32_t output = 0; output < m_ulNbOutputs && next < m_ulNbHwStreamOutputs; ++output)
    if (m_pOutputs[output].bSoftware == 0) ConvertPublicToPrivateSoundParam(param, output, params[next++]);
  return params;
}

bool ManagerToolVoice::Play(_SoundParam* param, const RULOFXCHAININFO& chain) {
  if (!CreatePath(*param, chain)) return false;
  if (IsPureTool()) return ConnectToolVoice(chain);
  // Outputs on hardware stream tools are registered with the virtual player, which starts them.
  _SoundParam* params = HardwareParams(*param);
  if (params == nullptr) return false;
  const bool result = InternalPlay(params, chain);
  // The array lives only for this call; InternalPlay drops its pointer to it before returning.
  SndTool::Free(params);
  return result;
}

bool ManagerToolVoice::ConnectToolVoice(const RULOFXCHAININFO&) {
  if (m_pPath == nullptr) return false;
  if (ConnectChild()) {
    // Marks the path as connected; while the state is 0, TestIsPathPlaying answers false.
    m_lVirtualState = 2;
    return true;
  }
  // Also undoes a partial connection: if output 0 was connected and output 1 failed, output 0 is
  // disconnected before the path goes.
  DestroyToolPath();
  return false;
}

bool ManagerToolVoice::ConnectChild() {
  TAdder* mixer = MasterMixer();
  if (mixer == nullptr) return false;
  // Hardware outputs need parameters to start with, and InternalPlay supplies them only while it
  // is connecting.
  if (!IsPureTool() && m_pConnectParams == nullptr) return false;
  const RULOFXCHAININFO none;
  uint32_t next = 0;
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    CTool* last = m_pPath->GetLastTool(output);
    if (last == nullptr) return false;
    ToolVoiceOutput& o = m_pOutputs[output];
    if (o.bSoftware != 0) {
      o.lConnection = mixer->AddChild(last);
      if (o.lConnection == -1) return false;
      continue;
    }
    // Advances for hardware outputs only, matching the packed order of HardwareParams.
    _SoundParam* params = &m_pConnectParams[next++];
    // The hook is not tested here because the constructor makes an output hardware only when
    // hwStreamNew is set. The empty chain is deliberate: the effects run in the path.
    o.lConnection = Hooks().hwStreamNew(last, HardwareStreamResource(), m_lPriority, output, params, none);
    if (o.lConnection < 0) {
      // Any negative answer becomes the idle value -2; another one, such as -1, would make
      // IsChildConnected take this output for connected.
      o.lConnection = -2;
      return false;
    }
  }
  return true;
}

bool ManagerToolVoice::IsChildConnected() const {
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    const ToolVoiceOutput& o = m_pOutputs[output];
    // Compared with the idle value of the output's own kind, since -1 on a hardware output or -2
    // on a software one would not mean idle.
    if (o.lConnection != (o.bSoftware != 0 ? -1 : -2)) return true;
  }
  return false;
}

void ManagerToolVoice::DisConnectChild() {
  TAdder* mixer = MasterMixer();
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    ToolVoiceOutput& o = m_pOutputs[output];
    if (o.bSoftware == 0) {
      if (o.lConnection >= 0 && Hooks().hwStop != nullptr) Hooks().hwStop(&o.lConnection);
      // Set whatever hwStop left in the handle, so that disconnecting twice stops the stream once.
      o.lConnection = -2;
      continue;
    }
    if (o.lConnection == -1) continue;
    if (mixer != nullptr) mixer->RemoveChild(o.lConnection);
    o.lConnection = -1;
  }
}

void ManagerToolVoice::DestroyToolPath() {
  // Disconnecting comes first: the mixer and the stream tools were given the path's last tools and
  // would otherwise still pull from destroyed ones.
  if (m_pOutputs != nullptr && IsChildConnected()) DisConnectChild();
  Destroy_Path(&m_pPath);
  m_lVirtualState = 0;
}

// Not a plain query: once the path is done and no hardware output still plays, it destroys the
// path. After a false answer the path must not be used.
bool ManagerToolVoice::TestIsPathPlaying() {
  if (m_pPath == nullptr || m_lVirtualState == 0) return false;
  if (!m_pPath->IsDone()) return true;
  // A hardware stream tool still plays what its ring holds after the path is done.
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    ToolVoiceOutput& o = m_pOutputs[output];
    if (o.bSoftware == 0 && o.lConnection >= 0 && Hooks().hwTestIsPlaying != nullptr &&
        Hooks().hwTestIsPlaying(&o.lConnection))
      return true;
  }
  DestroyToolPath();
  return false;
}

void ManagerToolVoice::Stop() {
  // A pure tool voice ends when its manager deletes it; the destructor destroys the path.
  if (!IsPureTool()) InternalStop(1);
}

bool ManagerToolVoice::SetParam(_SoundParam* param, const RULOFXCHAININFO& request) {
  // A new chain reaches the effects only of a resource that uses user effects; the others keep the
  // chain they were played with.
  const bool userEffects = [&] {
    Rulo::DataLockGuard guard;
    return SND_IsUsingUserEffects(m_hResource.GetNativePtr());
  }();
  const RULOFXCHAININFO none;
  const RULOFXCHAININFO& chain = userEffects ? request : none;
  bool result = true;
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    // Hardware outputs are skipped here and updated together through InternalSetParam below.
    if (m_pOutputs[output].bSoftware == 0) continue;
    // Tested for each output, because the path may have ended since the last change; the test then
    // destroys it, and the calls below would have no path.
    if (!TestIsPathPlaying()) {
      result = false;
      break;
    }
    _SoundParam converted;
    ConvertPublicToPrivateSoundParam(*param, output, converted);
    // The occlusion goes to the path before the next call, which receives the same parameters by
    // address and may change them.
    m_pPath->SetOccObstParams(&converted.stOccObst);
    SND_fn_vApplySoftwareOccObst(&m_pSWOccObst[output], &converted);
    m_pPath->SetPublicSndParam(&converted, output);
    m_pPath->SetUserEffectParams(chain, output);
  }
  // Skipped when a software output found the path finished, since the hardware outputs share that
  // path.
  if (result && !IsPureTool()) {
    _SoundParam* params = HardwareParams(*param);
    result = params != nullptr && InternalSetParam(params, chain);
    SndTool::Free(params);
  }
  // Markers are retrieved on failure too, with -2 in place of a position.
  RetrieveWaveMarkers(result ? GetPos() : -2.0f, *param);
  return result;
}

void ManagerToolVoice::Pause() const {
  if (m_pPath == nullptr) return;
  if (IsPureTool()) {
    m_pPath->Pause();
  } else {
    InternalPause();
  }
}

void ManagerToolVoice::Resume() const {
  if (m_pPath == nullptr) return;
  if (IsPureTool()) {
    m_pPath->Resume();
  } else {
    InternalResume();
  }
}

bool ManagerToolVoice::TestIsPlaying() { return IsPureTool() ? TestIsPathPlaying() : InternalTestIsPlaying(); }

float ManagerToolVoice::GetPos() const {
  // Without a path the position is -1, the same answer InternalGetPos gives.
  if (IsPureTool()) return m_pPath != nullptr ? m_pPath->GetPos() : -1.0f;
  return InternalGetPos();
}

void ManagerToolVoice::SetDynamic(int32_t dynamic) {
  if (bMultitrack3D != 0) m_stMtt3D.ChangeMode(dynamic);
}

void ManagerToolVoice::SetPos(int32_t time) const {
  if (m_pPath != nullptr) m_pPath->SetPos(time);
}

void ManagerToolVoice::ChangeTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                         uint32_t channel) {
  RuloVector<ManagerVoice*>& list = List();
  for (uint32_t i = 0; i < list.Size(); ++i) {
    // The list holds hardware voices as well, and the cast below is valid only for tool voices.
    if (list[i]->bIsToolVoice == 0) continue;
    ManagerToolVoice* voice = static_cast<ManagerToolVoice*>(list[i]);
    if (voice->m_pPath != nullptr) voice->m_pPath->SetTrackVolume(volume, duration, fade, track, channel);
  }
}

void ManagerToolVoice::ChangeTrackIndexedFade(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                              uint32_t channel) {
  RuloVector<ManagerVoice*>& list = List();
  for (uint32_t i = 0; i < list.Size(); ++i) {
    // Needed before the cast, as in ChangeTrackVolume.
    if (list[i]->bIsToolVoice == 0) continue;
    ManagerToolVoice* voice = static_cast<ManagerToolVoice*>(list[i]);
    if (voice->m_pPath != nullptr) voice->m_pPath->IndexedFadeTrack(volume, duration, fade, track, channel);
  }
}

// The multitrack extension's track fades reach the playing tool voices here.

void MultitrackExt::ChangeTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                      uint32_t channel) const {
  // Held over both steps, so the stored volumes and the playing voices change under one lock.
  SndToolAutoLock lock;
  UpdateTrackVolumes(volume, track, channel);
  ManagerToolVoice::ChangeTrackVolume(volume, duration, fade, track, channel);
}

void MultitrackExt::IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType fade, int32_t track,
                                     uint32_t channel) const {
  // Unlike ChangeTrackVolume, this leaves the stored track volumes alone and affects only voices
  // that have a path now.
  SndToolAutoLock lock;
  ManagerToolVoice::ChangeTrackIndexedFade(volume, duration, fade, track, channel);
}

// ---- Tool voice under the virtual player -----------------------------------------------------------
// Only a voice with outputs on hardware stream tools registers with the player, which connects its
// outputs when it becomes audible and disconnects them when it is made virtual.

bool ManagerToolVoice::InternalPlay(_SoundParam* params, const RULOFXCHAININFO& chain) {
  if (m_pPath == nullptr) return false;
  // Borrowed for the connection only: Play frees the array afterwards, so the pointer is cleared
  // as soon as ConnectToolVoice returns.
  m_pConnectParams = params;
  const bool connected = ConnectToolVoice(chain);
  m_pConnectParams = nullptr;
  // Nothing is left to undo here, because ConnectToolVoice has already destroyed the path on
  // failure.
  if (!connected) return false;
  // The request's effects run in the path of each hardware output: the renderer does none in hardware.
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output)
    if (m_pOutputs[output].bSoftware == 0) m_pPath->SetUserEffectParams(chain, bMultitrack3D != 0 ? output : 0);
  m_pRendererVoice = this;
  return true;
}

void ManagerToolVoice::InternalStop(int32_t kill) {
  // A non-zero kill ends the voice for good. Zero only disconnects, so a later InternalPlay can
  // connect the same path without creating it again.
  if (kill != 0) {
    DestroyToolPath();
  } else if (m_pOutputs != nullptr && IsChildConnected()) {
    // The path stays, ready to be connected again.
    DisConnectChild();
  }
}

bool ManagerToolVoice::InternalSetParam(_SoundParam* params, const RULOFXCHAININFO& chain) {
  if (m_pPath == nullptr || params == nullptr) return false;
  bool result = true;
  uint32_t next = 0;
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    ToolVoiceOutput& o = m_pOutputs[output];
    if (o.bSoftware != 0) continue;
    // The entry is taken before the playing test, and for hardware outputs only, so each one reads
    // the parameters HardwareParams packed for it.
    _SoundParam* p = &params[next++];
    if (!TestIsPathPlaying()) return false;
    if (bMultitrack3D != 0) {
      // A track's chain reaches its branch with the track's (neutral) parameters.
      m_pPath->SetUserEffectParams(chain, output);
      // Only the copy is made neutral; the real parameters in p are still needed for the stream
      // tool below.
      _SoundParam neutral = *p;
      MakeNeutral(neutral);
      m_pPath->SetPublicSndParam(&neutral, output);
    } else {
      // A path that is not split by track has a single branch, so the chain goes to output 0.
      m_pPath->SetUserEffectParams(chain, 0);
    }
    result = o.lConnection >= 0 && Hooks().hwStreamSetParam != nullptr && Hooks().hwStreamSetParam(o.lConnection, p, chain);
    // A refused stream counts as gone: the idle value keeps DisConnectChild from calling hwStop on
    // it.
    if (!result) o.lConnection = -2;
  }
  if (!result) DestroyToolPath();
  return result;
}

void ManagerToolVoice::InternalPause() const {
  if (m_pPath != nullptr) m_pPath->Pause();
}

void ManagerToolVoice::InternalResume() const {
  if (m_pPath != nullptr) m_pPath->Resume();
}

bool ManagerToolVoice::InternalTestIsPlaying() { return TestIsPathPlaying(); }

float ManagerToolVoice::InternalGetPos() const { return m_pPath != nullptr ? m_pPath->GetPos() : -1.0f; }

uint32_t ManagerToolVoice::InternalGetHwModuleId() const {
  const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
  // The hook receives a native pointer, so the lock is held until it returns. Without the hook the
  // module id is 0.
  Rulo::DataLockGuard guard;
  return hooks.getHardwareModuleId != nullptr ? hooks.getHardwareModuleId(m_hResource.GetNativePtr()) : 0;
}

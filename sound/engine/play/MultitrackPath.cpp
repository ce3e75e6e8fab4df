// The one-shot multitrack path (see MultitrackPath.h).
#include "sound/engine/play/MultitrackPath.h"

#include <cstring>
#include <new>

#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/sndreal.h"

namespace {

namespace M = SndRes::Multitrack;

// Without a tool extension the parameters are converted for plain panning, which SetVolPan handles
// in its pan case.
_tdePositionFormat ToolPositionFormat() {
  const ToolExt* ext = SND_GetToolExt();
  return ext != nullptr ? ext->GetPositionFormatForTool() : SND_ePositionPan;
}

// Grows (or shrinks) a per-track array to `count`, keeping the entries both sizes hold and setting the
// new ones to `fill`; false with the old array kept when memory runs out.
template <typename T>
bool Resize(T*& array, uint32_t old, uint32_t count, T fill) {
  // The entries are moved by plain assignment into unconstructed memory, so this suits only simple
  // types such as ids and pointers. With old 2 and count 4, entries 0 and 1 are copied and 2 and 3
  // get the fill. Shrinking drops pointers without destroying what they point to, so the caller
  // must do that first.
  T* fresh = static_cast<T*>(SndTool::Alloc(count * sizeof(T)));
  if (fresh == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) fresh[i] = i < old && array != nullptr ? array[i] : fill;
  SndTool::Free(array);
  array = fresh;
  return true;
}

template <typename T>
void FreeArray(T*& array) {
  // Clearing the pointer matters because RemovePath can run more than once on the same path, and
  // other methods test the arrays for null.
  SndTool::Free(array);
  array = nullptr;
}

// Undoes one link and marks it as open. A missing parent or an id of -1 counts as success, so a
// partly linked path can be taken apart with the same calls. The id becomes -1 even when the
// removal fails.
bool Detach(CTool* parent, int32_t& id) {
  if (parent == nullptr || id == -1) {
    id = -1;
    return true;
  }
  const bool removed = parent->RemoveChild(id);
  id = -1;
  return removed;
}

}  // namespace

int32_t Create_OneShotMULTITRACKPath(OneShotPath** out, const _SND_tdstToolSourceFormat& source,
                                     const _SND_tdstToolFormat& format, const SndResourceHandle& res,
                                     _SoundParam* param, const RULOFXCHAININFO* chain) {
  uint32_t tracks, channel, frequency;
  {
    // The lock covers just the reads from the resource; the three values are copied out so that
    // the allocations below run without it.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    if (r == nullptr) return -1;
    tracks = M::TrackCount(r);
    channel = M::ChannelId(r);
    frequency = M::MaxFrequency(r);
  }
  // A frequency of 0 means that no track has a rate, which would leave the branches and the mixer
  // without a common one.
  if (tracks < SND_C_MTT_MIN_TRACKS || tracks > SND_C_MTT_MAX_TRACKS || frequency == 0) return -1;
  void* memory = SndTool::Alloc(sizeof(OneShotMULTITRACKPath));
  if (memory == nullptr) return -1;
  OneShotMULTITRACKPath* path = new (memory) OneShotMULTITRACKPath();
  CPath* base = path;
  // The format is stored and its references are taken before anything can fail, because the
  // destructor gives them back on each failure path below. The resource and track count must also
  // be set before AllocateBuffers and InitPublicSndParam read them.
  path->m_stSourceFormat = source;
  path->TakeDataReferences();
  path->m_hResource = res;
  path->m_ulChannel = channel;
  path->m_ulNbTracks = tracks;
  path->m_ulFrequency = frequency;
  if (!path->SetOutputFormat(format) || !path->AllocateBuffers()) {
    Destroy_Path(&base);
    return -1;
  }
  // The parameters are only stored at this point, as the tools do not exist yet;
  // CreateMultiTrackPath applies them at its end.
  path->InitPublicSndParam(param, chain);
  if (!path->CreateMultiTrackPath()) {
    Destroy_Path(&base);
    return -1;
  }
  *out = path;
  return 0;
}

OneShotMULTITRACKPath::~OneShotMULTITRACKPath() {
  ReleaseDataReferences();
  RemovePath();
}

// Works on whatever m_stSourceFormat holds. Each call needs one matching ReleaseDataReferences
// while that member still holds the same words.
void OneShotMULTITRACKPath::TakeDataReferences() {
  SND_TakeSourceDataReferences(m_stSourceFormat);
}

void OneShotMULTITRACKPath::ReleaseDataReferences() {
  SND_ReleaseSourceDataReferences(m_stSourceFormat);
}

// Fits the six per-track arrays to m_ulNbTracks. With an unchanged count the arrays, and the tools
// in them, are kept as they are.
bool OneShotMULTITRACKPath::AllocateBuffers() {
  const uint32_t old = m_ulArrayTracks;
  const uint32_t count = m_ulNbTracks;
  if (old == count && m_ppBranches != nullptr) return true;
  // The tracks a shorter resource drops go with their tools (they were detached by SetResource).
  for (uint32_t i = count; i < old; ++i) {
    // This has to come before the resize, which would lose the pointers. Going from 4 tracks to 3
    // destroys the branch and fader of track 3.
    Destroy_BranchPath(&m_ppBranches[i]);
    TFader::Destroy_TFader(&m_ppFaders[i]);
  }
  // The fill values mark a new track as still to be built: fade volumes pending, no tools, and -1
  // for links not yet made. CreateMultiTrackPath acts on exactly these marks.
  const bool ok = Resize<uint32_t>(m_pbInitFadePending, old, count, 1) &&
                  Resize<BranchPath*>(m_ppBranches, old, count, nullptr) &&
                  Resize<int32_t>(m_plDemuxInDecoderId, old, count, -1) &&
                  Resize<TFader*>(m_ppFaders, old, count, nullptr) &&
                  Resize<int32_t>(m_plBranchInFaderId, old, count, -1) &&
                  Resize<int32_t>(m_plFaderInMixerId, old, count, -1);
  if (!ok) {
    RemovePath();
    return false;
  }
  m_ulArrayTracks = count;
  return true;
}

// Empties the path back to its state before AllocateBuffers, whether it was fully or partly built.
// The tools are destroyed before the arrays that hold their pointers, and m_ulArrayTracks is
// cleared after the loop that needs it.
void OneShotMULTITRACKPath::RemovePath() {
  for (uint32_t i = 0; i < m_ulArrayTracks; ++i) {
    if (m_ppBranches != nullptr) Destroy_BranchPath(&m_ppBranches[i]);
    if (m_ppFaders != nullptr) TFader::Destroy_TFader(&m_ppFaders[i]);
  }
  FreeArray(m_ppBranches);
  FreeArray(m_ppFaders);
  FreeArray(m_pbInitFadePending);
  FreeArray(m_plDemuxInDecoderId);
  FreeArray(m_plBranchInFaderId);
  FreeArray(m_plFaderInMixerId);
  m_ulArrayTracks = 0;
  TAdder::Destroy_TAdder(&m_pMixer);
  TPitchShifter::Destroy_TPitchShifter(&m_pFinalPitch);
  TVolPan::Destroy_TVolPan(&m_pFinalVolPan);
  TEffectChain::Destroy_TEffectChain(&m_pFinalEffectChain);
  TMultiTrack::Destroy_TMultiTrack(&m_pDemux);
  CSource::Destroy_Source(&m_pSource);
  CSource::Destroy_Source(&m_pNextSource);
  // An id left over from a destroyed tool would make CreateMultiTrackPath skip the link on a later
  // build.
  m_lSourceInDemuxId = m_lMixerInPitchId = m_lPitchInVolPanId = m_lVolPanInEffectId = -1;
}

// Builds the graph the first time and completes it again after SetResource. Tools are created
// where the pointer is null and linked where the id is -1; existing branches, faders and mixer are
// given their formats anew. On failure it returns with the graph half done, and the caller has to
// remove it.
bool OneShotMULTITRACKPath::CreateMultiTrackPath() {
  if (m_ppBranches == nullptr || m_ulArrayTracks != m_ulNbTracks) return false;
  const uint32_t tracks = m_ulNbTracks;
  // Source and demultiplexer.
  if (m_pSource == nullptr &&
      CSource::Create_Source(&m_pSource, m_stSourceFormat, m_hResource.GetInternalIndex()) != 0)
    return false;
  if (m_pDemux == nullptr && TMultiTrack::Create_TMultiTrack(&m_pDemux, tracks) != 0) return false;
  if (m_lSourceInDemuxId == -1) m_lSourceInDemuxId = m_pDemux->AddChild(m_pSource);
  if (m_lSourceInDemuxId == -1) return false;
  // Branches at the path's rate, their decoders fed by the demultiplexer, and their path faders.
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
    if (res == nullptr) return false;
    for (uint32_t i = 0; i < tracks; ++i) {
      // The branches convert to one common rate so that the mixer can add them. With tracks at
      // 48000 and 24000, m_ulFrequency is 48000 and the second branch doubles its rate; the final
      // pitch tool then goes from 48000 to the output rate.
      const _tdstMultiTrackElement e = M::Element(res, i);
      const _SND_tdstToolFormat in = {1, 1, e.ulNbChannels, e.ulFrequency};
      const _SND_tdstToolFormat out = {1, 1, m_stOutputFormat.ulNbChannels, m_ulFrequency};
      const uint32_t reference = m_hResource.GetInternalIndex();
      const bool ok = m_ppBranches[i] != nullptr
                          ? m_ppBranches[i]->UpdateBranchPath(in, out, i, res, reference)
                          : Create_BranchPath(&m_ppBranches[i], in, out, i, res, reference) == 0;
      if (!ok) return false;
    }
  }
  for (uint32_t i = 0; i < tracks; ++i) {
    BranchPath* branch = m_ppBranches[i];
    // The demultiplexer serves several readers, so it has to know which track the first tool of
    // this branch stands for.
    if (m_pDemux->Associate(branch->GetFirstTool(), i) == 0) return false;
    if (m_plDemuxInDecoderId[i] == -1) m_plDemuxInDecoderId[i] = branch->AddChild(m_pDemux);
    // The demultiplexer must be the first child of the branch, hence id 0. The fader below has the
    // same rule, while the mixer takes many children and so accepts any id but -1.
    if (m_plDemuxInDecoderId[i] != 0) return false;
    _SND_tdstToolFormat last = {0, 1, 0, 0};
    // The fader takes the format the branch really delivers, so this has to follow the creation or
    // update of the branch.
    branch->GetLastTool()->GetOutputFormat(last);
    if (m_ppFaders[i] != nullptr) {
      if (!m_ppFaders[i]->SetOutputFormat(last)) return false;
    } else if (TFader::Create_TFader(&m_ppFaders[i], last) != 0) {
      return false;
    }
    if (m_plBranchInFaderId[i] == -1) m_plBranchInFaderId[i] = m_ppFaders[i]->AddChild(branch->GetLastTool());
    if (m_plBranchInFaderId[i] != 0) return false;
  }
  // The mixer at the path's rate, then the final pitch (to the output rate) and volume and pan.
  const _SND_tdstToolFormat mix = {1, 1, m_stOutputFormat.ulNbChannels, m_ulFrequency};
  if (m_pMixer != nullptr) {
    if (!m_pMixer->SetOutputFormat(mix)) return false;
  } else if (TAdder::Create_TAdder(&m_pMixer, mix) != 0) {
    return false;
  }
  for (uint32_t i = 0; i < tracks; ++i) {
    if (m_plFaderInMixerId[i] == -1) m_plFaderInMixerId[i] = m_pMixer->AddChild(m_ppFaders[i]);
    if (m_plFaderInMixerId[i] == -1) return false;
  }
  if (m_pFinalPitch == nullptr && TPitchShifter::Create_TPitchShifter(&m_pFinalPitch, m_stOutputFormat) != 0) return false;
  if (m_lMixerInPitchId == -1) m_lMixerInPitchId = m_pFinalPitch->AddChild(m_pMixer);
  if (m_lMixerInPitchId == -1) return false;
  if (m_pFinalVolPan == nullptr && TVolPan::Create_TVolPan(&m_pFinalVolPan, m_stOutputFormat) != 0) return false;
  if (m_lPitchInVolPanId == -1) m_lPitchInVolPanId = m_pFinalVolPan->AddChild(m_pFinalPitch);
  if (m_lPitchInVolPanId == -1) return false;
  if (m_pFinalEffectChain == nullptr &&
      TEffectChain::Create_TEffectChain(&m_pFinalEffectChain, m_stOutputFormat) != 0)
    return false;
  if (m_lVolPanInEffectId == -1) m_lVolPanInEffectId = m_pFinalEffectChain->AddChild(m_pFinalVolPan);
  if (m_lVolPanInEffectId == -1) return false;
  // The parameters: the sound's pitch and volume, each track's channel volume and static volume.
  m_pFinalPitch->SetPitch(m_stPrivate.rPitch);
  SetVolPan();
  for (uint32_t i = 0; i < tracks; ++i) {
    // Only tracks new to the arrays are pending. A track that was already there when SetResource
    // changed the resource has its flag at 0, so its fade volumes are not set again here. A new
    // track starts its branch at the channel's stored volume and its path fader at 0 dB.
    if (m_pbInitFadePending[i] == 0) continue;
    m_ppBranches[i]->InitFadeVolume(GetFadeVolumeTrack(i));
    m_ppFaders[i]->InitFadeVolume(0);
  }
  SetTrackStaticVolumes();
  for (uint32_t i = 0; i < tracks; ++i) m_pbInitFadePending[i] = 0;
  m_pFinalEffectChain->UpdateRuloFXChainInfos(m_stChain);
  return true;
}

void OneShotMULTITRACKPath::SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t) {
  if (m_pFinalEffectChain != nullptr) m_pFinalEffectChain->UpdateRuloFXChainInfos(chain);
}

void OneShotMULTITRACKPath::SetOccObstParams(const SND_tdstOccObstParam* param) {
  if (m_pFinalEffectChain == nullptr || param == nullptr) return;
  // The parameters are handed over by the save, and the apply call takes none of them, so the save
  // has to come first.
  m_pFinalEffectChain->SaveOccObstPropreties(param);
  m_pFinalEffectChain->ApplyOccObstPropreties(0);
}

// Reads the table that MultitrackExt::UpdateTrackVolumes writes. It has 16 unsigned words that
// hold signed 16.16 dB, so 0xFFFA0000 reads as -393216, or -6 dB. Without settings or a table for
// the channel the track starts at 0 dB.
int32_t OneShotMULTITRACKPath::GetFadeVolumeTrack(uint32_t track) const {
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  if (settings == nullptr || track >= 16) return 0;
  const uint32_t* volumes = settings->GetMultitrackChannelVolume(m_ulChannel);
  return volumes != nullptr ? static_cast<int32_t>(volumes[track]) : 0;
}

// Static volumes are set per branch with otherwise neutral parameters, because the sound's own
// volume, pan and pitch are applied once, after the mix.
void OneShotMULTITRACKPath::SetTrackStaticVolumes() {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
  for (uint32_t i = 0; i < m_ulArrayTracks; ++i) {
    if (m_ppBranches == nullptr || m_ppBranches[i] == nullptr) continue;
    const _PrivateSoundParam track = SND_MttNeutralPrivateParam(M::Element(res, i).rStaticVolume);
    m_ppBranches[i]->SetPrivateSndParam(&track);
  }
}

void OneShotMULTITRACKPath::SetVolPan() {
  if (m_pFinalVolPan == nullptr) return;
  int32_t left = 0, right = 0;
  // A mono output has no sides to pan between, so both gains are the plain volume converted from
  // dB to linear.
  if (m_stOutputFormat.ulNbChannels == 1) {
    left = right = SND_fn_rConvertdB2LinearFractionnal(m_stPrivate.rVol);
  } else if (m_stPrivate.ePositionFormat == SND_ePositionPan) {
    uint32_t channelClass;
    {
      Rulo::DataLockGuard guard;
      const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
      channelClass = res != nullptr ? SND_fn_tdeGetResourceMaxNbChannel(*res) : 3;
    }
    // Only a mix of mono tracks follows the sound's pan.
    const uint8_t pan = channelClass == 1 ? m_stPrivate.uPosition.ucPan : 64;
    int32_t l = 0, r = 0;
    SND_fn_vVolPanToVolLR(m_stPrivate.rVol, pan, &l, &r);
    left = SND_fn_rConvertdB2LinearFractionnal(l);
    right = SND_fn_rConvertdB2LinearFractionnal(r);
  } else if (m_stPrivate.ePositionFormat == SND_ePositionAngle) {
    // The surround matrix: the angle's left and right coefficients times the volume.
    m_lSurroundAngle = SND_fn_lSoundAngleToDolbyAngle(m_lSurroundAngle, m_stPrivate.uPosition.lAngle);
    const int32_t gain = SND_fn_rConvertdB2LinearFractionnal(m_stPrivate.rVol);
    // The coefficient is turned into 16.16 to match the gain. A coefficient of 0.5 becomes 32768,
    // and with a gain of 65536 (1.0) the left side gets 32768.
    left = SND_fn_rMulRealRealSnd(static_cast<int32_t>(SND_fn_fGetDolbyLtCoef(m_lSurroundAngle) * 65536.0f), gain);
    right = SND_fn_rMulRealRealSnd(static_cast<int32_t>(SND_fn_fGetDolbyRtCoef(m_lSurroundAngle) * 65536.0f), gain);
  }
  m_pFinalVolPan->SetVolPan(left, right);
}

// Converts and stores the parameters without touching a tool, so it can run before the graph
// exists. A null param or chain leaves the stored one as it is, which SetPublicSndParam uses to
// keep the effect chain.
void OneShotMULTITRACKPath::InitPublicSndParam(_SoundParam* param, const RULOFXCHAININFO* chain) {
  if (param != nullptr) {
    Rulo::DataLockGuard guard;
    SND_fn_vBestConvertionForSndParToPrivSndPar(param, &m_stPrivate, ToolPositionFormat(), m_hResource.GetNativePtr(), -1);
  }
  // A streamed multitrack never plays faster than its data comes.
  if (m_stSourceFormat.bStreamed != 0 && m_stPrivate.rPitch > 65536) m_stPrivate.rPitch = 65536;
  if (chain != nullptr) m_stChain = *chain;
}

// The track argument is ignored: these parameters belong to the whole mix, and single tracks are
// changed through SetTrackVolume and IndexedFadeTrack.
void OneShotMULTITRACKPath::SetPublicSndParam(_SoundParam* param, uint32_t) {
  if (param == nullptr) return;
  InitPublicSndParam(param, nullptr);
  if (m_pFinalPitch != nullptr) m_pFinalPitch->SetPitch(m_stPrivate.rPitch);
  SetVolPan();
}

// The tracks come from one demultiplexed stream, so the first branch answers for the whole path.
// Without a branch the result is -1.
float OneShotMULTITRACKPath::GetPos() {
  return m_ppBranches != nullptr && m_ulArrayTracks > 0 && m_ppBranches[0] != nullptr ? m_ppBranches[0]->GetPos() : -1.0f;
}

// Averages the branch volumes per side and scales the result by the final volume and pan. Left
// volumes of 65536 and 32768 average to 49152, and a final left gain of 0x8000 makes that 24576.
// If a branch is missing, both sides stay 0.
void OneShotMULTITRACKPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t) const {
  left = right = 0;
  if (m_ppBranches == nullptr || m_ulArrayTracks == 0) return;
  // The 64-bit sums leave room for adding up the 32-bit volumes of all tracks before the division.
  uint64_t sumLeft = 0, sumRight = 0;
  for (uint32_t i = 0; i < m_ulArrayTracks; ++i) {
    if (m_ppBranches[i] == nullptr) return;
    int32_t l = 0, r = 0;
    m_ppBranches[i]->GetFinalVolume(l, r);
    sumLeft += static_cast<uint32_t>(l);
    sumRight += static_cast<uint32_t>(r);
  }
  int32_t finalLeft = 0x10000, finalRight = 0x10000;
  if (m_pFinalVolPan != nullptr) m_pFinalVolPan->GetEffectiveVolPan(finalLeft, finalRight);
  left = SND_fn_rMulRealRealSnd(static_cast<int32_t>(sumLeft / m_ulArrayTracks), finalLeft);
  right = SND_fn_rMulRealRealSnd(static_cast<int32_t>(sumRight / m_ulArrayTracks), finalRight);
}

void OneShotMULTITRACKPath::SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                                           uint32_t channel) {
  // RemovePath sets m_ulArrayTracks to 0, so the range test also turns away an emptied path before
  // its arrays are read. The channel test lets a caller offer the change to many paths and have it
  // reach those of one channel.
  if (track < 0 || static_cast<uint32_t>(track) >= m_ulArrayTracks || channel != m_ulChannel) return;
  if (m_ppBranches[track] != nullptr) m_ppBranches[track]->StartFade(duration, type, volume);
}

void OneShotMULTITRACKPath::IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                                             uint32_t channel) {
  if (track < 0 || static_cast<uint32_t>(track) >= m_ulArrayTracks || channel != m_ulChannel) return;
  // This fades the path fader behind the branch, not the branch's own fade used by SetTrackVolume.
  // The two volumes are held apart, so neither call overwrites the other.
  if (m_ppBranches[track] != nullptr && m_ppFaders[track] != nullptr) m_ppFaders[track]->StartFade(duration, type, volume);
}

// One entry per track, the record's own count started again; the head words are the last track's.
void OneShotMULTITRACKPath::GetFadeInfos(SND_tdstFadeInfo_* info) {
  info->ulNbTracks = 0;
  for (uint32_t i = 0; m_ppBranches != nullptr && i < m_ulArrayTracks; ++i) {
    SND_tdstFadeInfo_ fade{};
    if (m_ppBranches[i] == nullptr) continue;
    m_ppBranches[i]->GetFadeInfos(&fade);
    info->CopyWords(fade);
    info->AppendTrack(fade, m_ulChannel);
  }
}

// Each track takes its own entry back, when the entry was made for this path's channel.
void OneShotMULTITRACKPath::SetFadeInfos(SND_tdstFadeInfo_* info) {
  // The shorter of the two counts decides: a record with 2 entries changes just tracks 0 and 1 of
  // a path with 4.
  for (uint32_t i = 0; m_ppBranches != nullptr && i < m_ulArrayTracks && i < info->ulNbTracks; ++i) {
    if (m_ppBranches[i] == nullptr || info->astTracks[i].ulChannel != m_ulChannel) continue;
    SND_tdstFadeInfo_ fade = info->Track(i);
    m_ppBranches[i]->SetFadeInfos(&fade);
  }
}

// Works from the output end back to the source, and Resume goes the other way, so on resuming the
// source runs again before the tools that read from it.
void OneShotMULTITRACKPath::Pause() const {
  if (m_pFinalVolPan != nullptr) m_pFinalVolPan->Pause();
  if (m_pFinalEffectChain != nullptr) m_pFinalEffectChain->Pause();
  if (m_pFinalPitch != nullptr) m_pFinalPitch->Pause();
  if (m_pMixer != nullptr) m_pMixer->Pause();
  for (uint32_t i = 0; i < m_ulArrayTracks; ++i) {
    if (m_ppBranches[i] != nullptr) m_ppBranches[i]->Pause();
    if (m_ppFaders[i] != nullptr) m_ppFaders[i]->Pause();
  }
  if (m_pDemux != nullptr) m_pDemux->Pause();
  if (m_pSource != nullptr) m_pSource->Pause();
}

void OneShotMULTITRACKPath::Resume() const {
  if (m_pSource != nullptr) m_pSource->Resume();
  if (m_pDemux != nullptr) m_pDemux->Resume();
  for (uint32_t i = 0; i < m_ulArrayTracks; ++i) {
    if (m_ppBranches[i] != nullptr) m_ppBranches[i]->Resume();
    if (m_ppFaders[i] != nullptr) m_ppFaders[i]->Resume();
  }
  if (m_pMixer != nullptr) m_pMixer->Resume();
  if (m_pFinalPitch != nullptr) m_pFinalPitch->Resume();
  if (m_pFinalVolPan != nullptr) m_pFinalVolPan->Resume();
  if (m_pFinalEffectChain != nullptr) m_pFinalEffectChain->Resume();
}

// Prepares the next resource while the current one may still play. When one is streamed and the
// other is not, a second source is built beside the current one and waits in m_pNextSource until
// SetResource swaps it in; otherwise the current source prepares itself.
bool OneShotMULTITRACKPath::PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) {
  if (source.bStreamed != m_stSourceFormat.bStreamed) {
    CSource::Destroy_Source(&m_pNextSource);
    return CSource::Create_Source(&m_pNextSource, source, res.GetInternalIndex()) == 0;
  }
  return m_pSource != nullptr && m_pSource->PreSetResource(source);
}

// Moves the path to another resource while reusing its tools: it opens the links, resets the
// tools, changes the source, refits the per-track arrays and lets CreateMultiTrackPath close the
// links again. Each step runs only if those before it succeeded.
bool OneShotMULTITRACKPath::SetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) {
  // The source is unlinked first, since it may be destroyed below and the demultiplexer must not
  // keep it as a child.
  bool ok = Detach(m_pDemux, m_lSourceInDemuxId);
  ok = ok && m_ppBranches != nullptr;
  for (uint32_t i = 0; ok && i < m_ulArrayTracks; ++i) {
    BranchPath* branch = m_ppBranches[i];
    if (branch != nullptr && m_plDemuxInDecoderId[i] != -1) ok = branch->RemoveChild(m_plDemuxInDecoderId[i]);
    m_plDemuxInDecoderId[i] = -1;
    ok = ok && Detach(m_ppFaders[i], m_plBranchInFaderId[i]) && Detach(m_pMixer, m_plFaderInMixerId[i]);
  }
  ok = ok && Detach(m_pFinalPitch, m_lMixerInPitchId) && Detach(m_pFinalVolPan, m_lPitchInVolPanId) &&
       Detach(m_pFinalEffectChain, m_lVolPanInEffectId);
  CTool* tools[] = {m_pDemux, m_pMixer, m_pFinalPitch, m_pFinalVolPan, m_pFinalEffectChain};
  for (CTool* tool : tools) {
    if (tool == nullptr) continue;
    // The kept tools may still hold data and state of the previous sound, which must not run into
    // the next one.
    tool->Reset();
    tool->m_ulResourceIndex = 0;
  }
  if (ok && m_pNextSource != nullptr) {
    CSource::Destroy_Source(&m_pSource);
    m_pSource = m_pNextSource;
    m_pNextSource = nullptr;
  }
  ok = ok && m_pSource != nullptr && m_pSource->SetResource(source, res.GetInternalIndex());
  uint32_t tracks = 0, frequency = 0;
  if (ok) {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* next = res.GetNativePtr();
    tracks = M::TrackCount(next);
    frequency = M::MaxFrequency(next);
  }
  // The demultiplexer has to be set to the new track count before CreateMultiTrackPath associates
  // the branches with it.
  ok = ok && frequency != 0 && m_pDemux != nullptr && m_pDemux->UpdateParams(tracks) != 0;
  if (ok) {
    m_ulFrequency = frequency;
    m_hResource = res;
    // The release reads m_stSourceFormat, so it has to come before the assignment. The other way
    // round, the old references would never be given back.
    ReleaseDataReferences();
    m_stSourceFormat = source;
    TakeDataReferences();
    m_ulNbTracks = tracks;
    ok = AllocateBuffers();
  }
  if (ok) {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* next = res.GetNativePtr();
    for (uint32_t i = 0; ok && i < tracks; ++i) {
      const _tdstMultiTrackElement e = M::Element(next, i);
      const _SND_tdstToolFormat in = {1, 1, e.ulNbChannels, e.ulFrequency};
      const _SND_tdstToolFormat out = {1, 1, m_stOutputFormat.ulNbChannels, m_ulFrequency};
      // Branches carried over are switched to the new track here; those missing because the new
      // resource has more tracks are created by CreateMultiTrackPath.
      if (m_ppBranches[i] != nullptr)
        ok = m_ppBranches[i]->SetBranch(in, out, i, next, res.GetInternalIndex());
      if (m_ppFaders[i] != nullptr) m_ppFaders[i]->Reset();
    }
  }
  ok = ok && CreateMultiTrackPath();
  // A failed change leaves an empty path rather than a half-linked one: GetPos then returns -1 and
  // track volume changes are ignored.
  if (!ok) RemovePath();
  return ok;
}

// The 3D multitrack paths (see MultitrackPath3D.h).
#include "sound/engine/play/MultitrackPath3D.h"

#include <new>

#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"

namespace {

namespace M = SndRes::Multitrack;

// Plays a multitrack with one output per track: a single source feeds a demultiplexer, and each
// track runs through its own branch and then its own fader, which is the track's last tool. There
// is no mixer, so formats, parameters and effect chains are kept in arrays indexed by track. The
// looping path wraps a one-shot path and puts a transition behind each fader; the transitions'
// callbacks first prepare the next pass, then restart the shared source and relink the tracks one
// by one. Track count and resource must be set before the arrays are allocated, and the arrays
// filled before the graph is built. Native resource pointers are used only while a DataLockGuard
// is held.
_tdePositionFormat ToolPositionFormat() {
  const ToolExt* ext = SND_GetToolExt();
  return ext != nullptr ? ext->GetPositionFormatForTool() : SND_ePositionPan;
}

// Takes 64 bits so that the sum of two 32-bit volumes cannot overflow before it is limited. A sum
// above 0 becomes 0, so 300 + (-100) = 200 gives 0; a sum below SND_C_VOLUME_SILENCE drops to the
// parameter floor; anything between passes unchanged.
int32_t ClampVolume(int64_t v) {
  if (v < SND_C_VOLUME_SILENCE) return SND_C_PARAM_VOLUME_FLOOR;
  return v > 0 ? 0 : static_cast<int32_t>(v);
}

// Falls back to 0, which attenuates nothing, when there are no settings, no table for the channel,
// or the track index is 16 or more. The table holds unsigned words that carry signed volumes,
// hence the cast: 0xFFFFFF9C reads back as -100.
int32_t ChannelTrackVolume(uint32_t channel, uint32_t track) {
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::Instance();
  if (settings == nullptr || track >= 16) return 0;
  const uint32_t* volumes = settings->GetMultitrackChannelVolume(channel);
  return volumes != nullptr ? static_cast<int32_t>(volumes[track]) : 0;
}

// Copy-constructs each element into raw tool memory, so the array must be released by DeleteArray
// with the same count and never by delete[]. Returns null when the allocation fails, which callers
// have to check.
template <typename T>
T* NewArray(uint32_t count, const T& fill) {
  T* array = static_cast<T*>(SndTool::Alloc(count * sizeof(T)));
  if (array != nullptr)
    for (uint32_t i = 0; i < count; ++i) new (&array[i]) T(fill);
  return array;
}

// Nulls the caller's pointer, so a second call does nothing. For an array of pointers only the
// pointers go away; the tools they point to must be destroyed beforehand, as RemovePath does.
template <typename T>
void DeleteArray(T*& array, uint32_t count) {
  if (array == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) array[i].~T();
  SndTool::Free(array);
  array = nullptr;
}

}  // namespace

// ---- One-shot ----------------------------------------------------------------------------------------

int32_t Create_OneShotMULTITRACK3DPath(OneShotMULTITRACK3DPath** out, const _SND_tdstToolSourceFormat& source,
                                       const _SND_tdstToolFormat* formats, const SndResourceHandle& res,
                                       _SoundParam* params, const RULOFXCHAININFO* chains) {
  *out = nullptr;
  uint32_t tracks, channel;
  {
    // Count and channel are copied out under the lock, so it can be released before the path is
    // allocated and built.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    if (r == nullptr) return -1;
    tracks = M::TrackCount(r);
    channel = M::ChannelId(r);
  }
  if (tracks < SND_C_MTT_MIN_TRACKS || tracks > SND_C_MTT_MAX_TRACKS || formats == nullptr) return -1;
  void* memory = SndTool::Alloc(sizeof(OneShotMULTITRACK3DPath));
  if (memory == nullptr) return -1;
  OneShotMULTITRACK3DPath* path = new (memory) OneShotMULTITRACK3DPath(tracks);
  CPath* base = path;
  path->m_stSourceFormat = source;
  // Needs m_stSourceFormat, and has to precede every exit through Destroy_Path, because the
  // destructor releases these references.
  path->TakeDataReferences();
  path->m_hResource = res;
  path->m_ulChannel = channel;
  // AllocateBuffers sizes its arrays from this count and the destructor frees them with it, so it
  // must be set first and stay unchanged for the life of the path.
  path->m_ulNbTracks = tracks;
  bool ok = path->AllocateBuffers();
  for (uint32_t i = 0; ok && i < tracks; ++i) {
    ok = path->IsFormatValid(formats[i]);
    if (ok) path->m_pFormats[i] = formats[i];
  }
  if (ok) {
    for (uint32_t i = 0; i < tracks; ++i) {
      // Without params the track keeps the neutral parameters AllocateBuffers gave it, and without
      // chains it keeps a default effect chain.
      if (params != nullptr) {
        Rulo::DataLockGuard guard;
        SND_fn_vBestConvertionForSndParToPrivSndPar(&params[i], &path->m_pPrivate[i], ToolPositionFormat(),
                                                    res.GetNativePtr(), static_cast<int32_t>(i));
      }
      // A streamed track is never pitched above 1.0 (65536): 98304, or 1.5, is cut to 65536, while
      // 32768, or 0.5, stays. SetPublicSndParam applies the same limit to later changes.
      if (source.bStreamed != 0 && path->m_pPrivate[i].rPitch > 65536) path->m_pPrivate[i].rPitch = 65536;
      if (chains != nullptr) path->m_pChains[i] = chains[i];
    }
    ok = path->CreateMultiTrack3DPath();
  }
  if (!ok) {
    Destroy_Path(&base);
    return -1;
  }
  *out = path;
  return 0;
}

// Also runs on a half-built path, since DeleteArray and RemovePath accept arrays that were never
// allocated. RemovePath frees only the graph and its link arrays; the formats, parameters, volumes
// and chains outlive it and are freed here.
OneShotMULTITRACK3DPath::~OneShotMULTITRACK3DPath() {
  ReleaseDataReferences();
  RemovePath();
  const uint32_t n = m_ulNbTracks;
  DeleteArray(m_pFormats, n);
  DeleteArray(m_pPrivate, n);
  DeleteArray(m_plCurrentVolume, n);
  DeleteArray(m_plStaticVolume, n);
  DeleteArray(m_pChains, n);
}

void OneShotMULTITRACK3DPath::TakeDataReferences() {
  SND_TakeSourceDataReferences(m_stSourceFormat);
}

void OneShotMULTITRACK3DPath::ReleaseDataReferences() {
  SND_ReleaseSourceDataReferences(m_stSourceFormat);
}

// Tries every allocation and only then reports whether all succeeded; after a failure the arrays
// that did succeed stay in place for the destructor.
bool OneShotMULTITRACK3DPath::AllocateBuffers() {
  const uint32_t n = m_ulNbTracks;
  m_pFormats = NewArray<_SND_tdstToolFormat>(n, {0, 1, 0, 0});
  m_pPrivate = NewArray<_PrivateSoundParam>(n, SND_MttNeutralPrivateParam(0));
  m_plCurrentVolume = NewArray<int32_t>(n, 0);
  m_plStaticVolume = NewArray<int32_t>(n, 0);
  m_pChains = NewArray<RULOFXCHAININFO>(n, RULOFXCHAININFO());
  // Starts at 1 so that the first build sets the initial fade volumes. The link ids below start at
  // -1, which means not linked yet.
  m_pbInitFadePending = NewArray<uint32_t>(n, 1);
  m_ppBranches = NewArray<BranchPath*>(n, nullptr);
  m_ppFaders = NewArray<TFader*>(n, nullptr);
  m_plBranchInFaderId = NewArray<int32_t>(n, -1);
  m_plDemuxInDecoderId = NewArray<int32_t>(n, -1);
  return m_pFormats != nullptr && m_pPrivate != nullptr && m_plCurrentVolume != nullptr && m_plStaticVolume != nullptr &&
         m_pChains != nullptr && m_pbInitFadePending != nullptr && m_ppBranches != nullptr && m_ppFaders != nullptr &&
         m_plBranchInFaderId != nullptr && m_plDemuxInDecoderId != nullptr;
}

// Tears down the whole graph, not one track. Afterwards the array pointers are null, and the other
// methods read that as "no graph": GetLastTool returns null, GetPos returns -1, and
// CreateMultiTrack3DPath refuses to run.
void OneShotMULTITRACK3DPath::RemovePath() {
  const uint32_t n = m_ulNbTracks;
  for (uint32_t i = 0; i < n; ++i) {
    if (m_ppBranches != nullptr) Destroy_BranchPath(&m_ppBranches[i]);
    if (m_ppFaders != nullptr) TFader::Destroy_TFader(&m_ppFaders[i]);
  }
  DeleteArray(m_ppBranches, n);
  DeleteArray(m_ppFaders, n);
  DeleteArray(m_pbInitFadePending, n);
  DeleteArray(m_plBranchInFaderId, n);
  DeleteArray(m_plDemuxInDecoderId, n);
  TMultiTrack::Destroy_TMultiTrack(&m_pDemux);
  CSource::Destroy_Source(&m_pSource);
  CSource::Destroy_Source(&m_pNextSource);
  m_lSourceInDemuxId = -1;
}

// Builds the branch's input format from the channel count and frequency stored for the track.
// Returns false and leaves the argument untouched when the resource has no native data.
bool OneShotMULTITRACK3DPath::TrackFormats(uint32_t track, _SND_tdstToolFormat& in) const {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
  if (res == nullptr) return false;
  const _tdstMultiTrackElement e = M::Element(res, track);
  in = {1, 1, e.ulNbChannels, e.ulFrequency};
  return true;
}

// Tells the demultiplexer which tool receives this track's data. Both callers do this once the
// branch is set up and before the demultiplexer becomes its child.
bool OneShotMULTITRACK3DPath::AssociateTrack(uint32_t track) {
  return m_pDemux != nullptr && m_ppBranches[track] != nullptr &&
         m_pDemux->Associate(m_ppBranches[track]->GetFirstTool(), track) != 0;
}

// Can be run again on an existing graph: missing tools are created, existing branches and faders
// are updated to the current formats, and only links whose id is -1 are made. On failure it
// returns false and leaves the partial graph to its caller, which destroys the path.
bool OneShotMULTITRACK3DPath::CreateMultiTrack3DPath() {
  if (m_ppBranches == nullptr) return false;
  if (m_pSource == nullptr &&
      CSource::Create_Source(&m_pSource, m_stSourceFormat, m_hResource.GetInternalIndex()) != 0)
    return false;
  if (m_pDemux == nullptr && TMultiTrack::Create_TMultiTrack(&m_pDemux, m_ulNbTracks) != 0) return false;
  if (m_lSourceInDemuxId == -1) m_lSourceInDemuxId = m_pDemux->AddChild(m_pSource);
  if (m_lSourceInDemuxId == -1) return false;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    _SND_tdstToolFormat in;
    if (!TrackFormats(i, in)) return false;
    {
      // The lock must cover the branch call as well, because that call receives the native
      // resource pointer.
      Rulo::DataLockGuard guard;
      const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
      const uint32_t reference = m_hResource.GetInternalIndex();
      const bool ok = m_ppBranches[i] != nullptr
                          ? m_ppBranches[i]->UpdateBranchPath(in, m_pFormats[i], i, res, reference)
                          : Create_BranchPath(&m_ppBranches[i], in, m_pFormats[i], i, res, reference) == 0;
      if (!ok) return false;
    }
    if (!AssociateTrack(i)) return false;
    if (m_plDemuxInDecoderId[i] == -1) m_plDemuxInDecoderId[i] = m_ppBranches[i]->AddChild(m_pDemux);
    // A branch has the demultiplexer as its only child, so the one good id is 0; -1 means the link
    // failed. The same rule holds for the fader and its branch below.
    if (m_plDemuxInDecoderId[i] != 0) return false;
    // The fader has to match what the branch really delivers, so its format is read from the
    // branch's last tool once the branch is complete.
    _SND_tdstToolFormat last = {0, 1, 0, 0};
    m_ppBranches[i]->GetLastTool()->GetOutputFormat(last);
    if (m_ppFaders[i] != nullptr) {
      if (!m_ppFaders[i]->SetOutputFormat(last)) return false;
    } else if (TFader::Create_TFader(&m_ppFaders[i], last) != 0) {
      return false;
    }
    if (m_plBranchInFaderId[i] == -1) m_plBranchInFaderId[i] = m_ppFaders[i]->AddChild(m_ppBranches[i]->GetLastTool());
    if (m_plBranchInFaderId[i] != 0) return false;
  }
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    // Only tracks still marked as pending get their starting volumes, so a rebuild does not
    // disturb fades already under way. The branch starts at the channel's stored track volume, the
    // path fader at 0, which changes nothing.
    if (m_pbInitFadePending[i] == 0) continue;
    m_ppBranches[i]->InitFadeVolume(ChannelTrackVolume(m_ulChannel, i));
    m_ppFaders[i]->InitFadeVolume(0);
  }
  // Must come before SetVolPan, which adds the static volumes loaded here.
  SetTrackStaticVolumes();
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    SetVolPan(i);
    m_pbInitFadePending[i] = 0;
  }
  return true;
}

// Reloads each track's static volume and sends it with neutral pitch and pan, which overwrites the
// branch's real parameters. SetVolPan therefore has to follow for each track to put them back.
void OneShotMULTITRACK3DPath::SetTrackStaticVolumes() {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    if (m_ppBranches[i] == nullptr) continue;
    m_plStaticVolume[i] = M::Element(res, i).rStaticVolume;
    const _PrivateSoundParam p =
        SND_MttNeutralPrivateParam(ClampVolume(int64_t{m_plCurrentVolume[i]} + m_plStaticVolume[i]));
    m_ppBranches[i]->SetPrivateSndParam(&p);
  }
}

// Pushes a track's stored parameters, effect chain and occlusion values into its branch. The
// static volume is added to a copy, so m_pPrivate keeps the plain volume and repeated calls do not
// add up: with rVol -200 and a static volume of -100 the sum is -300 on each call, and rVol stays
// -200.
void OneShotMULTITRACK3DPath::SetVolPan(uint32_t track) {
  if (m_ppBranches == nullptr || m_ppBranches[track] == nullptr) return;
  m_plCurrentVolume[track] = m_pPrivate[track].rVol;
  _PrivateSoundParam copy = m_pPrivate[track];
  copy.rVol = ClampVolume(int64_t{m_plCurrentVolume[track]} + m_plStaticVolume[track]);
  m_ppBranches[track]->SetPrivateSndParam(&copy);
  m_ppBranches[track]->SetUserEffectParams(m_pChains[track]);
  m_ppBranches[track]->SetOccObstParams(&copy.stOccObst);
}

// The lock covers only the conversion, which reads the resource, and is released before the branch
// is updated. A null param or an unknown track is ignored.
void OneShotMULTITRACK3DPath::SetPublicSndParam(_SoundParam* param, uint32_t track) {
  if (param == nullptr || track >= m_ulNbTracks) return;
  {
    Rulo::DataLockGuard guard;
    SND_fn_vBestConvertionForSndParToPrivSndPar(param, &m_pPrivate[track], ToolPositionFormat(),
                                                m_hResource.GetNativePtr(), static_cast<int32_t>(track));
  }
  if (m_stSourceFormat.bStreamed != 0 && m_pPrivate[track].rPitch > 65536) m_pPrivate[track].rPitch = 65536;
  SetVolPan(track);
}

// Only stores the chain. It reaches the branch with the next SetVolPan, that is, on the track's
// next SetPublicSndParam or ResetOneTrack.
void OneShotMULTITRACK3DPath::SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t track) {
  if (track < m_ulNbTracks) m_pChains[track] = chain;
}

// Returns the least position among the tracks still playing, where -2 stands for done and -1 for
// unknown. Tracks at -2, 3.5 and 3.2 give 3.2; -2, -1 and 3.5 give -1, since one unknown track
// makes the result unknown; -2 is returned only when every track is done.
float OneShotMULTITRACK3DPath::GetPos() {
  if (m_ppBranches == nullptr) return -1.0f;
  bool any = false, allDone = true, allUnknown = true, unknown = false;
  float least = 0.0f;
  bool haveLeast = false;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    if (m_ppBranches[i] == nullptr) continue;
    any = true;
    const float p = m_ppBranches[i]->GetPos();
    if (p != -2.0f) allDone = false;
    if (p != -1.0f) allUnknown = false;
    if (p == -2.0f) continue;  // a done track stops counting
    if (p == -1.0f) {
      unknown = true;
      continue;
    }
    if (!haveLeast || p < least) least = p;
    haveLeast = true;
  }
  if (!any) return -1.0f;
  if (allDone) return -2.0f;
  if (allUnknown || unknown) return -1.0f;
  return least;
}

// Both outputs are set first, so the caller gets defined values even for a track without a branch.
void OneShotMULTITRACK3DPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t track) const {
  left = right = 0x10000;
  if (m_ppBranches != nullptr && track < m_ulNbTracks && m_ppBranches[track] != nullptr)
    m_ppBranches[track]->GetFinalVolume(left, right);
}

CTool* OneShotMULTITRACK3DPath::GetLastTool(uint32_t track) const {
  return m_ppFaders != nullptr && track < m_ulNbTracks ? m_ppFaders[track] : nullptr;
}

bool OneShotMULTITRACK3DPath::Prepare() {
  bool all = true;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    CTool* tool = GetLastTool(i);
    // Prepare stands before "&& all" so that it runs for every track; the other way round, the
    // first track not ready would keep the later ones from being prepared. A track without a tool
    // counts as ready.
    all = (tool == nullptr || tool->Prepare()) && all;
  }
  return all;
}

// Fades inside the branch, whereas IndexedFadeTrack uses the path fader behind it, so the two
// fades can run at once without replacing each other. Requests for another channel are ignored,
// and a negative track is rejected before the cast would turn it into a large index.
void OneShotMULTITRACK3DPath::SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                                             uint32_t channel) {
  if (m_ppBranches == nullptr || track < 0 || static_cast<uint32_t>(track) >= m_ulNbTracks || channel != m_ulChannel) return;
  if (m_ppBranches[track] != nullptr) m_ppBranches[track]->StartFade(duration, type, volume);
}

void OneShotMULTITRACK3DPath::IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                                               uint32_t channel) {
  if (m_ppBranches == nullptr || track < 0 || static_cast<uint32_t>(track) >= m_ulNbTracks || channel != m_ulChannel) return;
  if (m_ppBranches[track] != nullptr && m_ppFaders[track] != nullptr) m_ppFaders[track]->StartFade(duration, type, volume);
}

// One entry per track after those already present (zeros for a track without branch); the head words
// are the last track's.
void OneShotMULTITRACK3DPath::GetFadeInfos(SND_tdstFadeInfo_* info) {
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    SND_tdstFadeInfo_ fade{};
    if (m_ppBranches != nullptr && m_ppBranches[i] != nullptr) {
      m_ppBranches[i]->GetFadeInfos(&fade);
      info->CopyWords(fade);
    }
    // A track without a branch still gets an entry, so in a record that started empty, entry i
    // belongs to track i, which is how SetFadeInfos looks it up.
    info->AppendTrack(fade, m_ppBranches != nullptr && m_ppBranches[i] != nullptr ? m_ulChannel : 0);
  }
}

// Restores as many tracks as both the record and the path have, and skips entries saved under a
// different channel.
void OneShotMULTITRACK3DPath::SetFadeInfos(SND_tdstFadeInfo_* info) {
  for (uint32_t i = 0; m_ppBranches != nullptr && i < m_ulNbTracks && i < info->ulNbTracks; ++i) {
    if (m_ppBranches[i] == nullptr || info->astTracks[i].ulChannel != m_ulChannel) continue;
    SND_tdstFadeInfo_ fade = info->Track(i);
    m_ppBranches[i]->SetFadeInfos(&fade);
  }
}

// Pauses the consumers before what feeds them; Resume goes the other way, so a branch restarts
// with its source and demultiplexer already resumed.
void OneShotMULTITRACK3DPath::Pause() const {
  for (uint32_t i = 0; m_ppBranches != nullptr && i < m_ulNbTracks; ++i) {
    if (m_ppBranches[i] != nullptr) m_ppBranches[i]->Pause();
    if (m_ppFaders[i] != nullptr) m_ppFaders[i]->Pause();
  }
  if (m_pDemux != nullptr) m_pDemux->Pause();
  if (m_pSource != nullptr) m_pSource->Pause();
}

void OneShotMULTITRACK3DPath::Resume() const {
  if (m_pSource != nullptr) m_pSource->Resume();
  if (m_pDemux != nullptr) m_pDemux->Resume();
  for (uint32_t i = 0; m_ppBranches != nullptr && i < m_ulNbTracks; ++i) {
    if (m_ppBranches[i] != nullptr) m_ppBranches[i]->Resume();
    if (m_ppFaders[i] != nullptr) m_ppFaders[i]->Resume();
  }
}

bool OneShotMULTITRACK3DPath::PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) {
  if (m_pSource == nullptr) return false;
  if (source.bStreamed == m_stSourceFormat.bStreamed) return m_pSource->PreSetResource(source);
  // A next source left from an earlier call has to be destroyed before its pointer is reused, or
  // it would leak.
  CSource::Destroy_Source(&m_pNextSource);
  return CSource::Create_Source(&m_pNextSource, source, res.GetInternalIndex()) == 0;
}

bool OneShotMULTITRACK3DPath::PreSetResource() { return m_pSource != nullptr && m_pSource->PreSetResource(m_stSourceFormat); }

bool OneShotMULTITRACK3DPath::SetResource() {
  if (m_pDemux == nullptr || m_pSource == nullptr) return false;
  // The demultiplexer must forget the previous pass before the source starts over, because the
  // stream begins again with its header.
  m_pDemux->ResetFileInfo();
  return m_pSource->SetResource(m_stSourceFormat, m_hResource.GetInternalIndex());
}

// Restarts one track while the others keep playing: it unlinks the branch and fader, sets both up
// again, then links them as in CreateMultiTrack3DPath. If a step fails, the whole graph is
// removed, so the caller must not go on using any track's tools.
bool OneShotMULTITRACK3DPath::ResetOneTrack(uint32_t track) {
  if (m_plBranchInFaderId == nullptr || m_plDemuxInDecoderId == nullptr || track >= m_ulNbTracks) return false;
  BranchPath* branch = m_ppBranches[track];
  TFader* fader = m_ppFaders[track];
  if (branch != nullptr && m_plDemuxInDecoderId[track] != -1) branch->RemoveChild(m_plDemuxInDecoderId[track]);
  m_plDemuxInDecoderId[track] = -1;
  if (fader != nullptr && m_plBranchInFaderId[track] != -1 && !fader->RemoveChild(m_plBranchInFaderId[track])) {
    // This destroys the tools that branch and fader point to, so the method has to return at once,
    // here and at the later failures.
    RemovePath();
    return false;
  }
  m_plBranchInFaderId[track] = -1;
  if (fader != nullptr) fader->Reset();
  if (branch != nullptr) {
    _SND_tdstToolFormat in;
    bool ok = TrackFormats(track, in);
    if (ok) {
      Rulo::DataLockGuard guard;
      const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
      const uint32_t reference = m_hResource.GetInternalIndex();
      ok = branch->SetBranch(in, m_pFormats[track], track, res, reference) &&
           branch->UpdateBranchPath(in, m_pFormats[track], track, res, reference);
    }
    ok = ok && AssociateTrack(track);
    if (ok) m_plDemuxInDecoderId[track] = branch->AddChild(m_pDemux);
    if (!ok || m_plDemuxInDecoderId[track] != 0) {
      RemovePath();
      return false;
    }
    // The branch has been set up again, so the track's stored parameters are sent once more. The
    // static volume is still in m_plStaticVolume and need not be reloaded.
    SetVolPan(track);
  }
  if (fader == nullptr || branch == nullptr) return false;
  m_plBranchInFaderId[track] = fader->AddChild(branch->GetLastTool());
  if (m_plBranchInFaderId[track] == 0) return true;
  RemovePath();
  return false;
}

// ---- Looping -----------------------------------------------------------------------------------------

int32_t Create_Multitrack3DLoopingPath(CMultitrack3DLoopingPath** out, const _SND_tdstToolFormat* formats,
                                       const SndResourceHandle& res, _SoundParam* params,
                                       const RULOFXCHAININFO* chains) {
  *out = nullptr;
  uint32_t tracks;
  _SND_tdstToolSourceFormat source;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    if (r == nullptr) return -1;
    tracks = M::TrackCount(r);
    source = M::SourceFormat(r);
  }
  if (tracks < SND_C_MTT_MIN_TRACKS || tracks > SND_C_MTT_MAX_TRACKS || formats == nullptr) return -1;
  void* memory = SndTool::Alloc(sizeof(CMultitrack3DLoopingPath));
  if (memory == nullptr) return -1;
  CMultitrack3DLoopingPath* path = new (memory) CMultitrack3DLoopingPath(tracks);
  CPath* base = path;
  path->m_hResource = res;
  path->m_ulNbTracks = tracks;
  // The whole resource is the loop: the attack names no data.
  path->m_stLoopSourceFormat = source;
  path->m_stAttackSourceFormat = source;
  path->m_stAttackSourceFormat.ulDataSize = 0;
  path->m_stAttackSourceFormat.ulNbSamples = 0;
  path->m_pFormats = NewArray<_SND_tdstToolFormat>(tracks, {0, 1, 0, 0});
  path->m_ppTransitions = NewArray<TTransition*>(tracks, nullptr);
  path->m_pbLooped = NewArray<uint32_t>(tracks, 0);
  // The transitions are given the addresses of these elements, so the array must stay in place for
  // as long as they exist.
  path->m_pContexts = NewArray<CMultitrack3DLoopingPath::CallbackContext>(tracks, {0, path});
  path->m_pbEndImminent = NewArray<uint32_t>(tracks, 0);
  bool ok = path->m_pFormats != nullptr && path->m_ppTransitions != nullptr && path->m_pbLooped != nullptr &&
            path->m_pContexts != nullptr && path->m_pbEndImminent != nullptr;
  for (uint32_t i = 0; ok && i < tracks; ++i) {
    ok = path->IsFormatValid(formats[i]);
    if (ok) path->m_pFormats[i] = formats[i];
  }
  ok = ok && path->CreatePath(params, chains);
  if (!ok) {
    Destroy_Path(&base);
    return -1;
  }
  *out = path;
  return 0;
}

// DestroyPath comes first because it walks m_ppTransitions and because the transitions hold
// pointers into m_pContexts.
CMultitrack3DLoopingPath::~CMultitrack3DLoopingPath() {
  DestroyPath();
  const uint32_t n = m_ulNbTracks;
  DeleteArray(m_pFormats, n);
  DeleteArray(m_ppTransitions, n);
  DeleteArray(m_pbLooped, n);
  DeleteArray(m_pContexts, n);
  DeleteArray(m_pbEndImminent, n);
}

// Builds the inner one-shot path, then one transition per track with the track's fader as its
// child. Needs m_pFormats filled in.
bool CMultitrack3DLoopingPath::CreatePath(_SoundParam* params, const RULOFXCHAININFO* chains) {
  if (Create_OneShotMULTITRACK3DPath(&m_pInner, m_stLoopSourceFormat, m_pFormats, m_hResource, params, chains) != 0)
    return false;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    bool ok = TTransition::Create_TTransition(&m_ppTransitions[i], m_pFormats[i]) == 0;
    if (ok) {
      TTransition* t = m_ppTransitions[i];
      t->m_bLatencyFree = 1;
      m_pContexts[i] = {i, this};
      t->SetImminentEndOfStreamingCallback(ImminentEndOfStreamingCallback, &m_pContexts[i]);
      t->SetEffectiveTransitionCallback(TransitionCallback, &m_pContexts[i]);
      m_lLastTransitionId = t->AddChild(m_pInner->GetLastTool(i));
      ok = m_lLastTransitionId != -1;
    }
    if (!ok) {
      // Removes every transition made so far, including the current one, whose link may be what
      // failed. The inner path is left to the destructor.
      for (uint32_t k = 0; k <= i; ++k) TTransition::Destroy_TTransition(&m_ppTransitions[k]);
      return false;
    }
  }
  return true;
}

// The transitions have the inner path's faders as children, so they go first. The local copy is
// there because Destroy_Path takes the address of a CPath pointer.
void CMultitrack3DLoopingPath::DestroyPath() {
  for (uint32_t i = 0; m_ppTransitions != nullptr && i < m_ulNbTracks; ++i)
    TTransition::Destroy_TTransition(&m_ppTransitions[i]);
  CPath* inner = m_pInner;
  Destroy_Path(&inner);
  m_pInner = nullptr;
}

void CMultitrack3DLoopingPath::ImminentEndOfStreamingCallback(void* context) {
  CallbackContext* c = static_cast<CallbackContext*>(context);
  CMultitrack3DLoopingPath* path = c->pPath;
  bool anyImminent = false;
  for (uint32_t i = 0; i < path->m_ulNbTracks; ++i) anyImminent = anyImminent || path->m_pbEndImminent[i] != 0;
  // The first track to announce its end prepares the next pass once.
  if (!anyImminent) {
    // On failure the track's flag stays clear, so the next track to announce its end tries the
    // preparation again.
    if (path->m_pInner == nullptr || !path->m_pInner->PreSetResource()) return;
    path->m_bLoopPrepared = 1;
  }
  path->m_pbEndImminent[c->ulTrack] = 1;
}

// The first track to reach its end restarts the shared source and clears m_bLoopPrepared; the
// others then only relink themselves. With three tracks, SetResource runs once and ResetOneTrack
// three times per pass.
void CMultitrack3DLoopingPath::TransitionCallback(void* context) {
  CallbackContext* c = static_cast<CallbackContext*>(context);
  CMultitrack3DLoopingPath* path = c->pPath;
  const uint32_t track = c->ulTrack;
  if (path->m_pInner == nullptr) return;
  if (path->m_bLoopPrepared != 0) {
    // The stream restarts from its header at the end of the current pass.
    if (!path->m_pInner->SetResource()) {
      path->m_bRebuildFailed = 1;
      return;
    }
    path->m_bLoopPrepared = 0;
  }
  bool all = true;
  for (uint32_t i = 0; i < path->m_ulNbTracks; ++i) all = all && path->m_pbEndImminent[i] != 0;
  // The flags are cleared only when all tracks have announced their end. With 1, 1, 0 they stay
  // set, so the third track's announcement does not prepare the same pass again.
  if (all)
    for (uint32_t i = 0; i < path->m_ulNbTracks; ++i) path->m_pbEndImminent[i] = 0;
  TTransition* t = path->m_ppTransitions[track];
  t->Reset();
  if (path->m_pInner->ResetOneTrack(track)) {
    // The last tool is fetched again after the reset and linked only when it succeeded, since a
    // failed reset leaves no fader to link.
    path->m_lLastTransitionId = t->AddChild(path->m_pInner->GetLastTool(track));
    path->m_pbLooped[track] = 1;
    return;
  }
  // The inner graph is gone: no track plays on, and the path ends.
  for (uint32_t i = 0; i < path->m_ulNbTracks; ++i) path->m_ppTransitions[i]->Reset();
  path->m_bRebuildFailed = 1;
}

void CMultitrack3DLoopingPath::Pause() const {
  for (uint32_t i = 0; i < m_ulNbTracks; ++i)
    if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->Pause();
  if (m_pInner != nullptr) m_pInner->Pause();
}

void CMultitrack3DLoopingPath::Resume() const {
  for (uint32_t i = 0; i < m_ulNbTracks; ++i)
    if (m_ppTransitions[i] != nullptr) m_ppTransitions[i]->Resume();
  if (m_pInner != nullptr) m_pInner->Resume();
}

// The attack duration is added only once every track has looped. With a duration of 2.0, an inner
// position of 3.0 then gives 5.0, but -1 and -2 are returned as they are, because adding to them
// would turn a status into a position.
float CMultitrack3DLoopingPath::GetPos() {
  if (m_pInner == nullptr) return -1.0f;
  const float position = m_pInner->GetPos();
  bool allLooped = true;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) allLooped = allLooped && m_pbLooped[i] != 0;
  if (allLooped && position != -1.0f && position != -2.0f) return position + m_fAttackDuration;
  return position;
}

void CMultitrack3DLoopingPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t track) const {
  left = right = 0x10000;
  if (m_pInner != nullptr) m_pInner->GetFinalVolume(left, right, track);
}

// Here the transition, not the inner fader, is the track's output, so it keeps its place while the
// graph behind it is reset for each pass.
CTool* CMultitrack3DLoopingPath::GetLastTool(uint32_t track) const {
  return m_ppTransitions != nullptr && track < m_ulNbTracks ? m_ppTransitions[track] : nullptr;
}

bool CMultitrack3DLoopingPath::Prepare() {
  bool all = true;
  for (uint32_t i = 0; i < m_ulNbTracks; ++i) {
    CTool* tool = GetLastTool(i);
    all = (tool == nullptr || tool->Prepare()) && all;
  }
  return all;
}

// The inner path stores the parameters and sends them again in ResetOneTrack, so a change made
// during one pass still holds in the next.
void CMultitrack3DLoopingPath::SetPublicSndParam(_SoundParam* param, uint32_t track) {
  if (m_pInner != nullptr) m_pInner->SetPublicSndParam(param, track);
}

void CMultitrack3DLoopingPath::SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t track) {
  if (m_pInner != nullptr) m_pInner->SetUserEffectParams(chain, track);
}

void CMultitrack3DLoopingPath::SetOccObstParams(const SND_tdstOccObstParam* param) {
  if (m_pInner != nullptr) m_pInner->SetOccObstParams(param);
}

// The inner path checks track and channel, so requests that do not match are dropped there.
void CMultitrack3DLoopingPath::SetTrackVolume(int32_t volume, int32_t duration, _SND_tdeFadeType type, int32_t track,
                                              uint32_t channel) {
  if (m_pInner != nullptr) m_pInner->SetTrackVolume(volume, duration, type, track, channel);
}

void CMultitrack3DLoopingPath::IndexedFadeTrack(int32_t volume, int32_t duration, _SND_tdeFadeType type,
                                                int32_t track, uint32_t channel) {
  if (m_pInner != nullptr) m_pInner->IndexedFadeTrack(volume, duration, type, track, channel);
}

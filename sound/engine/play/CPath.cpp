// Paths: the base, the one-shot choice, and the one-shot sample and silence paths (see CPath.h).
#include "sound/engine/play/CPath.h"

#include <new>

#include "sound/engine/play/MultitrackPath.h"
#include "sound/engine/play/MultitrackPath3D.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndparconv.h"
#include "sound/engine/play/sndresource.h"

namespace {

using SndDataRef = Rulo::UnionFriendlyObjectHandle<SndData>;

// Makes a path in SndTool memory, or returns null when there is none. Destroy_Path ends such an
// object with a destructor call and SndTool::Free on the CPath pointer, so a path must not be
// deleted, and its CPath base must sit at the address Alloc gave.
template <typename T>
T* NewPath() {
  void* memory = SndTool::Alloc(sizeof(T));
  return memory != nullptr ? new (memory) T() : nullptr;
}

_tdePositionFormat ToolPositionFormat() {
  const ToolExt* ext = SND_GetToolExt();
  return ext != nullptr ? ext->GetPositionFormatForTool() : SND_ePositionPan;
}

}  // namespace

// ---- Base ------------------------------------------------------------------------------------------

CPath::CPath(uint32_t nbOutputs) : m_stOutputFormat{0, 1, 0, 0}, m_ulNbOutputs(nbOutputs) {}

CPath::~CPath() = default;

bool CPath::IsFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == 1 && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool CPath::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!IsFormatValid(format)) return false;
  m_stOutputFormat = format;
  return true;
}

// One finished output is enough to end the path, even while others still play. Outputs without a
// tool don't count, so a path with no tools reports false.
bool CPath::IsDone() const {
  for (uint32_t output = 0; output < m_ulNbOutputs; ++output) {
    const CTool* tool = GetLastTool(output);
    if (tool != nullptr && tool->IsDone()) return true;
  }
  return false;
}

bool CPath::Prepare() {
  CTool* tool = GetLastTool(0);
  return tool == nullptr || tool->Prepare();
}

void Destroy_Path(CPath** p) {
  if (p == nullptr || *p == nullptr) return;
  (*p)->~CPath();
  SndTool::Free(*p);
  *p = nullptr;
}

// Picks the path class from the resource. The data lock covers only the look at the resource's
// type and tracks and is let go before the path is built; the sample and silence paths take it
// again themselves. An unknown type returns -1 and leaves *out alone.
int32_t Create_OneShotPath(OneShotPath** out, const _SND_tdstToolSourceFormat& source, _SND_tdstToolFormat* format,
                           const SndResourceHandle& res, _SoundParam* param, const RULOFXCHAININFO* chain) {
  uint32_t type;
  bool tracks3D;
  {
    Rulo::DataLockGuard guard;
    type = SndRes::Type(res.GetNativePtr());
    tracks3D = type == SND_C_RES_MULTITRACK && SndRes::Multitrack::Has3DTrack(res.GetNativePtr());
  }
  // A multitrack with a 3D track keeps its tracks apart: arrays of one format, parameter block and chain
  // per track.
  if (tracks3D) {
    OneShotMULTITRACK3DPath* path = nullptr;
    const int32_t made = Create_OneShotMULTITRACK3DPath(&path, source, format, res, param, chain);
    *out = path;
    return made;
  }
  switch (type) {
    case SND_C_RES_SAMPLE: return Create_OneShotSAMPLEPath(out, source, *format, res, param, chain);
    case SND_C_RES_SILENCE: return Create_OneShotSILENCEPath(out, *format, res, param, chain);
    case SND_C_RES_MULTITRACK: return Create_OneShotMULTITRACKPath(out, source, *format, res, param, chain);
    default: return -1;
  }
}

// ---- Sample path -------------------------------------------------------------------------------------

int32_t Create_OneShotSAMPLEPath(OneShotPath** out, const _SND_tdstToolSourceFormat& source,
                                 const _SND_tdstToolFormat& output, const SndResourceHandle& res, _SoundParam* param,
                                 const RULOFXCHAININFO* chain) {
  if (res.GetNativePtr() == nullptr) return -1;
  OneShotSAMPLEPath* path = NewPath<OneShotSAMPLEPath>();
  if (path == nullptr) return -1;
  CPath* base = path;
  if (!path->SetOutputFormat(output)) {
    Destroy_Path(&base);
    return -1;
  }
  path->m_stSourceFormat = source;
  // From here the destructor owes a release of what m_stSourceFormat names. Taking the references
  // as soon as the format is stored keeps a failed build below in balance, since Destroy_Path
  // gives them back.
  path->TakeDataReferences();
  path->m_hResource = res;
  if (!path->CreatePathAudible()) {
    Destroy_Path(&base);
    return -1;
  }
  path->SetPublicSndParam(param, 0);
  if (chain != nullptr) path->SetUserEffectParams(*chain, 0);
  path->SetOccObstParams(&param->stOccObst);
  *out = path;
  return 0;
}

OneShotSAMPLEPath::~OneShotSAMPLEPath() {
  // The tools go before the references, so the sources don't outlive the path's hold on the sample
  // data.
  DestroyPath();
  ReleaseDataReferences();
}

// Take and release must test the same fields, or the counts drift apart. A sample in memory holds
// one reference, on its memory data; a streamed one holds its stream data and can hold prefetch
// data as well.
void SND_TakeSourceDataReferences(const _SND_tdstToolSourceFormat& format) {
  if (format.bStreamed != 0) {
    SndDataRef{format.hStreamData}.AddRef();
    if (format.hMemoryData != 0) SndDataRef{format.hPrefetchData}.AddRef();
  } else {
    SndDataRef{format.hMemoryData}.AddRef();
  }
}

void SND_ReleaseSourceDataReferences(_SND_tdstToolSourceFormat& format) {
  if (format.bStreamed != 0) {
    SndDataRef{format.hStreamData}.ReleaseRef();
    if (format.hMemoryData != 0) SndDataRef{format.hPrefetchData}.ReleaseRef();
  } else {
    SndDataRef{format.hMemoryData}.ReleaseRef();
  }
  format = {};
}

void OneShotSAMPLEPath::TakeDataReferences() {
  SND_TakeSourceDataReferences(m_stSourceFormat);
}

void OneShotSAMPLEPath::ReleaseDataReferences() {
  SND_ReleaseSourceDataReferences(m_stSourceFormat);
}

bool OneShotSAMPLEPath::BranchInput(_SND_tdstToolFormat& in) const {
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
  // A sample without a rate has no time to play in: refused like a format the branch refuses.
  if (res == nullptr || SndRes::Rate(res) == 0) return false;
  in = {1, 1, SND_fn_tdeGetResourceMaxNbChannel(*res), SndRes::Rate(res)};
  return true;
}

// Serves both the first build and the rebuild at the end of SetResource: a source or branch that
// exists is kept, a missing one is made, and the source is then hung under the branch's decoder.
// The steps are chained through ok, so the first failure skips the rest, and the path is then
// emptied.
bool OneShotSAMPLEPath::CreatePathAudible() {
  bool ok = m_pSource != nullptr ||
            CSource::Create_Source(&m_pSource, m_stSourceFormat, m_hResource.GetInternalIndex()) == 0;
  _SND_tdstToolFormat in = {};
  ok = ok && BranchInput(in);
  if (ok) {
    // BranchInput has let go of its own lock, so the resource is looked up again, and this lock
    // stays held while the branch reads res.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = m_hResource.GetNativePtr();
    const uint32_t reference = m_hResource.GetInternalIndex();
    ok = m_pBranch == nullptr ? Create_BranchPath(&m_pBranch, in, m_stOutputFormat, 0, res, reference) == 0
                              : m_pBranch->UpdateBranchPath(in, m_stOutputFormat, 0, res, reference);
  }
  if (ok) {
    m_lSourceChildId = m_pBranch->AddChild(m_pSource);
    ok = m_lSourceChildId == 0;
  }
  if (!ok) DestroyPath();
  return ok;
}

// The branch goes first because its decoder has the source as a child. The references on the
// sample data aren't touched here; they last until ReleaseDataReferences.
void OneShotSAMPLEPath::DestroyPath() {
  Destroy_BranchPath(&m_pBranch);
  CSource::Destroy_Source(&m_pSource);
  CSource::Destroy_Source(&m_pNextSource);
  m_lSourceChildId = -1;
}

// Prepares the next sample ahead of SetResource. If both samples are streamed or both are in
// memory, the current source takes the preparation itself. If not, a second source is made and
// waits in m_pNextSource, replacing one left from an earlier call, until SetResource swaps it in.
bool OneShotSAMPLEPath::PreSetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) {
  if (m_pSource == nullptr) return false;
  if (source.bStreamed == m_stSourceFormat.bStreamed) return m_pSource->PreSetResource(source);
  CSource::Destroy_Source(&m_pNextSource);
  return CSource::Create_Source(&m_pNextSource, source, res.GetInternalIndex()) == 0;
}

// Moves the path to another sample while reusing its tools. The order matters: the source is
// detached before it may be replaced, SetBranch takes the branch apart, and only then does
// CreatePathAudible connect everything for the new resource. A failure skips the later steps and
// leaves the path without tools.
bool OneShotSAMPLEPath::SetResource(const _SND_tdstToolSourceFormat& source, const SndResourceHandle& res) {
  bool ok = true;
  if (m_pBranch != nullptr) ok = m_pBranch->RemoveChild(m_lSourceChildId);
  m_lSourceChildId = -1;
  if (ok && m_pNextSource != nullptr) {
    CSource::Destroy_Source(&m_pSource);
    m_pSource = m_pNextSource;
    m_pNextSource = nullptr;
  }
  ok = ok && m_pSource != nullptr && m_pSource->SetResource(source, res.GetInternalIndex());
  if (ok && m_pBranch != nullptr) {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* next = res.GetNativePtr();
    ok = next != nullptr;
    if (ok) {
      const _SND_tdstToolFormat in = {1, 1, SND_fn_tdeGetResourceMaxNbChannel(*next), SndRes::Rate(next)};
      ok = m_pBranch->SetBranch(in, m_stOutputFormat, 0, next, res.GetInternalIndex());
    }
  }
  if (ok) {
    // CreatePathAudible works from m_hResource and m_stSourceFormat, so both must name the new
    // sample before it runs. The release needs m_stSourceFormat to still name the old data, and
    // the take needs it to name the new.
    m_hResource = res;
    ReleaseDataReferences();
    m_stSourceFormat = source;
    TakeDataReferences();
    ok = CreatePathAudible();
  }
  if (!ok) DestroyPath();
  return ok;
}

void OneShotSAMPLEPath::SetPublicSndParam(_SoundParam* param, uint32_t) {
  if (param == nullptr) return;
  _PrivateSoundParam priv = {};
  {
    Rulo::DataLockGuard guard;
    SND_fn_vBestConvertionForSndParToPrivSndPar(param, &priv, ToolPositionFormat(), m_hResource.GetNativePtr(), -1);
  }
  // A streamed sample never plays faster than its own rate.
  if (m_stSourceFormat.bStreamed != 0 && priv.rPitch > 65536) priv.rPitch = 65536;
  // Stored after the limit, so it holds what the branch is given: a streamed sample asked for a
  // pitch of 98304 (1.5 in 16.16) keeps 65536, while a sample in memory keeps 98304.
  m_stLastPrivate = priv;
  if (m_pBranch != nullptr) m_pBranch->SetPrivateSndParam(&priv);
}

void OneShotSAMPLEPath::SetUserEffectParams(const RULOFXCHAININFO& chain, uint32_t) {
  if (m_pBranch != nullptr) m_pBranch->SetUserEffectParams(chain);
}

void OneShotSAMPLEPath::SetOccObstParams(const SND_tdstOccObstParam* param) {
  if (m_pBranch != nullptr) m_pBranch->SetOccObstParams(param);
}

float OneShotSAMPLEPath::GetPos() { return m_pBranch != nullptr ? m_pBranch->GetPos() : -1.0f; }

void OneShotSAMPLEPath::SetPos(int32_t time) {
  if (m_pBranch != nullptr) m_pBranch->SetPos(time);
}

void OneShotSAMPLEPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t) const {
  if (m_pBranch == nullptr) {
    left = right = 65536;
    return;
  }
  m_pBranch->GetFinalVolume(left, right);
}

void OneShotSAMPLEPath::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*)(void*), void*) {
  if (m_pBranch != nullptr) m_pBranch->StartFade(duration, type, volume);
}

void OneShotSAMPLEPath::InitFadeVolume(int32_t volume) {
  if (m_pBranch != nullptr) m_pBranch->InitFadeVolume(volume);
}

// The source belongs to the path and isn't among the tools the branch pauses, so it has to be
// paused here as well; Resume mirrors this.
void OneShotSAMPLEPath::Pause() const {
  if (m_pSource != nullptr) m_pSource->Pause();
  if (m_pBranch != nullptr) m_pBranch->Pause();
}

void OneShotSAMPLEPath::Resume() const {
  if (m_pSource != nullptr) m_pSource->Resume();
  if (m_pBranch != nullptr) m_pBranch->Resume();
}

CTool* OneShotSAMPLEPath::GetLastTool(uint32_t) const {
  return m_pBranch != nullptr ? m_pBranch->GetLastTool() : nullptr;
}

void OneShotSAMPLEPath::GetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pBranch != nullptr) {
    m_pBranch->GetFadeInfos(info);
  } else {
    *info = SND_tdstFadeInfo_{};
  }
}

void OneShotSAMPLEPath::SetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pBranch != nullptr) m_pBranch->SetFadeInfos(info);
}

// ---- Silence path ------------------------------------------------------------------------------------

int32_t Create_OneShotSILENCEPath(OneShotPath** out, const _SND_tdstToolFormat& output, const SndResourceHandle& res,
                                  _SoundParam* param, const RULOFXCHAININFO* chain) {
  if (res.GetNativePtr() == nullptr) return -1;
  OneShotSILENCEPath* path = NewPath<OneShotSILENCEPath>();
  if (path == nullptr) return -1;
  CPath* base = path;
  // CreatePath reads the length from m_hResource and the channels and rate from the output format,
  // so both are set before it runs.
  path->m_hResource = res;
  if (!path->SetOutputFormat(output) || !path->CreatePath()) {
    Destroy_Path(&base);
    return -1;
  }
  path->SetPublicSndParam(param, 0);
  if (chain != nullptr) path->SetUserEffectParams(*chain, 0);
  path->SetOccObstParams(param != nullptr ? &param->stOccObst : nullptr);
  *out = path;
  return 0;
}

OneShotSILENCEPath::~OneShotSILENCEPath() { DestroyPath(); }

bool OneShotSILENCEPath::CreatePath() {
  float length;
  {
    Rulo::DataLockGuard guard;
    length = SndRes::SilenceLength(m_hResource.GetNativePtr());
  }
  // A length that is not a positive number is an empty silence.
  const double frames = static_cast<double>(m_stOutputFormat.ulFrequency) * static_cast<double>(length);
  // At 32,000 Hz a length of 1.5 gives 48,000 frames. A NaN fails the comparisons, and so does a
  // negative or too large product, so the cast sees only values a uint32_t can hold; the rest
  // become 0 frames.
  const uint32_t count = frames > 0.0 && frames < 4294967295.0 ? static_cast<uint32_t>(frames) : 0;
  const _SND_tdstToolFormat format = {1, 1, m_stOutputFormat.ulNbChannels, m_stOutputFormat.ulFrequency};
  const _SND_tdstLoopSampleInfo loop = {0, 0, count};
  TVirtualSample::Create_TVirtualSample(&m_pVirtualSample, format, loop, m_stOutputFormat.ulFrequency);
  return m_pVirtualSample != nullptr;
}

void OneShotSILENCEPath::DestroyPath() { TVirtualSample::Destroy_TVirtualSample(&m_pVirtualSample); }

// Nothing is reused here: the old tool is destroyed and a new one is made at the same output
// format with the new length. On failure the path stays without a tool, which the forwarding
// methods below allow for by testing for null.
bool OneShotSILENCEPath::SetResource(const _SND_tdstToolSourceFormat&, const SndResourceHandle& res) {
  DestroyPath();
  m_hResource = res;
  return CreatePath();
}

void OneShotSILENCEPath::Pause() const {
  if (m_pVirtualSample != nullptr) m_pVirtualSample->Pause();
}

void OneShotSILENCEPath::Resume() const {
  if (m_pVirtualSample != nullptr) m_pVirtualSample->Resume();
}

void OneShotSILENCEPath::SetPos(int32_t time) {
  if (m_pVirtualSample != nullptr) m_pVirtualSample->SetPos(time);
}

// The tool's position is passed on as given, without the latency correction that
// BranchPath::GetPos makes.
float OneShotSILENCEPath::GetPos() { return m_pVirtualSample != nullptr ? m_pVirtualSample->GetPos() : -1.0f; }

// This path has no volume and pan tool to ask, so the answer is fixed at unity in 16.16.
void OneShotSILENCEPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t) const { left = right = 65536; }

void OneShotSILENCEPath::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*)(void*), void*) {
  if (m_pVirtualSample != nullptr) m_pVirtualSample->StartFade(duration, type, volume);
}

void OneShotSILENCEPath::InitFadeVolume(int32_t volume) {
  if (m_pVirtualSample != nullptr) m_pVirtualSample->InitFadeVolume(volume);
}

void OneShotSILENCEPath::GetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pVirtualSample != nullptr) {
    m_pVirtualSample->GetFadeInfos(info);
  } else {
    *info = SND_tdstFadeInfo_{};
  }
}

// Without a tool the given fade state is dropped, not kept for a tool made later.
void OneShotSILENCEPath::SetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pVirtualSample != nullptr) m_pVirtualSample->SetFadeInfos(info);
}

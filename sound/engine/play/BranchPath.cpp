// The branch path (see BranchPath.h).
#include "sound/engine/play/BranchPath.h"

#include <new>

#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/sndreal.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndresource.h"

namespace {

// A tool of the branch plays this resource's track.
void Bind(CTool* tool, uint32_t reference, uint32_t track) {
  tool->SetResourceReference(reference);
  tool->m_ulResourceIndex = track;
}

float RendererLatency() {
  const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
  return hooks.getRendererLatency != nullptr ? hooks.getRendererLatency() : 0.0f;
}

}  // namespace

// A new branch is an empty shell: its formats have 0 channels, which IsFormatValid refuses, its
// tools are null and its child ids are -1, meaning not attached. m_fPreviousLatency copies
// m_fLatency, so m_fLatency must stay declared before it in the class.
BranchPath::BranchPath()
    : m_stInputFormat{0, 1, 0, 0},
      m_stOutputFormat{0, 1, 0, 0},
      m_ulCodec(0),
      m_ulTrack(0),
      m_pDecoder(nullptr),
      m_pPitchShifter(nullptr),
      m_pVolPan(nullptr),
      m_pFader(nullptr),
      m_pEffectChain(nullptr),
      m_lDecoderInEffectId(-1),
      m_lVolPanInFaderId(-1),
      m_lEffectInPitchId(-1),
      m_lPitchInVolPanId(-1),
      m_lSurroundAngle(0),
      m_fLatency(RendererLatency()),
      m_fPreviousLatency(m_fLatency),
      m_fLastPosition(-1.0f) {}

BranchPath::~BranchPath() { DestroyPath(); }

bool BranchPath::IsFormatValid(const _SND_tdstToolFormat& f) {
  return f.eSampleType == 1 && (f.ulNbChannels == 1 || f.ulNbChannels == 2);
}

bool BranchPath::SetInputFormat(const _SND_tdstToolFormat& format) {
  if (!IsFormatValid(format)) return false;
  m_stInputFormat = format;
  return true;
}

bool BranchPath::SetOutputFormat(const _SND_tdstToolFormat& format) {
  if (!IsFormatValid(format)) return false;
  m_stOutputFormat = format;
  return true;
}

uint32_t BranchPath::CodecOf(const _tdstBlockResourceMem* res, uint32_t track) {
  if (res != nullptr && SndRes::Type(res) == SND_C_RES_MULTITRACK) return SndRes::Multitrack::Element(res, track).ulCodec;
  return res != nullptr && SndRes::Type(res) == SND_C_RES_SAMPLE ? SndRes::Codec(res) : 0;
}

// Stores the formats, codec and track, then builds or refits the tools. A refused format returns
// before any tool is touched, while a failure in CreateBranch destroys them all, so after false
// the caller can't count on a playable branch.
bool BranchPath::UpdateBranchPath(const _SND_tdstToolFormat& in, const _SND_tdstToolFormat& out,
                                  uint32_t track, const _tdstBlockResourceMem* res, uint32_t reference) {
  if (!SetInputFormat(in) || !SetOutputFormat(out)) return false;
  m_ulCodec = CodecOf(res, track);
  m_ulTrack = track;
  return CreateBranch(res, track, reference);
}

bool BranchPath::CreateBranch_Failure() {
  DestroyPath();
  return false;
}

// Runs for a first build and for a reuse after SetBranch: a tool that exists only gets its new
// format and binding, a null one is made. The links are made last, so reused tools must come in
// detached.
bool BranchPath::CreateBranch(const _tdstBlockResourceMem*, uint32_t track, uint32_t reference) {
  // Decoder, at the track's own format.
  if (m_pDecoder != nullptr) {
    if (!m_pDecoder->SetOutputFormat(m_stInputFormat)) return CreateBranch_Failure();
  } else if (Create_TDecoder(&m_pDecoder, m_stInputFormat, m_ulCodec) != 0) {
    return CreateBranch_Failure();
  }
  Bind(m_pDecoder, reference, track);
  // Pitch shifter: the path's rate, the track's channels.
  _SND_tdstToolFormat pitch = m_stOutputFormat;
  // The rate changes here and the channels later: a mono 22,050 Hz track in a stereo 32,000 Hz
  // path leaves the pitch shifter as mono at 32,000 Hz, and the volume and pan tool makes it
  // stereo.
  pitch.ulNbChannels = m_stInputFormat.ulNbChannels;
  if (m_pPitchShifter != nullptr) {
    if (!m_pPitchShifter->SetOutputFormat(pitch)) return CreateBranch_Failure();
  } else if (TPitchShifter::Create_TPitchShifter(&m_pPitchShifter, pitch) != 0) {
    return CreateBranch_Failure();
  }
  Bind(m_pPitchShifter, reference, track);
  if (m_pVolPan != nullptr) {
    if (!m_pVolPan->SetOutputFormat(m_stOutputFormat)) return CreateBranch_Failure();
  } else if (TVolPan::Create_TVolPan(&m_pVolPan, m_stOutputFormat) != 0) {
    return CreateBranch_Failure();
  }
  Bind(m_pVolPan, reference, track);
  if (m_pFader != nullptr) {
    if (!m_pFader->SetOutputFormat(m_stOutputFormat)) return CreateBranch_Failure();
  } else if (TFader::Create_TFader(&m_pFader, m_stOutputFormat) != 0) {
    return CreateBranch_Failure();
  }
  Bind(m_pFader, reference, track);
  // The effect chain works at the decoded track's format.
  if (m_pEffectChain != nullptr) {
    if (!m_pEffectChain->SetOutputFormat(m_stInputFormat)) return CreateBranch_Failure();
  } else if (TEffectChain::Create_TEffectChain(&m_pEffectChain, m_stInputFormat) != 0) {
    return CreateBranch_Failure();
  }
  Bind(m_pEffectChain, reference, track);
  // Connect from the fader down; the pitch shifter takes the decoder's rate when the chain attaches.
  m_lVolPanInFaderId = m_pFader->AddChild(m_pVolPan);
  m_lPitchInVolPanId = m_pVolPan->AddChild(m_pPitchShifter);
  if (m_lVolPanInFaderId != 0 || m_lPitchInVolPanId != 0) return CreateBranch_Failure();
  m_lEffectInPitchId = m_pPitchShifter->AddChild(m_pEffectChain);
  m_lDecoderInEffectId = m_pEffectChain->AddChild(m_pDecoder);
  return true;
}

// First half of a reuse: takes the chain apart, resets the tools and stores the new formats, but
// connects nothing. The branch can't play until UpdateBranchPath runs CreateBranch again, which is
// also when m_ulCodec and m_ulTrack get their new values. After false the tools are gone.
bool BranchPath::SetBranch(const _SND_tdstToolFormat& in, const _SND_tdstToolFormat& out, uint32_t track,
                           const _tdstBlockResourceMem* res, uint32_t reference) {
  auto detach = [](CTool* parent, int32_t& id) {
    if (parent == nullptr || id == -1) return true;
    const bool removed = parent->RemoveChild(id);
    id = -1;
    return removed;
  };
  if (!detach(m_pPitchShifter, m_lEffectInPitchId) || !detach(m_pVolPan, m_lPitchInVolPanId) ||
      !detach(m_pFader, m_lVolPanInFaderId) || !detach(m_pEffectChain, m_lDecoderInEffectId)) {
    DestroyPath();
    return false;
  }
  ResetTools(reference, track);
  // m_ulCodec is still the old track's here. A decoder made for another codec is dropped, and
  // CreateBranch makes a new one in its place.
  if (CodecOf(res, track) != m_ulCodec) Destroy_TDecoder(&m_pDecoder);
  // Has to come before SetInputFormat below, which overwrites the old channel count. Going from a
  // mono to a stereo track drops the pitch shifter; a change of rate alone keeps it, and
  // CreateBranch refits it.
  if (m_stInputFormat.ulNbChannels != in.ulNbChannels) TPitchShifter::Destroy_TPitchShifter(&m_pPitchShifter);
  if (!SetOutputFormat(out) || !SetInputFormat(in)) {
    DestroyPath();
    return false;
  }
  return true;
}

void BranchPath::ResetTools(uint32_t reference, uint32_t track) {
  CTool* tools[] = {m_pDecoder, m_pPitchShifter, m_pVolPan, m_pFader, m_pEffectChain};
  for (CTool* tool : tools) {
    if (tool == nullptr) continue;
    tool->Reset();
    Bind(tool, reference, track);
  }
}

void BranchPath::DestroyPath() {
  Destroy_TDecoder(&m_pDecoder);
  TPitchShifter::Destroy_TPitchShifter(&m_pPitchShifter);
  TVolPan::Destroy_TVolPan(&m_pVolPan);
  TFader::Destroy_TFader(&m_pFader);
  TEffectChain::Destroy_TEffectChain(&m_pEffectChain);
  m_lDecoderInEffectId = m_lVolPanInFaderId = m_lEffectInPitchId = m_lPitchInVolPanId = -1;
}

// The decoder is the deepest tool of the branch, so the path's source becomes its child. Without a
// decoder the id is -1, while RemoveChild reports success, as there is nothing to remove.
int32_t BranchPath::AddChild(CTool* child) { return m_pDecoder != nullptr ? m_pDecoder->AddChild(child) : -1; }

bool BranchPath::RemoveChild(int32_t id) { return m_pDecoder == nullptr || m_pDecoder->RemoveChild(id); }

CTool* BranchPath::GetLastTool() const {
  if (m_pFader != nullptr) return m_pFader;
  if (m_pVolPan != nullptr) return m_pVolPan;
  return m_pDecoder;
}

// Turns the volume in dB and the position into one linear gain per side, in 16.16 fixed point
// where 65536 leaves the level unchanged. A mono path takes the volume alone and ignores the
// position. With two channels, a position format other than pan or angle leaves both gains at 0,
// which silences the track.
void BranchPath::SetPrivateSndParam(const _PrivateSoundParam* param) {
  if (param == nullptr) return;
  if (m_pVolPan != nullptr) {
    int32_t left = 0, right = 0;
    if (m_stOutputFormat.ulNbChannels == 1) {
      left = right = SND_fn_rConvertdB2LinearFractionnal(param->rVol);
    } else if (param->ePositionFormat == SND_ePositionPan) {
      int32_t l = 0, r = 0;
      SND_fn_vVolPanToVolLR(param->rVol, param->uPosition.ucPan, &l, &r);
      left = SND_fn_rConvertdB2LinearFractionnal(l);
      right = SND_fn_rConvertdB2LinearFractionnal(r);
    } else if (param->ePositionFormat == SND_ePositionAngle) {
      // The last angle is fed back in, so m_lSurroundAngle must survive between calls: the new
      // angle is worked out from it and lAngle together.
      m_lSurroundAngle = SND_fn_lSoundAngleToDolbyAngle(m_lSurroundAngle, param->uPosition.lAngle);
      const int32_t gain = SND_fn_rConvertdB2LinearFractionnal(param->rVol);
      left = SND_fn_rMulRealRealSnd(static_cast<int32_t>(SND_fn_fGetDolbyLtCoef(m_lSurroundAngle) * 65536.0f), gain);
      right = SND_fn_rMulRealRealSnd(static_cast<int32_t>(SND_fn_fGetDolbyRtCoef(m_lSurroundAngle) * 65536.0f), gain);
    }
    m_pVolPan->SetVolPan(left, right);
  }
  if (m_pPitchShifter != nullptr) m_pPitchShifter->SetPitch(param->rPitch);
}

void BranchPath::GetFinalVolume(int32_t& left, int32_t& right) const {
  if (m_pVolPan == nullptr) {
    left = right = 0x10000;
    return;
  }
  m_pVolPan->GetEffectiveVolPan(left, right);
}

void BranchPath::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume) {
  if (m_pFader != nullptr) m_pFader->StartFade(duration, type, volume);
}

void BranchPath::InitFadeVolume(int32_t volume) {
  if (m_pFader != nullptr) m_pFader->InitFadeVolume(volume);
}

void BranchPath::GetFadeInfos(SND_tdstFadeInfo_* info) const {
  if (m_pFader != nullptr) {
    m_pFader->GetFadeInfos(info);
  } else {
    *info = SND_tdstFadeInfo_{};
  }
}

void BranchPath::SetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pFader != nullptr) m_pFader->SetFadeInfos(info);
}

void BranchPath::SetUserEffectParams(const RULOFXCHAININFO& chain) {
  if (m_pEffectChain != nullptr) m_pEffectChain->UpdateRuloFXChainInfos(chain);
}

void BranchPath::SetOccObstParams(const SND_tdstOccObstParam* param) {
  if (m_pEffectChain == nullptr || param == nullptr) return;
  // ApplyOccObstPropreties isn't handed param, so the values have to be saved before it runs.
  m_pEffectChain->SaveOccObstPropreties(param);
  m_pEffectChain->ApplyOccObstPropreties(0);
}

void BranchPath::Pause() const {
  CTool* tools[] = {m_pDecoder, m_pPitchShifter, m_pVolPan, m_pFader, m_pEffectChain};
  for (CTool* tool : tools)
    if (tool != nullptr) tool->Pause();
}

void BranchPath::Resume() const {
  CTool* tools[] = {m_pDecoder, m_pPitchShifter, m_pVolPan, m_pFader, m_pEffectChain};
  for (CTool* tool : tools)
    if (tool != nullptr) tool->Resume();
}

void BranchPath::SetPos(int32_t time) {
  if (m_pDecoder != nullptr) m_pDecoder->SetPos(time);
}

// Returns the decoder's position less the renderer's latency, so that it follows what is heard
// rather than what is decoded, and not below 0. The special values -1 (also used for no decoder)
// and -2 pass through uncorrected.
float BranchPath::GetPos() {
  float position;
  if (m_pDecoder == nullptr) {
    position = -1.0f;
  } else {
    position = m_pDecoder->GetPos();
    if (position != -1.0f && position != -2.0f) {
      // With 1.000 reported at a latency of 0.010, a decoder at 1.012 and a latency of 0.015 give
      // 0.997. The step back of 0.003 is within 0.0001 + 0.005, so 1.000 is returned again. A seek
      // back to 0.2 is far outside that margin and is reported.
      m_fLatency = RendererLatency();
      position = position > m_fLatency ? position - m_fLatency : 0.0f;
      // Small backward steps from a growing latency are hidden; a seek is reported.
      if (position < m_fLastPosition && m_fLastPosition - position <= 0.0001f + (m_fLatency - m_fPreviousLatency))
        return m_fLastPosition;
    }
  }
  // Not reached when a step back is hidden, so the next call still measures the latency's growth
  // from the last position stored here. A stored -1 or -2 lies below the corrected positions, so
  // the next of those goes through as it is.
  m_fLastPosition = position;
  m_fPreviousLatency = m_fLatency;
  return position;
}

// A branch passed in through *out stays the caller's even on failure, though its tools may be gone
// by then; only a branch made here is freed.
int32_t Create_BranchPath(BranchPath** out, const _SND_tdstToolFormat& in,
                          const _SND_tdstToolFormat& outFormat, uint32_t track,
                          const _tdstBlockResourceMem* res, uint32_t reference) {
  BranchPath* branch = *out;
  const bool made = branch == nullptr;
  if (made) {
    void* memory = SndTool::Alloc(sizeof(BranchPath));
    if (memory == nullptr) return -1;
    branch = new (memory) BranchPath();
  }
  if (!branch->UpdateBranchPath(in, outFormat, track, res, reference)) {
    if (made) {
      branch->~BranchPath();
      SndTool::Free(branch);
    }
    return -1;
  }
  *out = branch;
  return 0;
}

void Destroy_BranchPath(BranchPath** p) {
  if (p == nullptr || *p == nullptr) return;
  (*p)->~BranchPath();
  SndTool::Free(*p);
  *p = nullptr;
}

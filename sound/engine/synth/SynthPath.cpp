// The synthesis path (see SynthPath.h).
#include "sound/engine/synth/SynthPath.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/sndreal.h"

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

_tdePositionFormat ToolPositionFormat() {
  const ToolExt* ext = SND_GetToolExt();
  return ext != nullptr ? ext->GetPositionFormatForTool() : SND_ePositionPan;
}

// A float of the resource as 16.16, held inside the range (nothing for a value that is no number).
int32_t ToFixed(float v) {
  const double x = 65536.0 * v;
  if (x != x) return 0;
  return x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(x);
}

template <typename T>
void Each(T&& f, CTool* a, CTool* b, CTool* c, CTool* d, CTool* e, CTool* g, CTool* h, CTool* i, CTool* j, CTool* k) {
  for (CTool* t : {a, b, c, d, e, g, h, i, j, k})
    if (t != nullptr) f(t);
}

}  // namespace

float SND_SynthDolbyLtCoef(int32_t angle) { return static_cast<float>(std::cos((45.0 + angle / 2.0) * kDegree)); }
float SND_SynthDolbyRtCoef(int32_t angle) { return static_cast<float>(std::cos((45.0 - angle / 2.0) * kDegree)); }

int32_t SND_SynthSoundAngleToDolbyAngle(int32_t previous, int32_t angle) {
  const int32_t c = previous % 360;
  const int32_t e = std::abs(angle - c);
  int32_t step;
  if (e > 180) {
    step = 360 - e;
    if (angle > c) step = -step;
  } else {
    step = e;
    if (angle < c) step = -step;
  }
  int32_t result = previous + step;
  if (result < 0) result += 720;
  if (result >= 720) result -= 720;
  return result;
}

int32_t Create_SynthPath(SynthPath*& out, const _SND_tdstToolFormat* format, const SndResourceHandle& res,
                         _SoundParam* param, const RULOFXCHAININFO* chain) {
  {
    Rulo::DataLockGuard guard;
    if (res.GetNativePtr() == nullptr) return -1;
  }
  void* memory = SndTool::Alloc(sizeof(SynthPath));
  if (memory == nullptr) return -1;
  SynthPath* path = new (memory) SynthPath();
  bool built = format != nullptr && path->SetOutputFormat(*format);
  if (built) {
    {
      Rulo::DataLockGuard guard;
      path->m_hResource = res;
    }
    built = path->CreatePath(res);
  }
  if (!built) {
    CPath* p = path;
    Destroy_Path(&p);
    return -1;
  }
  if (param != nullptr) {
    path->SetPublicSndParam(param, 0);
    path->SetOccObstParams(&param->stOccObst);
  }
  if (chain != nullptr) path->SetUserEffectParams(*chain, 0);
  out = path;
  return 0;
}

SynthPath::~SynthPath() {
  DestroyPath();
  SndSynth::FreeSynthResource(&m_stResource);
}

bool SynthPath::CreatePath(const SndResourceHandle& res) {
  int32_t loaded;
  {
    Rulo::DataLockGuard guard;
    loaded = SndSynth::LoadFromBlock(res.GetNativePtr(), &m_stResource);
  }
  if (loaded != 1) return false;
  m_stSynthFormat = {1, 1, m_stResource.stFormat.ulNbChannels, m_stResource.stFormat.ulFrequency};
  m_bImpactNoise = m_stResource.bImpactNoise;
  m_bRollingLowPass = m_stResource.bRollingLowPass;
  _SND_tdstToolFormat pitchFormat = m_stOutputFormat;
  pitchFormat.ulNbChannels = m_stResource.stFormat.ulNbChannels;
  bool ok = TFader::Create_TFader(&m_pFader, m_stOutputFormat) == 0 &&
            TVolPan::Create_TVolPan(&m_pVolPan, m_stOutputFormat) == 0 &&
            TPitchShifter::Create_TPitchShifter(&m_pPitch, pitchFormat) == 0 &&
            TAdder::Create_TAdder(&m_pMixer, m_stSynthFormat) == 0 &&
            TMultiModalResonator::Create_TMultiModalResonator(m_pResonator, m_stSynthFormat) == 0;
  ok = ok && m_pFader->AddChild(m_pVolPan) == 0 && m_pVolPan->AddChild(m_pPitch) == 0 &&
       m_pPitch->AddChild(m_pMixer) == 0 && m_pMixer->AddChild(m_pResonator) != -1;
  if (!ok) DestroyPath();
  return ok;
}

void SynthPath::DestroyPath() {
  TTicGenerator::Destroy_TTicGenerator(m_pTic);
  TImpactNoiseGenerator::Destroy_TImpactNoiseGenerator(m_pImpactNoise);
  TContactGenerator::Destroy_TContactGenerator(m_pRolling);
  TContactGenerator::Destroy_TContactGenerator(m_pScraping);
  TBW2LowPassFilter::Destroy_TBW2LowPassFilter(m_pLowPass);
  TMultiModalResonator::Destroy_TMultiModalResonator(m_pResonator);
  TAdder::Destroy_TAdder(&m_pMixer);
  TPitchShifter::Destroy_TPitchShifter(&m_pPitch);
  TVolPan::Destroy_TVolPan(&m_pVolPan);
  TFader::Destroy_TFader(&m_pFader);
}

float SynthPath::GetContactDurationFromSoundTextureId(uint32_t id) {
  return SND_GetContactDurationFromSoundTextureId(id);
}

int32_t SynthPath::StartImpacting(const SND_tdstSynthImpactParam& impact) {
  const float d = GetContactDurationFromSoundTextureId(impact.ulSoundTextureId);
  const float s = impact.fStrength;
  const float contact = m_stResource.fImpactContactTime;
  const float rate = contact <= 0.0001f ? 0.0f : 1.0f / (contact + d);
  if (m_pTic == nullptr && TTicGenerator::Create_TTicGenerator(m_pTic, m_stSynthFormat) != 0) return 0;
  if (m_bImpactNoise != 0 && m_pImpactNoise == nullptr &&
      TImpactNoiseGenerator::Create_TImpactNoiseGenerator(m_pImpactNoise, m_stSynthFormat) != 0)
    return 0;
  if (m_lTicId == -1 && (m_lTicId = m_pResonator->AddChild(m_pTic, &m_stResource.stHarmonics)) == -1) return 0;
  if (m_bImpactNoise != 0 && m_lImpactNoiseIndex == -1 &&
      (m_lImpactNoiseIndex = m_pMixer->AddChild(m_pImpactNoise)) == -1)
    return 0;
  m_pResonator->SetParam(m_lTicId, m_stResource.fResonatorGain, &m_stResource.stHarmonics);
  m_pTic->StartTic(s * s, rate);
  if (m_bImpactNoise != 0) {
    const float g =
        static_cast<float>(SND_fn_rConvertdB2LinearFractionnal(ToFixed(m_stResource.fImpactNoiseGain))) / 65536.0f;
    m_pImpactNoise->StartImpact(s * g * s * s, m_stResource.fImpactNoiseDecayRate, rate, m_stResource.fImpactNoiseVolume,
                                &m_stResource.stCoefs);
  }
  return 1;
}

int32_t SynthPath::StartRolling(const SND_tdstSynthRollingParam& rolling) {
  if (m_pRolling == nullptr &&
      TContactGenerator::Create_TContactGenerator(m_pRolling, m_stSynthFormat, rolling.stContact.ulSoundTextureId) != 0)
    return 0;
  if (m_bRollingLowPass != 0 && m_pLowPass == nullptr &&
      TBW2LowPassFilter::Create_TBW2LowPassFilter(m_pLowPass, m_stSynthFormat) != 0)
    return 0;
  if (m_bRollingLowPass != 0) {
    if (m_lLowPassId == -1 && (m_lLowPassId = m_pResonator->AddChild(m_pLowPass, &m_stResource.stHarmonics)) == -1)
      return 0;
    if (m_lRollingInLowPass == -1 && (m_lRollingInLowPass = m_pLowPass->AddChild(m_pRolling)) == -1) return 0;
  } else if (m_lRollingId == -1 && (m_lRollingId = m_pResonator->AddChild(m_pRolling, &m_stResource.stHarmonics)) == -1) {
    return 0;
  }
  m_pRolling->StartContact(m_stResource.fRollingContactVolume, rolling.stContact);
  return SetParam(rolling);
}

int32_t SynthPath::StartScraping(const SND_tdstSynthScrapingParam& scraping) {
  if (m_pScraping == nullptr &&
      TContactGenerator::Create_TContactGenerator(m_pScraping, m_stSynthFormat, scraping.ulSoundTextureId) != 0)
    return 0;
  if (m_lScrapingId == -1 && (m_lScrapingId = m_pResonator->AddChild(m_pScraping, &m_stResource.stHarmonics)) == -1)
    return 0;
  m_pScraping->StartContact(m_stResource.fScrapingContactVolume, scraping);
  return SetParam(scraping);
}

int32_t SynthPath::SetParam(const SND_tdstSynthRollingParam& rolling) {
  if (m_pRolling == nullptr) return 1;
  const int32_t id = m_bRollingLowPass != 0 ? m_lLowPassId : m_lRollingId;
  m_pResonator->SetParam(id, m_stResource.fResonatorGain, &m_stResource.stHarmonics);
  if (m_bRollingLowPass != 0 && m_pLowPass != nullptr) m_pLowPass->SetParam(GetCutOffFreq(rolling.stContact.fSpeed));
  m_pRolling->SetParam(m_stResource.fRollingContactVolume, rolling.stContact);
  return 1;
}

int32_t SynthPath::SetParam(const SND_tdstSynthScrapingParam& scraping) {
  if (m_pScraping == nullptr) return 1;
  m_pResonator->SetParam(m_lScrapingId, m_stResource.fResonatorGain, &m_stResource.stHarmonics);
  m_pScraping->SetParam(m_stResource.fScrapingContactVolume, scraping);
  return 1;
}

float SynthPath::GetCutOffFreq(float speed) const {
  const uint32_t low = m_stResource.ulCutOffSpeed0;
  const uint32_t span = m_stResource.ulCutOffSpeed1 - low;
  const float fc = static_cast<float>(low) + speed * static_cast<float>(span);
  return std::min(fc, static_cast<float>(m_stOutputFormat.ulFrequency) / 2.0f);
}

void SynthPath::StopImpact() {
  if (m_pTic != nullptr) m_pTic->StopTic();
  if (m_pImpactNoise != nullptr) m_pImpactNoise->StopImpact();
}

void SynthPath::StopRolling() {
  if (m_pRolling != nullptr) m_pRolling->StopContact();
}

void SynthPath::StopScraping() {
  if (m_pScraping != nullptr) m_pScraping->StopContact();
}

bool SynthPath::IsImpacting() const {
  return (m_pTic != nullptr && !m_pTic->IsDone()) || (m_pImpactNoise != nullptr && !m_pImpactNoise->IsDone());
}

bool SynthPath::IsRolling() const { return m_pRolling != nullptr && !m_pRolling->IsDone(); }
bool SynthPath::IsScraping() const { return m_pScraping != nullptr && !m_pScraping->IsDone(); }

bool SynthPath::IsDone() const {
  bool silent = m_pResonator != nullptr && m_pResonator->IsDone();
  for (const CTool* g : {static_cast<const CTool*>(m_pTic), static_cast<const CTool*>(m_pImpactNoise),
                         static_cast<const CTool*>(m_pRolling), static_cast<const CTool*>(m_pScraping)})
    if (g != nullptr && !g->IsDone()) silent = false;
  if (silent) return true;
  return m_pFader != nullptr && m_pFader->IsDone();
}

void SynthPath::SetPublicSndParam(_SoundParam* param, uint32_t) {
  if (param == nullptr) return;
  _PrivateSoundParam priv = {};
  const _tdstBlockResourceMem* res;
  {
    Rulo::DataLockGuard guard;
    res = m_hResource.GetNativePtr();
    SND_fn_vBestConvertionForSndParToPrivSndPar(param, &priv, ToolPositionFormat(), res, -1);
  }
  SetPrivateSndParam(&priv);
}

void SynthPath::SetPrivateSndParam(_PrivateSoundParam* p) {
  if (m_pVolPan != nullptr) {
    int32_t left = 0, right = 0;
    if (m_stOutputFormat.ulNbChannels == 1) {
      left = right = SND_fn_rConvertdB2LinearFractionnal(p->rVol);
    } else if (p->ePositionFormat == SND_ePositionPan) {
      int32_t l = 0, r = 0;
      SND_fn_vVolPanToVolLR(p->rVol, p->uPosition.ucPan, &l, &r);
      left = SND_fn_rConvertdB2LinearFractionnal(l);
      right = SND_fn_rConvertdB2LinearFractionnal(r);
    } else if (p->ePositionFormat == SND_ePositionAngle) {
      m_lLastDolbyAngle = SND_SynthSoundAngleToDolbyAngle(m_lLastDolbyAngle, p->uPosition.lAngle);
      const int32_t linear = SND_fn_rConvertdB2LinearFractionnal(p->rVol);
      left = SND_fn_rMulRealRealSnd(static_cast<int32_t>(65536.0f * SND_SynthDolbyLtCoef(m_lLastDolbyAngle)), linear);
      right = SND_fn_rMulRealRealSnd(static_cast<int32_t>(65536.0f * SND_SynthDolbyRtCoef(m_lLastDolbyAngle)), linear);
    }
    m_pVolPan->SetVolPan(left, right);
  }
  if (m_pPitch != nullptr) m_pPitch->SetPitch(p->rPitch);
}

void SynthPath::GetFinalVolume(int32_t& left, int32_t& right, uint32_t) const {
  if (m_pVolPan != nullptr) {
    m_pVolPan->GetEffectiveVolPan(left, right);
  } else {
    left = right = 0x10000;
  }
}

void SynthPath::StartFade(int32_t duration, _SND_tdeFadeType type, int32_t volume, void (*)(void*), void*) {
  if (m_pFader != nullptr) m_pFader->StartFade(duration, type, volume);
}

void SynthPath::InitFadeVolume(int32_t volume) {
  if (m_pFader != nullptr) m_pFader->InitFadeVolume(volume);
}

void SynthPath::GetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pFader != nullptr) m_pFader->GetFadeInfos(info);
}

void SynthPath::SetFadeInfos(SND_tdstFadeInfo_* info) {
  if (m_pFader != nullptr) m_pFader->SetFadeInfos(info);
}

void SynthPath::Pause() const {
  Each([](CTool* t) { t->Pause(); }, m_pRolling, m_pScraping, m_pTic, m_pImpactNoise, m_pLowPass, m_pResonator, m_pMixer,
       m_pPitch, m_pVolPan, m_pFader);
}

void SynthPath::Resume() const {
  Each([](CTool* t) { t->Resume(); }, m_pRolling, m_pScraping, m_pTic, m_pImpactNoise, m_pLowPass, m_pResonator, m_pMixer,
       m_pPitch, m_pVolPan, m_pFader);
}

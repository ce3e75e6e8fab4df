// The excitation generators (see SynthGenerators.h).
#include "sound/engine/synth/SynthGenerators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/LoopingPath.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/data/RuloProjectSettings.h"
#include "sound/engine/graph/sndmath.h"
#include "sound/engine/play/sndresource.h"

uint32_t CFastRandSnd::m_ulRandom = 0;

namespace {

constexpr double kTwoPi = 6.28318530717958647692;
// The contact's slowest read rate: the single-precision value just above 0.009.
constexpr float kMinContactRate = 0.0090000005f;

// A sample value to 16 bits. The console kept the low 16 bits of values outside the range, which
// turned a loud click into a wrapped one; they saturate here.
int16_t Sat16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// (long)v for values that may lie outside the range of a long.
int64_t Truncate(double v) {
  if (v != v) return 0;
  if (!(v > -9.0e18 && v < 9.0e18)) return v > 0 ? INT64_MAX : INT64_MIN;
  return static_cast<int64_t>(v);
}

int32_t CreatePlayLayerPath(CPath** out, const _SND_tdstToolFormat& format, const SndResourceHandle& res,
                            _SoundParam* param, const RULOFXCHAININFO* chain) {
  _SND_tdstToolSourceFormat source = {};
  bool looping = false;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    if (r == nullptr || SndRes::Type(r) != SND_C_RES_SAMPLE) return -1;
    source = SndRes::SourceFormat(r);
    looping = SND_IsLoopingResource(r);
  }
  // A looping texture plays its attack, then its loop for as long as the contact lasts.
  if (looping) {
    LoopingPath* loop = nullptr;
    if (Create_LoopingPath(&loop, format, res, param, chain) != 0) return -1;
    *out = loop;
    return 0;
  }
  _SND_tdstToolFormat output = format;
  OneShotPath* path = nullptr;
  if (Create_OneShotPath(&path, source, &output, res, param, chain) != 0) return -1;
  *out = path;
  return 0;
}

SynthLoopingPathFactory g_loopingPathFactory = CreatePlayLayerPath;

const Rulo::SoundTextureRecord* Texture(uint32_t id) {
  Rulo::RuloProjectSettings* settings = Rulo::RuloProjectSettings::InstanceIfCreated();
  return settings != nullptr ? settings->GetSoundTexture(id) : nullptr;
}

float TextureFloat(uint32_t id, uint32_t offset) {
  const Rulo::SoundTextureRecord* t = Texture(id);
  if (t == nullptr) return 0.0f;
  const uint32_t bits = Rulo::ReadBE32(t->record, offset);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

SynthLoopingPathFactory SND_SetSynthLoopingPathFactory(SynthLoopingPathFactory factory) {
  const SynthLoopingPathFactory old = g_loopingPathFactory;
  g_loopingPathFactory = factory != nullptr ? factory : CreatePlayLayerPath;
  return old;
}

SndResourceHandle SND_GetResFromSoundTextureId(uint32_t id) {
  const Rulo::SoundTextureRecord* t = Texture(id);
  if (t == nullptr || t->resource == 0) return SndResourceHandle();
  SndResourceHandle res(t->resource);
  Rulo::DataLockGuard guard;
  const _tdstBlockResourceMem* r = res.GetNativePtr();
  if (r == nullptr || SndRes::Type(r) != SND_C_RES_SAMPLE) return SndResourceHandle();
  return res;
}

float SND_GetReadRateFromSoundTextureId(uint32_t id) { return TextureFloat(id, 8); }
float SND_GetContactDurationFromSoundTextureId(uint32_t id) { return TextureFloat(id, 12); }

// ---- Shared part ----------------------------------------------------------------------------------

bool TSynthGenerator::IsInputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == m_stOutputFormat.eSampleType && f.ulFrequency == m_stOutputFormat.ulFrequency;
}

bool TSynthGenerator::IsOutputFormatValid(const _SND_tdstToolFormat& f) const {
  return f.eSampleType == 1 && f.ulNbChannels == 1 && f.ulFrequency != 0;
}

int32_t TSynthGenerator::StateCode(uint32_t* produced) const {
  if (m_eState == eRunning) return SND_TOOL_OK;
  *produced = 0;
  return m_eState == eDone ? SND_TOOL_DONE : m_eState == ePaused ? SND_TOOL_PAUSED : SND_TOOL_FAILED;
}

// ---- Tic --------------------------------------------------------------------------------------------

int32_t TTicGenerator::Create_TTicGenerator(TTicGenerator*& out, const _SND_tdstToolFormat& format) {
  TTicGenerator* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TTicGenerator*) { return true; }) != 0) return -1;
  out = tool;
  return 0;
}

void TTicGenerator::Destroy_TTicGenerator(TTicGenerator*& p) { SndTool::Destroy(&p); }

void TTicGenerator::StartTic(float amplitude, float rate) {
  m_bPlaying = amplitude > 0.001f ? 1 : 0;
  if (m_bPlaying == 0) return;
  m_fW = static_cast<float>(kTwoPi) * rate;
  m_fDecay = -m_fW;
  float norm = 1.0f;
  if (m_fW != 0.0f) {
    const double peak = std::atan(1.0) / m_fW;
    norm = static_cast<float>(std::sin(m_fW * peak) * std::exp(-m_fW * peak));
  }
  m_fEnvelopeGain = 32767.0f * amplitude / norm;
  m_fAmplitude = amplitude;
  m_ulCounter = 0;
}

void TTicGenerator::StopTic() {
  m_bPlaying = 0;
  m_ulCounter = 0;
}

float TTicGenerator::GetPos() const {
  return m_bPlaying != 0 ? static_cast<float>(m_ulCounter) / static_cast<float>(m_stOutputFormat.ulFrequency) : -1.0f;
}

int32_t TTicGenerator::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  const int32_t state = StateCode(produced);
  if (state != SND_TOOL_OK) return state;
  const uint32_t count = buffer->ulNbSamples;
  *produced = count;
  if (m_bPlaying == 0) return SND_TOOL_SILENCE;
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  const float fs = static_cast<float>(m_stOutputFormat.ulFrequency);
  uint32_t i = 0;
  for (; i < count && m_bPlaying != 0; ++i) {
    if (m_fW != 0.0f) {
      const float t = static_cast<float>(m_ulCounter) / fs;
      const float e = static_cast<float>(m_fEnvelopeGain * std::exp(-m_fW * t));
      // Below the threshold, or no number at all, the pulse is over.
      if (!(e >= 32.0f)) {
        m_bPlaying = 0;
        break;
      }
      out[i] = Sat16(Truncate(e * std::sin(m_fW * t)));
    } else {
      const double level = 5.0 * 32767.0 * m_fAmplitude;
      out[i] = Sat16(Truncate(i < 5 ? level : -level));
      if (i == 11) m_bPlaying = 0;
    }
    ++m_ulCounter;
  }
  if (m_bPlaying == 0) {
    m_ulCounter = 0;
    std::memset(out + i, 0, size_t{count - i} * 2);
  }
  return SND_TOOL_OK;
}

// ---- Noise ----------------------------------------------------------------------------------------

int32_t TNoiseGenerator::Create_TNoiseGenerator(TNoiseGenerator*& out, const _SND_tdstToolFormat& format) {
  TNoiseGenerator* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TNoiseGenerator*) { return true; }) != 0) return -1;
  out = tool;
  return 0;
}

void TNoiseGenerator::Destroy_TNoiseGenerator(TNoiseGenerator*& p) { SndTool::Destroy(&p); }

void TNoiseGenerator::StartNoise(float amplitude, float decay) {
  if (m_bPlaying != 0) {
    const float fs = static_cast<float>(m_stOutputFormat.ulFrequency);
    const float left = static_cast<float>(m_fAmplitude * std::exp(m_fDecay * static_cast<float>(m_ulCounter) / fs));
    m_fAmplitude = std::min(left + amplitude, 1.0f);
  } else {
    m_fAmplitude = amplitude;
  }
  m_bPlaying = m_fAmplitude > 0.0f ? 1 : 0;
  m_fDecay = decay;
  m_ulCounter = 0;
}

void TNoiseGenerator::StopNoise() {
  m_bPlaying = 0;
  m_ulCounter = 0;
}

float TNoiseGenerator::GetPos() const {
  return m_bPlaying != 0 ? static_cast<float>(m_ulCounter) / static_cast<float>(m_stOutputFormat.ulFrequency) : -1.0f;
}

int32_t TNoiseGenerator::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void*) {
  const int32_t state = StateCode(produced);
  if (state != SND_TOOL_OK) return state;
  const uint32_t count = buffer->ulNbSamples;
  *produced = count;
  if (m_bPlaying == 0) return SND_TOOL_SILENCE;
  int16_t* out = static_cast<int16_t*>(buffer->pData);
  const float fs = static_cast<float>(m_stOutputFormat.ulFrequency);
  uint32_t i = 0;
  if (m_fDecay < 0.0f) {
    for (; i < count; ++i) {
      const float e = static_cast<float>(m_fAmplitude * std::exp(m_fDecay * static_cast<float>(m_ulCounter) / fs) * 32767.0);
      if (!(e >= 1.0f)) {
        m_bPlaying = 0;
        break;
      }
      out[i] = Sat16(Truncate(e * (1.0 - 2.0 * CFastRandSnd::Draw())));
      ++m_ulCounter;
    }
  } else {
    const float e = 32767.0f * m_fAmplitude;
    if (!(e >= 1.0f)) {
      m_bPlaying = 0;
    } else {
      for (; i < count; ++i) out[i] = Sat16(Truncate(e * (1.0 - 2.0 * CFastRandSnd::Draw())));
      m_ulCounter += count;
    }
  }
  if (m_bPlaying == 0) {
    m_ulCounter = 0;
    std::memset(out + i, 0, size_t{count - i} * 2);
  }
  return SND_TOOL_OK;
}

// ---- Impact noise ---------------------------------------------------------------------------------

int32_t TImpactNoiseGenerator::Create_TImpactNoiseGenerator(TImpactNoiseGenerator*& out,
                                                            const _SND_tdstToolFormat& format) {
  TImpactNoiseGenerator* tool = nullptr;
  if (SndTool::Create(&tool, format, [](TImpactNoiseGenerator* t) { return t->CreateTools(); }) != 0) return -1;
  out = tool;
  return 0;
}

void TImpactNoiseGenerator::Destroy_TImpactNoiseGenerator(TImpactNoiseGenerator*& p) { SndTool::Destroy(&p); }

bool TImpactNoiseGenerator::CreateTools() {
  const _SND_tdstToolFormat& f = m_stOutputFormat;
  if (TVolPan::Create_TVolPan(&m_pVolPan, f) != 0 || TNoiseGenerator::Create_TNoiseGenerator(m_pNoise, f) != 0 ||
      TIIRFilter::Create_TIIRFilter(m_pFilter1, f) != 0 || TIIRFilter::Create_TIIRFilter(m_pFilter2, f) != 0 ||
      TTicGenerator::Create_TTicGenerator(m_pTic, f) != 0 || TAdder::Create_TAdder(&m_pMixer, f) != 0)
    return false;
  return m_pFilter1->AddChild(m_pNoise) == 0 && m_pFilter2->AddChild(m_pFilter1) == 0 &&
         m_pVolPan->AddChild(m_pFilter2) == 0 && m_pMixer->AddChild(m_pVolPan) != -1 &&
         m_pMixer->AddChild(m_pTic) != -1;
}

TImpactNoiseGenerator::~TImpactNoiseGenerator() {
  TAdder::Destroy_TAdder(&m_pMixer);
  TVolPan::Destroy_TVolPan(&m_pVolPan);
  TIIRFilter::Destroy_TIIRFilter(m_pFilter2);
  TIIRFilter::Destroy_TIIRFilter(m_pFilter1);
  TNoiseGenerator::Destroy_TNoiseGenerator(m_pNoise);
  TTicGenerator::Destroy_TTicGenerator(m_pTic);
}

void TImpactNoiseGenerator::StartImpact(float amplitude, float decay, float ticRate, float volume,
                                        const _tdstSynthFilterCoefList* coefs) {
  if (coefs == nullptr || !(amplitude > 0.001f)) return;
  const int32_t gain = static_cast<int32_t>(std::clamp<int64_t>(Truncate(65536.0 * volume), INT32_MIN, INT32_MAX));
  m_pVolPan->SetVolPan(gain, gain);
  // A filter without memory for its state passes silence; the pulse still sounds.
  m_pFilter1->SetParam(coefs);
  m_pFilter2->SetParam(coefs);
  m_pNoise->StartNoise(amplitude, decay);
  m_pTic->StartTic(amplitude, ticRate);
}

void TImpactNoiseGenerator::StopImpact() {
  if (m_pTic != nullptr) m_pTic->StopTic();
  if (m_pNoise != nullptr) m_pNoise->StopNoise();
}

float TImpactNoiseGenerator::GetPos() const { return m_pMixer != nullptr ? m_pMixer->GetPos() : -1.0f; }

bool TImpactNoiseGenerator::IsDone() const { return m_pTic->IsDone() && m_pNoise->IsDone(); }

void TImpactNoiseGenerator::Pause() {
  CTool::Pause();
  for (CTool* t : {static_cast<CTool*>(m_pMixer), static_cast<CTool*>(m_pFilter1), static_cast<CTool*>(m_pFilter2),
                   static_cast<CTool*>(m_pNoise), static_cast<CTool*>(m_pTic)})
    if (t != nullptr) t->Pause();
}

void TImpactNoiseGenerator::Resume() {
  CTool::Resume();
  for (CTool* t : {static_cast<CTool*>(m_pMixer), static_cast<CTool*>(m_pFilter1), static_cast<CTool*>(m_pFilter2),
                   static_cast<CTool*>(m_pNoise), static_cast<CTool*>(m_pTic)})
    if (t != nullptr) t->Resume();
}

int32_t TImpactNoiseGenerator::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) {
  const int32_t state = StateCode(produced);
  if (state != SND_TOOL_OK) return state;
  return m_pMixer->GetDataSample(buffer, produced, requester);
}

// ---- Contact --------------------------------------------------------------------------------------

_SoundParam TContactGenerator::Generate2DSoundParam(int32_t volume, int32_t pitch) {
  _SoundParam p;
  std::memset(&p, 0, sizeof p);
  p.rVol = volume;
  p.rPitch = pitch;
  p.ucPan = 64;
  p.ulFlags = SND_C_PARAM_NO_POSITION;
  return p;
}

int32_t TContactGenerator::Create_TContactGenerator(TContactGenerator*& out, const _SND_tdstToolFormat& format,
                                                    uint32_t textureId) {
  const SndResourceHandle res = SND_GetResFromSoundTextureId(textureId);
  const float rate = SND_GetReadRateFromSoundTextureId(textureId);
  if (!res) return -1;
  if (rate == 0.0f) return -1;
  void* memory = SndTool::Alloc(sizeof(TContactGenerator));
  if (memory == nullptr) return -1;
  TContactGenerator* tool = new (memory) TContactGenerator(1.0f / rate, textureId);
  _SoundParam param = Generate2DSoundParam(SND_C_VOLUME_SILENCE, 0x10000);
  const RULOFXCHAININFO chain;
  if (!tool->SetOutputFormat(format) || tool->CreateLoopingPath(res, &param, chain) != 1) {
    tool->~TContactGenerator();
    SndTool::Free(memory);
    return -1;
  }
  out = tool;
  return 0;
}

void TContactGenerator::Destroy_TContactGenerator(TContactGenerator*& p) { SndTool::Destroy(&p); }

TContactGenerator::~TContactGenerator() { Destroy_Path(&m_pLoopingPath); }

int32_t TContactGenerator::CreateLoopingPath(const SndResourceHandle& res, _SoundParam* param,
                                             const RULOFXCHAININFO& chain) {
  bool loaded;
  {
    Rulo::DataLockGuard guard;
    loaded = res.GetNativePtr() != nullptr;
  }
  CPath* path = nullptr;
  if (loaded) {
    Destroy_Path(&m_pLoopingPath);
    m_pLastTool = nullptr;
    if (g_loopingPathFactory(&path, m_stOutputFormat, res, param, &chain) == 0 && path != nullptr) {
      m_pLoopingPath = path;
      m_pLastTool = path->GetLastTool(0);
      return 1;
    }
  }
  StopContact();
  return 0;
}

void TContactGenerator::StartContact(float volume, const SND_tdstSynthContactParam& contact) {
  m_ulCounter = 0;
  m_bPlaying = 1;
  SetParam(volume, contact);
}

void TContactGenerator::SetParam(float volume, const SND_tdstSynthContactParam& contact) {
  bool changed = contact.ulSoundTextureId != m_ulTextureId;
  if (changed) {
    // A texture without a read rate cannot drive the contact: the current one is kept.
    const float rate = SND_GetReadRateFromSoundTextureId(contact.ulSoundTextureId);
    if (rate == 0.0f && m_pLoopingPath != nullptr) {
      changed = false;
    } else if (rate == 0.0f) {
      StopContact();
      return;
    } else {
      m_fPeriod = 1.0f / rate;
    }
  }
  const float speed = contact.fSpeed == contact.fSpeed ? contact.fSpeed : 0.0f;
  float b = m_fPeriod * speed * static_cast<float>(0.95 + 0.05 * (2.0 * CFastRandSnd::Draw() - 1.0));
  if (b != b) b = 0.0f;
  // The pitch shifter takes at most 128; the bound keeps the 16.16 value in range.
  const float rate = std::min(std::max(b, kMinContactRate), 32767.0f);
  const int32_t pitch = static_cast<int32_t>(65536.0f * rate);
  int64_t level = SND_C_VOLUME_SILENCE;
  if (b > kMinContactRate) {
    const float attenuation = -96.0f * (1.0f - std::pow(speed, 0.2f));
    level = Truncate(65536.0 * volume) + Truncate(65536.0 * attenuation);
  }
  if (level < SND_C_VOLUME_SILENCE) level = SND_C_VOLUME_SILENCE;
  if (level > INT32_MAX) level = INT32_MAX;
  m_bMuted = level == SND_C_VOLUME_SILENCE ? 1 : 0;
  _SoundParam param = Generate2DSoundParam(static_cast<int32_t>(level), pitch);
  if (changed) {
    const RULOFXCHAININFO chain;
    if (CreateLoopingPath(SND_GetResFromSoundTextureId(contact.ulSoundTextureId), &param, chain) != 1) return;
    m_ulTextureId = contact.ulSoundTextureId;
  }
  if (m_pLoopingPath != nullptr) m_pLoopingPath->SetPublicSndParam(&param, 0);
}

void TContactGenerator::StopContact() {
  m_ulTextureId = 0xFFFFFFFFu;
  m_ulCounter = 0;
  m_bPlaying = 0;
}

float TContactGenerator::GetPos() const {
  return m_bPlaying != 0 ? static_cast<float>(m_ulCounter) / static_cast<float>(m_stOutputFormat.ulFrequency) : -1.0f;
}

void TContactGenerator::Pause() {
  CTool::Pause();
  if (m_pLoopingPath != nullptr) m_pLoopingPath->Pause();
}

void TContactGenerator::Resume() {
  CTool::Resume();
  if (m_pLoopingPath != nullptr) m_pLoopingPath->Resume();
}

int32_t TContactGenerator::GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) {
  const int32_t state = StateCode(produced);
  if (state != SND_TOOL_OK) return state;
  const uint32_t count = buffer->ulNbSamples;
  if (m_bPlaying == 0 || m_bMuted != 0 || m_pLastTool == nullptr) {
    *produced = count;
    return SND_TOOL_SILENCE;
  }
  uint32_t got = 0;
  const int32_t code = m_pLastTool->GetDataSample(buffer, &got, requester);
  // Whatever the looping path answered, the whole pull is sound: what it did not write is silence.
  if (code != SND_TOOL_OK || got > count) got = code == SND_TOOL_OK ? count : 0;
  std::memset(static_cast<int16_t*>(buffer->pData) + got, 0, size_t{count - got} * 2);
  m_ulCounter += count;
  *produced = count;
  return SND_TOOL_OK;
}

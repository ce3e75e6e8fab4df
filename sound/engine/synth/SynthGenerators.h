// The excitation generators of procedural synthesis, mono 16-bit sources without children:
// TTicGenerator (one damped-sine pulse per hit, or a 12-sample click without a contact time),
// TNoiseGenerator (white noise at a decaying or constant level), TImpactNoiseGenerator (filtered
// decaying noise plus a pulse, mixed) and TContactGenerator (a sound texture's sample looped by a
// path, its rate and level following the contact speed).
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/graph/TVolPan.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/synth/SynthFilters.h"
#include "sound/engine/synth/SynthResource.h"

// The synthesis parameter records the game fills.
struct SND_tdstSynthImpactParam {
  uint32_t ulUser;  // carried, not read
  uint32_t ulSoundTextureId;
  float fStrength;
};

struct SND_tdstSynthContactParam {
  uint32_t ulUser;  // carried, not read
  uint32_t ulSoundTextureId;
  float fSpeed;
};

struct SND_tdstSynthRollingParam {
  float fUser;  // carried, not read
  SND_tdstSynthContactParam stContact;
};

using SND_tdstSynthScrapingParam = SND_tdstSynthContactParam;

// The sound engine's shared random state: never seeded, advanced only under the tool critical section.
struct CFastRandSnd {
  static uint32_t m_ulRandom;
  // The next value in [0, 1).
  static double Draw() {
    m_ulRandom = m_ulRandom * 1664525u + 1013904223u;
    return m_ulRandom / 4294967296.0;
  }
};

// What the four share: a mono PCM output at a non-zero rate, no children.
class TSynthGenerator : public CTool {
 public:
  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;

 protected:
  // The code of a pull in a state other than running, or SND_TOOL_OK when running.
  int32_t StateCode(uint32_t* produced) const;
};

class TTicGenerator : public TSynthGenerator {
 public:
  static int32_t Create_TTicGenerator(TTicGenerator*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TTicGenerator(TTicGenerator*& p);

  // Starts a pulse (a damped sine of rate Hz, a click at rate 0); an amplitude of 0.001 or less stops.
  void StartTic(float amplitude, float rate);
  void StopTic();
  float GetPos() const override;
  bool IsDone() const override { return m_bPlaying == 0; }
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  uint32_t m_bPlaying = 0;
  float m_fEnvelopeGain = 0.0f;
  float m_fW = 0.0f;
  float m_fDecay = 0.0f;
  uint32_t m_ulCounter = 0;
  float m_fAmplitude = 0.0f;
};

class TNoiseGenerator : public TSynthGenerator {
 public:
  static int32_t Create_TNoiseGenerator(TNoiseGenerator*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TNoiseGenerator(TNoiseGenerator*& p);

  // Starts the noise, or adds to the level still sounding (capped at 1.0).
  void StartNoise(float amplitude, float decay);
  void StopNoise();
  float GetPos() const override;
  bool IsDone() const override { return m_bPlaying == 0; }
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  uint32_t m_bPlaying = 0;
  float m_fAmplitude = 0.0f;
  float m_fDecay = 0.0f;
  uint32_t m_ulCounter = 0;
};

class TImpactNoiseGenerator : public TSynthGenerator {
 public:
  static int32_t Create_TImpactNoiseGenerator(TImpactNoiseGenerator*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TImpactNoiseGenerator(TImpactNoiseGenerator*& p);
  ~TImpactNoiseGenerator() override;

  void StartImpact(float amplitude, float decay, float ticRate, float volume, const _tdstSynthFilterCoefList* coefs);
  void StopImpact();
  float GetPos() const override;
  bool IsDone() const override;
  void Pause() override;
  void Resume() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;
  bool CreateTools();

  TVolPan* m_pVolPan = nullptr;
  TNoiseGenerator* m_pNoise = nullptr;
  TIIRFilter* m_pFilter1 = nullptr;
  TIIRFilter* m_pFilter2 = nullptr;
  TTicGenerator* m_pTic = nullptr;
  TAdder* m_pMixer = nullptr;
};

// How a contact generator makes the path that loops its texture's sample: 0 with the path stored, or
// -1. The built-in one is the play layer's looping path for a looping sample, else its one-shot path.
using SynthLoopingPathFactory = int32_t (*)(CPath** out, const _SND_tdstToolFormat& format,
                                            const SndResourceHandle& res, _SoundParam* param,
                                            const RULOFXCHAININFO* chain);
// Installs a factory (null restores the built-in one); returns the old one.
SynthLoopingPathFactory SND_SetSynthLoopingPathFactory(SynthLoopingPathFactory factory);

// The project settings' sound texture: its sample resource (an empty handle when it is not a loaded
// sample), its read rate and its contact duration (0.0 without a texture).
SndResourceHandle SND_GetResFromSoundTextureId(uint32_t id);
float SND_GetReadRateFromSoundTextureId(uint32_t id);
float SND_GetContactDurationFromSoundTextureId(uint32_t id);

class TContactGenerator : public TSynthGenerator {
 public:
  static int32_t Create_TContactGenerator(TContactGenerator*& out, const _SND_tdstToolFormat& format,
                                          uint32_t textureId);
  static void Destroy_TContactGenerator(TContactGenerator*& p);
  TContactGenerator(float period, uint32_t textureId) : m_fPeriod(period), m_ulTextureId(textureId) {}
  ~TContactGenerator() override;

  void StartContact(float volume, const SND_tdstSynthContactParam& contact);
  void SetParam(float volume, const SND_tdstSynthContactParam& contact);
  void StopContact();
  float GetPos() const override;
  bool IsDone() const override { return m_bPlaying == 0; }
  void Pause() override;
  void Resume() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;
  // 1 with a new looping path for the resource, else 0 (the contact stopped).
  int32_t CreateLoopingPath(const SndResourceHandle& res, _SoundParam* param, const RULOFXCHAININFO& chain);
  static _SoundParam Generate2DSoundParam(int32_t volume, int32_t pitch);

  uint32_t m_bMuted = 0;
  uint32_t m_bPlaying = 0;
  uint32_t m_ulCounter = 0;
  CPath* m_pLoopingPath = nullptr;
  CTool* m_pLastTool = nullptr;
  float m_fPeriod;
  uint32_t m_ulTextureId;
};

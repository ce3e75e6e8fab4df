// The filters of procedural synthesis, single-child tools on 16-bit mono signals: TIIRFilter, an
// all-pole filter over a coefficient list of the synthesis resource, and TBW2LowPassFilter, a
// second-order Butterworth low-pass whose cut-off follows the rolling speed. Both keep their state
// across pulls and hold it still while their child is silent.
#pragma once

#include <cstdint>

#include "sound/engine/graph/CTool.h"
#include "sound/engine/synth/SynthResource.h"

// The shared part: the child pull into a growing input buffer.
class TSynthFilterBase : public CSingleChildTool {
 public:
  ~TSynthFilterBase() override;
  // The filter's own type and sample rate.
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  // PCM, one channel, at a non-zero rate.
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;
  float GetPos() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  _SND_tdstToolBufferSample m_stInput = {0, nullptr};
  uint32_t m_ulInputSize = 0;
  uint32_t m_ulInFrameBytes = 2;

 protected:
  bool OnChildAttached(const _SND_tdstToolFormat& format) override;
  // Room for count frames; false when the memory cannot be had.
  virtual bool PrepareBuffers(uint32_t count);
  virtual void DSP(const int16_t* in, int16_t* out, uint32_t count) = 0;
};

// v clamped to the 16-bit range, truncated toward zero inside it.
int16_t SND_SynthFloatToShort(float v);

class TIIRFilter : public TSynthFilterBase {
 public:
  struct CFilterInfo {
    uint32_t ulN;
    float* a;
    float* b;
    float* x;  // input history, most recent first
    float* y;  // output history, most recent first
  };

  static int32_t Create_TIIRFilter(TIIRFilter*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TIIRFilter(TIIRFilter*& p);
  ~TIIRFilter() override;

  // Builds the filter from the list, histories at zero; false (no filter, silence) when its memory
  // cannot be had.
  bool SetParam(const _tdstSynthFilterCoefList* coefs);

  float* m_pfOutput = nullptr;
  uint32_t m_ulOutputSize = 0;
  CFilterInfo* m_pInfo = nullptr;

 protected:
  bool PrepareBuffers(uint32_t count) override;
  void DSP(const int16_t* in, int16_t* out, uint32_t count) override;

 private:
  void FreeInfo();
};

class TBW2LowPassFilter : public TSynthFilterBase {
 public:
  static int32_t Create_TBW2LowPassFilter(TBW2LowPassFilter*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TBW2LowPassFilter(TBW2LowPassFilter*& p);

  // A new cut-off (Hz) recomputes the coefficients; the state is kept.
  void SetParam(float cutOff);
  void ComputeFilter();

  float m_fCutOff = -1.0f;
  float m_fY1 = 0.0f, m_fY2 = 0.0f, m_fX1 = 0.0f, m_fX2 = 0.0f;
  float m_fB0 = 0.0f, m_fB1 = 0.0f, m_fB2 = 0.0f, m_fA1 = 0.0f, m_fA2 = 0.0f;

 protected:
  void DSP(const int16_t* in, int16_t* out, uint32_t count) override;
};

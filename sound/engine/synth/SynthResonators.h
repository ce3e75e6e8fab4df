// Modal resonators: TModalResonator, a bank of two-pole resonant filters (one per harmonic of a list)
// over one excitation, that stops computing once its input and its modes are below the audible
// threshold; and TMultiModalResonator, the resonator of a synthesis path, which takes any number of
// excitations each with a harmonic list and rings one shared bank for all excitations of one list.
#pragma once

#include <cstdint>

#include "sound/engine/RuloContainers.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TAdder.h"
#include "sound/engine/synth/SynthResource.h"

class TModalResonator : public CSingleChildTool {
 public:
  struct ResonFilterInfo {
    float c0;  // r^2
    float c1;  // 2 r cos w
    float y1;
    float y2;
    float g;   // input gain
  };

  static int32_t Create_TModalResonator(TModalResonator*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TModalResonator(TModalResonator*& p);
  ~TModalResonator() override;

  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;
  float GetPos() const override;
  bool IsDone() const override { return m_bDone != 0; }
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  // The output gain; a list other than the current one (by address) recomputes the modes. False when
  // the modes' memory cannot be had (the bank is then left without modes).
  bool SetParam(float gain, const _tdstSynthHarmonicList* list);
  bool ComputeFilter();

  uint32_t m_ulNbModes = 0;
  const _tdstSynthHarmonicList* m_pHarmonics = nullptr;
  ResonFilterInfo* m_pModes = nullptr;
  uint32_t m_ulModeCapacity = 0;
  _SND_tdstToolBufferSample m_stInput = {0, nullptr};
  float* m_pfAccumulator = nullptr;
  uint32_t m_ulLastCount = 0;
  uint32_t m_ulInputSize = 0;
  uint32_t m_ulInFrameBytes = 2;
  uint32_t m_bDone = 0;
  float m_fGain = 1.0f;

 protected:
  bool OnChildAttached(const _SND_tdstToolFormat& format) override;

 private:
  bool IsProcessingNecessary(const int16_t* in, uint32_t count, bool silent) const;
  void DSP(const int16_t* in, int16_t* out, uint32_t count);
};

class TMultiModalResonator : public CTool {
 public:
  struct CMMRChild {
    CTool* pTool;
    int32_t lId;
    int32_t lInputIndex;
  };

  class CSharedResonator {
   public:
    CSharedResonator(const _tdstSynthHarmonicList* list, const _SND_tdstToolFormat& format);
    ~CSharedResonator();
    // The input index, or -1.
    int32_t AddChild(CTool* tool, int32_t id);
    CMMRChild* GetChild(int32_t id);
    bool RemoveChild(int32_t id);
    bool SetParam(float gain, const _tdstSynthHarmonicList* list);
    bool IsDone() const { return m_pResonator == nullptr || m_pResonator->IsDone(); }
    bool HasTools() const { return m_pResonator != nullptr; }

    TAdder* m_pInputMixer = nullptr;
    _SND_tdstToolFormat m_stFormat;
    TModalResonator* m_pResonator = nullptr;
    RuloVector<CMMRChild*> m_children;
    const _tdstSynthHarmonicList* m_pHarmonics;
    int32_t m_lOutputIndex = -1;
  };

  static int32_t Create_TMultiModalResonator(TMultiModalResonator*& out, const _SND_tdstToolFormat& format);
  static void Destroy_TMultiModalResonator(TMultiModalResonator*& p);
  ~TMultiModalResonator() override;

  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;
  // An excitation needs a harmonic list: always -1.
  int32_t AddChild(CTool*) override { return -1; }
  // The new child id (1, 2, ...) or -1.
  int32_t AddChild(CTool* tool, const _tdstSynthHarmonicList* list);
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  float GetPos() const override { return -1.0f; }
  bool IsDone() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  // Gain and list of a child's bank, moving the child to another bank when its list changes; false when
  // the child had to move and no bank could take it (it then stays where it was).
  bool SetParam(int32_t id, float gain, const _tdstSynthHarmonicList* list);
  CSharedResonator* GetSharedResonator(const _tdstSynthHarmonicList* list);
  bool CreateTools();

  RuloVector<CSharedResonator*> m_shared;
  TAdder* m_pOutputMixer = nullptr;
  int32_t m_lNextChildId = 1;

 private:
  // A bank bound to the list, a free one, or a new one attached to the output mixer; null on failure.
  CSharedResonator* TakeSharedResonator(const _tdstSynthHarmonicList* list);
};

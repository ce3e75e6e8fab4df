// Two small tools. TConverter changes its child's sample type or channel layout (16-bit interleaved
// and 32-bit float, interleaved and planar) and hands back a pointer to the result in place of writing
// into the requester's buffer. TVirtualSample plays no audio: it keeps the time of a sound without data
// (position, end, the end warning and the fade state).
#pragma once

#include "sound/engine/graph/CTool.h"
#include "sound/engine/graph/TFader.h"

class TConverter : public CSingleChildTool {
 public:
  enum : uint32_t { eCopy = 0, eToFloatPlanar = 1, eToInt16 = 2, eToPlanar = 3, eToInterleaved = 4, eNone = 5 };

  static int32_t Create_TConverter(TConverter** out, const _SND_tdstToolFormat& format);
  static void Destroy_TConverter(TConverter** p);
  ~TConverter() override;

  bool IsOutputFormatValid(const _SND_tdstToolFormat& format) const override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  float GetPos() const override { return -1.0f; }
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  mutable uint32_t m_eMode = eNone;
  void* m_pBuffer = nullptr;
  uint32_t m_ulCapacity = 0;  // samples
  TConverter* m_pPartner = nullptr;
  void* m_pSavedRequestData = nullptr;
};

struct _SND_tdstLoopSampleInfo {
  uint32_t ulWord0;
  uint32_t ulWord1;
  uint32_t ulLength;  // frames; the only word read
};

class TVirtualSample : public CTool {
 public:
  static int32_t Create_TVirtualSample(TVirtualSample** out, const _SND_tdstToolFormat& format,
                                       const _SND_tdstLoopSampleInfo& loop, uint32_t inputFrequency);
  static void Destroy_TVirtualSample(TVirtualSample** p);

  int32_t AddChild(CTool*) override { return -1; }
  bool ChangeChild(CTool*, int32_t) override { return false; }
  bool RemoveChild(int32_t) override { return false; }
  bool IsInputFormatValid(const _SND_tdstToolFormat&) const override { return false; }
  void SetPos(int32_t time) override { m_rPosition = time; }
  float GetPos() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  bool SetLoopSampleInfo(const _SND_tdstLoopSampleInfo& loop);
  void SetInputFrequency(uint32_t frequency) { m_ulInputFrequency = frequency; }
  void StartFade(int32_t duration, _SND_tdeFadeType type, int32_t target);
  void InitFadeVolume(int32_t) { m_bFading = 0; }
  void GetFadeInfos(SND_tdstFadeInfo_* info) const;
  void SetFadeInfos(const SND_tdstFadeInfo_* info);

  uint32_t m_bFading = 0;
  _SND_tdeFadeType m_eFadeType = SND_eFadeLinear;
  int32_t m_rTargetVolume = 0;
  int32_t m_rDuration = 0;
  int32_t m_rStartVolume = 0;
  int32_t m_rFadeLeft = 0;
  uint32_t m_ulLength = 0;
  int32_t m_rLength = 0;
  int32_t m_rPosition = 0;
  uint32_t m_ulInputFrequency = 0;
  uint32_t m_bEndWarned = 0;
  int32_t m_rEndWarningTime = 32768;
};

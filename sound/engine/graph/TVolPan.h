// Volume and pan: applies the left and right gains (16.16 linear) and the fade gain to 16-bit frames,
// turning mono into stereo when the output has two channels. Products saturate: offsets and graphs can
// make gains above 1.0.
#pragma once

#include "sound/engine/graph/CTool.h"

class TVolPan : public CSingleChildTool {
 public:
  static int32_t Create_TVolPan(TVolPan** out, const _SND_tdstToolFormat& format);
  static void Destroy_TVolPan(TVolPan** p);
  ~TVolPan() override;

  bool SetOutputFormat(const _SND_tdstToolFormat& format) override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  void SetVolFade(int32_t dB) override;
  void SetPos(int32_t time) override;
  float GetPos() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  virtual void SetVolPan(int32_t left, int32_t right);
  virtual void GetVolPan(int32_t& left, int32_t& right);
  virtual void GetEffectiveVolPan(int32_t& left, int32_t& right);

  uint32_t m_ulInFrameBytes = 2;
  uint32_t m_ulOutFrameBytes = 2;
  uint32_t m_ulInChannels = 1;
  int32_t m_rFadeGain = 65536;
  int32_t m_rEffectiveLeft = 65536;
  int32_t m_rEffectiveRight = 65536;
  int32_t m_lLeft14 = 16384;
  int32_t m_lRight14 = 16384;
  int32_t m_rLeft = 65536;
  int32_t m_rRight = 65536;
  _SND_tdstToolBufferSample m_stWork = {0, nullptr};
  uint32_t m_ulWorkSize = 0;

 protected:
  bool OnChildAttached(const _SND_tdstToolFormat& format) override;
};

// The pitch shifter: reads its child's 16-bit frames at a speed combining the sound's pitch with the
// ratio of the child's rate to the output rate (4.12 fixed point), carrying the last two input frames
// between pulls so that the interpolation is continuous. Whole-number speeds drop samples, half and
// quarter speed have a fixed-fraction form, every other speed interpolates linearly.
#pragma once

#include "sound/engine/graph/CTool.h"

class TPitchShifter : public CSingleChildTool {
 public:
  enum e_PitchChangeMode : uint32_t { eFree = 0, eSpecialAllowed = 1 };
  enum e_PitchInterpolationMode : uint32_t { eFixedFraction = 0, eLinear = 1 };

  static int32_t Create_TPitchShifter(TPitchShifter** out, const _SND_tdstToolFormat& format);
  static void Destroy_TPitchShifter(TPitchShifter** p);
  ~TPitchShifter() override;

  bool SetOutputFormat(const _SND_tdstToolFormat& format) override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  void SetPos(int32_t time) override;
  float GetPos() const override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  virtual bool SetPitchChangingMode(e_PitchChangeMode mode);
  virtual void SetInterpolationMode(e_PitchInterpolationMode mode) { m_eInterpolationMode = mode; }
  // A 16.16 pitch factor, clamped to 0.008 .. 128.
  virtual void SetPitch(int32_t pitch);

  uint32_t m_ulStep = 4096;
  uint32_t m_ulPitch = 4096;
  int32_t m_rRateRatio = 65536;
  uint32_t m_ulNbChannels = 1;
  uint32_t m_ulFraction = 0;
  e_PitchChangeMode m_ePitchChangeMode = eSpecialAllowed;
  uint32_t m_ulWorkSize = 0;
  uint32_t m_bFresh = 1;
  uint32_t m_ulFrameBytes = 2;
  e_PitchInterpolationMode m_eInterpolationMode = eLinear;
  int16_t m_asHistory[2][2] = {};  // [older, newer][channel]
  _SND_tdstToolBufferSample m_stWork = {0, nullptr};

 protected:
  bool OnChildAttached(const _SND_tdstToolFormat& format) override;

 private:
  uint32_t Process(int16_t* out, uint32_t count);
};

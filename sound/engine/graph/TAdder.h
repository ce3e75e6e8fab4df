// The mixer: sums any number of children of one format into 16-bit interleaved frames, saturating.
// One child is passed through, two are mixed in place with a saturating add, three or more are summed
// in 32 bits and saturated once. The children's result codes merge into one (MergeCode).
#pragma once

#include "sound/engine/graph/CTool.h"

struct CHILDADDER_ {
  CTool* pTool;
  int32_t lId;
  _SND_tdstToolFormat stFormat;
  CHILDADDER_* pNext;
  CHILDADDER_* pPrev;
};

// How a child's code changes the merged code; *used tells whether the child's data counts.
int32_t SND_fn_lMergeAdderCode(int32_t merged, int32_t child, bool* used);

void MixBuffers_16_16(int16_t* dst, const int16_t* src, uint32_t bytes);
void ConvertBuffer16to32(int32_t* dst, const int16_t* src, uint32_t bytes);
void MixBuffers_32_16(int32_t* dst, const int16_t* src, uint32_t bytes);
void ConvertBuffer32to16(int16_t* dst, const int32_t* src, uint32_t bytes);

class TAdder : public CTool {
 public:
  static int32_t Create_TAdder(TAdder** out, const _SND_tdstToolFormat& format);
  static void Destroy_TAdder(TAdder** p);
  ~TAdder() override;

  bool SetOutputFormat(const _SND_tdstToolFormat& format) override;
  bool IsInputFormatValid(const _SND_tdstToolFormat& format) const override;
  int32_t AddChild(CTool* child) override;
  bool ChangeChild(CTool* child, int32_t id) override;
  bool RemoveChild(int32_t id) override;
  bool Prepare() override;
  int32_t GetDataSample(_SND_tdstToolBufferSample* buffer, uint32_t* produced, void* requester) override;

  CHILDADDER_* m_pHead = nullptr;
  CHILDADDER_* m_pTail = nullptr;
  uint32_t m_ulNbChannels = 0;
  uint32_t m_ulFrameBytes = 0;
  int32_t m_lNextChildId = 1;
  _SND_tdstToolBufferSample m_stMixBuffer = {0, nullptr};
  _SND_tdstToolBufferSample m_stAccumulator = {0, nullptr};
  uint32_t m_ulMixBufferSize = 0;
  uint32_t m_ulAccumulatorSize = 0;

 private:
  int32_t PullChild(CHILDADDER_* r, _SND_tdstToolBufferSample* b, uint32_t* got, int32_t* merged, bool* used);
  int32_t OneChild(_SND_tdstToolBufferSample* buffer, uint32_t* produced);
  int32_t TwoChildren(_SND_tdstToolBufferSample* buffer, uint32_t* produced);
  int32_t ThreeAndMore(_SND_tdstToolBufferSample* buffer, uint32_t* produced);
  CHILDADDER_* Find(int32_t id) const;
};

// The run-averaging filter: consecutive raw samples that stay close to a reference are gathered into a
// run, and the run's average is emitted when the run ends. Each accelerometer stream has two, one in
// front of its classifier and one in front of its recording's processed samples.
#pragma once

#include <cstdint>

#include "motion/core/lmTypes.h"

namespace lm {

class errorEngine {
 public:
  errorEngine() { reset(); }
  virtual ~errorEngine() = default;

  // Writes one raw sample; true when a run ended and its average is in out/outIndex. A flush ends the
  // current run instead (the sample is not used); a final run of 8 samples or fewer is dropped.
  virtual bool write(const lmAccState& sample, bool flush) { return write(sample, inputCount, flush); }
  virtual bool write(const lmAccState& sample, int32_t index, bool flush);
  // Starts a new run with the last emitted sample as its reference.
  virtual void resetState();
  void reset();

  int32_t outIndex;
  lmAccState out;
  int32_t inputCount;
  lmAccState sum;
  lmAccState deviation;
  uint32_t runLength;
  lmAccState reference;
  // Samples written since the last cut that was not a length cut; the segmenter reads it.
  int32_t samplesSinceCut;
};

}  // namespace lm

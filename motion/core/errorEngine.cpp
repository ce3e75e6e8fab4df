#include "motion/core/errorEngine.h"

#include <cmath>

namespace lm {

namespace {

constexpr uint32_t kMaxRunLength = 80;    // a run longer than this is cut: at most 81 samples
constexpr uint32_t kMinFlushedRun = 8;    // a flushed run of this many samples or fewer is dropped
constexpr float kDeviationLimit = 16.0f;  // summed absolute deviation that ends a run
constexpr int32_t kEarlyCutIndex = 4;     // the fifth sample after a reset always cuts

lmAccState average(const lmAccState& sum, uint32_t count) {
  const float n = static_cast<float>(count);
  return {sum.x / n, sum.y / n, sum.z / n};
}

}  // namespace

void errorEngine::reset() {
  outIndex = -1;
  out = {-1.0f, -1.0f, -1.0f};
  inputCount = 0;
  resetState();
}

void errorEngine::resetState() {
  deviation = {0.0f, 0.0f, 0.0f};
  runLength = 0;
  samplesSinceCut = 0;
  sum = {0.0f, 0.0f, 0.0f};
  reference = out;
}

bool errorEngine::write(const lmAccState& sample, int32_t /*index*/, bool flush) {
  if (inputCount == 0) reference = sample;

  if (flush) {
    if (runLength <= kMinFlushedRun) return false;
    outIndex = inputCount - 1;
    out = average(sum, runLength);
    runLength = 0;
    samplesSinceCut = 0;
    return true;
  }

  deviation.x += std::fabs(reference.x - sample.x);
  deviation.y += std::fabs(reference.y - sample.y);
  deviation.z += std::fabs(reference.z - sample.z);

  const bool deviationCut = runLength > 2 && deviation.x + deviation.y + deviation.z > kDeviationLimit;
  const bool lengthCut = runLength > kMaxRunLength;
  const bool earlyCut = inputCount == kEarlyCutIndex && runLength > 0;

  if (!deviationCut && !lengthCut && !earlyCut) {
    sum.x += sample.x;
    sum.y += sample.y;
    sum.z += sample.z;
    ++runLength;
    ++samplesSinceCut;
    ++inputCount;
    return false;
  }

  // A cut made by length alone keeps counting samplesSinceCut across the cut.
  if (deviationCut || earlyCut) samplesSinceCut = 1;
  outIndex = inputCount - 1;
  out = average(sum, runLength);
  reference = out;
  deviation = {std::fabs(out.x - sample.x), std::fabs(out.y - sample.y), std::fabs(out.z - sample.z)};
  sum = sample;
  runLength = 1;
  ++inputCount;
  return true;
}

}  // namespace lm

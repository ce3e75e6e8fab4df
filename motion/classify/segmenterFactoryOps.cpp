/*
 * Prepares recorded moves for training. Building a segmenter also runs it over the given sets:
 * each embedded motion first has quiet samples trimmed from both ends, then has its start placed
 * by the segmenter, and motions without a start are handed back through the removed list. With an
 * empty list of sets, the caller gets just the segmenter.
 */
#include "motion/classify/segmenterFactoryOps.h"

#include <algorithm>
#include <cmath>

#include "motion/consoleMsg.h"

namespace lm {

namespace {

struct runningMean {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float count = 0.0f;
  // The count rises before the division, so the first sample becomes the mean itself and no sum
  // has to be kept.
  void add(const lmAccState& s) {
    count += 1.0f;
    x += (s.x - x) / count;
    y += (s.y - y) / count;
    z += (s.z - z) / count;
  }
  float distance(const lmAccState& s) const {
    return std::fabs(s.z - z) + (std::fabs(s.x - x) + std::fabs(s.y - y));
  }
};

}  // namespace

alphaBetaSegmenter* newSegmenter(const segmenterFactory& factory, VeVeza::consoleList<motionSet*>& sets,
                                 VeVeza::consoleList<motion*>& removed) {
  auto* seg = VeVeza::heapNew<alphaBetaSegmenter>();
  if (seg == nullptr) return nullptr;
  seg->makeBaseFeatures();
  seg->makeStartPredictor(factory.getStartThreshold());
  shiftStarts(seg, 0, alphaBetaSegmenter::numSamplesBeforeForceThreshold, 0, sets, removed);
  return seg;
}

bool shiftStart(segmenter& seg, uint32_t shift, embeddedMotion& m) {
  int32_t start = -1;
  const bool found = seg.calcStart(shift, m, start);
  m.setRawMotionStart(static_cast<uint32_t>(start));
  return found;
}

void shiftStarts(segmenter* seg, uint32_t, uint32_t shift, uint32_t, VeVeza::consoleList<motionSet*>& sets,
                 VeVeza::consoleList<motion*>& removed) {
  if (seg == nullptr) return;
  for (motionSet* set : sets) {
    if (set == nullptr) continue;
    VeVeza::consoleList<uint32_t> noted;
    for (uint32_t i = 0; i < set->size(); ++i) {
      // Only embedded motions carry the bounds this works on; other motions are left as they are.
      auto* m = dynamic_cast<embeddedMotion*>((*set)[i]);
      if (m == nullptr) continue;
      uint32_t s = 0;
      uint32_t e = 0;
      // Trimming comes first, so calcStart is handed a motion whose bounds are already narrowed.
      if (measureEmbeddedMotion(m, 0.3f, s, e, 0, 0)) {
        m->setRawMotionStart(s);
        m->setRawMotionEnd(e);
      }
      if (!shiftStart(*seg, shift, *m)) noted.push_back(i);
    }
    for (uint32_t k = 0; k < noted.size(); ++k) {
      const uint32_t index = noted[k];
      motion* m = (*set)[index];
      VeVeza::ikPrintF("Removing %s from training data\n", m->getName());
      removed.push_back(m);
      set->erase(set->begin() + index);
      // Each erase moves the later motions down one place, so the indices still to come must
      // follow: noted 1, 3, 4 are erased at 1, 2, 2.
      for (uint32_t later = k + 1; later < noted.size(); ++later) --noted[later];
    }
  }
}

bool measureEmbeddedMotion(embeddedMotion* m, float threshold, uint32_t& start, uint32_t& end,
                           uint32_t before, uint32_t after) {
  if (m == nullptr || m->graw.empty()) return false;
  // Signed 64-bit positions let the start minus before fall below zero and be clamped, where
  // uint32_t would wrap.
  const int64_t last = static_cast<int64_t>(m->graw.size()) - 1;
  const int64_t rawStart = m->rawMotionStartIsSet() ? m->getRawMotionStart() : 0;
  const int64_t rawEnd = m->rawMotionEndIsSet() ? m->getRawMotionEnd() : last;
  int64_t s = std::max<int64_t>(rawStart - before, 0);
  int64_t e = std::min<int64_t>(last, rawEnd + after);
  const int64_t firstS = s;
  const int64_t firstE = e;
  const auto sample = [&](int64_t i) -> const lmAccState& {
    return m->graw[static_cast<size_t>(i)].sample();
  };

  runningMean forward;
  // Up to five samples ahead of s feed the mean untested; from s on, the first sample at least
  // threshold away from the mean becomes the new start. With s = 10 and samples quiet until 14, s
  // becomes 14; if none stands out, s stays.
  for (int64_t i = std::max<int64_t>(s - 5, 0); i < e; ++i) {
    if (forward.count == 0.0f) {
      forward.add(sample(i));
      continue;
    }
    if (i < s || forward.distance(sample(i)) < threshold) {
      forward.add(sample(i));
      continue;
    }
    if (i > s) s = i;
    break;
  }
  runningMean backward;
  // The same walk from the other end stops above the trimmed s, so it cannot move the end down to
  // the start.
  for (int64_t j = std::min<int64_t>(last, e + 5); j > s; --j) {
    if (backward.count == 0.0f) {
      backward.add(sample(j));
      continue;
    }
    if (j > e || backward.distance(sample(j)) < threshold) {
      backward.add(sample(j));
      continue;
    }
    if (j < e) e = j;
    break;
  }
  start = static_cast<uint32_t>(s);
  end = static_cast<uint32_t>(e);
  return s != firstS || e != firstE;
}

}  // namespace lm

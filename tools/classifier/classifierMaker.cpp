/*
 * Turns acceleration examples into a classifier and its serialized bytes. Examples come from
 * syntheticExamples or readTrace; makeGaussian replays them through one runtime stream, scores the
 * recorded moves against one another and fills the classifier from those scores. makeClassifier
 * can wrap the result in a pair, and makeClassifierBuffer serializes and frees it. The runtime
 * must be open first, since makeGaussian returns null while lm::globalState is null.
 */
#include "tools/classifier/classifierMaker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

#include "motion/classify/classifierGroup.h"
#include "motion/classify/lm.h"
#include "motion/classify/lmState.h"
#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/serial.h"

namespace classmaker {

namespace {

constexpr float kPi = 3.14159265f;
// The progress a class must reach before its move may count as complete: the node's own default.
constexpr float kSegmenterAlpha = 0.2f;

// A small deterministic generator, so that fixtures are the same on every machine.
struct lcg {
  // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
  uint32_t state;
  float next() {  // in [0, 1)
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly, so dividing by 2^24 can't round up to 1.
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
  float centred() { return next() * 2.0f - 1.0f; }
};

// Braced initializers are evaluated left to right, so the draws go to x, y and z in a fixed order
// and a seed gives the same samples everywhere.
void addRest(samples& out, uint32_t count, lcg& r, float jitter) {
  for (uint32_t i = 0; i < count; ++i)
    out.push_back({jitter * r.centred(), jitter * r.centred(), 1.0f + jitter * r.centred()});
}

struct recorded {
  lm::motion* m;
  int16_t classId;
};

}  // namespace

// Every random value comes from one generator, so adding, removing or reordering a draw changes
// all the samples after it. With the default length of 90 the middle part has 72 to about 107
// samples, plus three at rest on each side.
samples syntheticMove(moveKind kind, uint32_t seed, uint32_t baseLength) {
  lcg r{seed * 2654435761u + 12345u};
  samples out;
  const float jitter = 0.08f;
  addRest(out, 3, r, jitter);
  // Time warp of up to +-20%, amplitude within +-10%.
  const uint32_t length = static_cast<uint32_t>(static_cast<float>(baseLength) * (1.0f + 0.2f * r.centred()));
  // Between 2.25 and 2.75. It is drawn for noise as well, which doesn't use it.
  const float amplitude = 2.5f * (1.0f + 0.1f * r.centred());
  for (uint32_t i = 0; i < length; ++i) {
    // Runs from 0 to just below 1. A length of zero skips the loop, so there is no division by
    // zero.
    const float phase = static_cast<float>(i) / static_cast<float>(length);
    lmAccState s{jitter * r.centred(), jitter * r.centred(), 1.0f + jitter * r.centred()};
    switch (kind) {
      case moveKind::pulseX:
        // Half a sine period: one positive lobe that peaks at phase 0.5.
        s.x += amplitude * std::sin(kPi * phase);
        break;
      case moveKind::twoLobeY:
        // A full period: a positive peak at phase 0.25, then an equal negative one at 0.75.
        s.y += amplitude * std::sin(2.0f * kPi * phase);
        break;
      case moveKind::noise:
        s.x += 0.3f * r.centred();
        s.y += 0.3f * r.centred();
        s.z += 0.3f * r.centred();
        break;
    }
    out.push_back(s);
  }
  addRest(out, 3, r, jitter);
  return out;
}

// The seed offsets keep the three kinds on separate seeds for up to 100 moves per class.
std::vector<example> syntheticExamples(uint32_t seed, uint32_t perClass) {
  std::vector<example> out;
  for (uint32_t i = 0; i < perClass; ++i) out.push_back({syntheticMove(moveKind::pulseX, seed + i), 0});
  for (uint32_t i = 0; i < perClass; ++i)
    out.push_back({syntheticMove(moveKind::twoLobeY, seed + 100 + i), 1});
  for (uint32_t i = 0; i < perClass; ++i) out.push_back({syntheticMove(moveKind::noise, seed + 200 + i), -1});
  return out;
}

// Appends to out without clearing it, and on failure leaves the examples read so far in place.
bool readTrace(const std::string& text, std::vector<example>& out) {
  std::istringstream in(text);
  std::string line;
  // Points into out, so it must be set again after each push_back, which may move the elements. It
  // stays null until the first move line, and a sample before that is malformed.
  example* current = nullptr;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line.substr(start));
    if (line.compare(start, 5, "move ") == 0) {
      std::string word;
      int classId = 0;
      // The upper bound is the largest int16_t, so the cast below keeps the value.
      if (!(fields >> word >> classId) || classId < -1 || classId > 32767) return false;
      out.push_back({{}, static_cast<int16_t>(classId)});
      current = &out.back();
      continue;
    }
    lmAccState s{};
    if (current == nullptr || !(fields >> s.x >> s.y >> s.z)) return false;
    current->raw.push_back(s);
  }
  return true;
}

// Returns a classifier the caller owns, or null when the runtime is closed or the allocation
// fails. The order matters: moves are recorded first, then scored, then added as arrays; the
// summaries read those arrays, and the recordings are deleted last.
lm::gaussianXMotionClassifier* makeGaussian(const std::vector<example>& examples, const options& opts) {
  if (lm::globalState == nullptr) return nullptr;
  lm::gaussianXMotionClassifier* c = nullptr;
  if (opts.fancy) {
    c = VeVeza::heapNew<lm::fancyGaussianClassifier>();
  } else {
    c = VeVeza::heapNew<lm::valueGaussianClassifier>();
  }
  if (c == nullptr) return nullptr;
  for (const std::string& name : opts.classNames) c->labelNames->names.emplace_back(name.c_str());
  c->allowRejectionByValidScores = opts.allowRejection;
  c->controllerType = 0;
  c->setIsTunable(opts.tunable);
  const int16_t classes = static_cast<int16_t>(opts.classNames.size());

  // Record every example through a stream of the runtime.
  std::vector<recorded> moves;
  lmAcc stream = lmNewAcc(0);
  for (const example& e : examples) {
    // Drops classes without a name. Negative examples have class -1 and pass, because they are
    // needed to limit the valid scores.
    if (e.classId >= classes) continue;
    lmMotion m = lmBeginRecording(stream);
    for (const lmAccState& s : e.raw) lmUpdate(stream, &s);
    lmEndRecording(stream);
    if (m == nullptr) continue;
    // A recording without processed samples can't be scored. It is deleted here because the
    // cleanup further down covers just the moves kept in the list.
    if (m->gproc.empty()) {
      lmDeleteMotion(m);
      continue;
    }
    moves.push_back({m, e.classId});
  }
  lmDeleteAcc(stream);

  // Valid scores from the scores of the other moves against each array.
  std::vector<float> diameterSum(static_cast<size_t>(classes), 0.0f);
  // Counts ordered pairs: a class with three moves contributes six scores.
  std::vector<int32_t> diameterCount(static_cast<size_t>(classes), 0);
  struct arrayPlan {
    size_t move;
    float validScore;
  };
  // The plans are collected first, so all scoring is done before the first array is added.
  std::vector<arrayPlan> plans;
  for (size_t j = 0; j < moves.size(); ++j) {
    if (moves[j].classId < 0) continue;
    // Both start values are sentinels: a negative sameMax means no other move of the class, and
    // FLT_MAX means no move outside it.
    float sameMax = -1.0f;
    float otherMin = FLT_MAX;
    for (size_t k = 0; k < moves.size(); ++k) {
      if (k == j) continue;
      const float s = c->calcGaussianScores(*moves[j].m, *moves[k].m);
      if (moves[k].classId == moves[j].classId) {
        sameMax = std::max(sameMax, s);
        diameterSum[static_cast<size_t>(moves[j].classId)] += s;
        ++diameterCount[static_cast<size_t>(moves[j].classId)];
      } else {
        // Negatives land here too, since their class differs from that of any array.
        otherMin = std::min(otherMin, s);
      }
    }
    // With sameMax 0.5 this gives 0.5 * 1.3 + 0.05 = 0.7. If otherMin is 0.6, the cap below lowers
    // it to 0.48. A lone move starts from 1.0 instead.
    float v = sameMax >= 0.0f ? sameMax * 1.3f + 0.05f : 1.0f;
    if (otherMin < FLT_MAX) v = std::min(v, 0.8f * otherMin);
    // The floor keeps the valid score positive even when a move of another class scores 0.
    plans.push_back({j, std::max(v, 0.001f)});
  }
  for (const arrayPlan& p : plans)
    c->addArray(*moves[p.move].m, moves[p.move].classId, p.validScore, 1.0f, -1, -1);

  // Diameters and summaries per class.
  c->classSummaries.resize(static_cast<size_t>(classes));
  c->userArrays.resize(static_cast<size_t>(classes));
  for (int16_t k = 0; k < classes; ++k) {
    const size_t ki = static_cast<size_t>(k);
    float validSum = 0.0f;
    int32_t members = 0;
    lm::groupSummary g;
    // The minimums start at FLT_MAX so that the first array replaces them; a class without arrays
    // has them reset to 0 below.
    g.minGMag = FLT_MAX;
    g.maxGMag = 0.0f;
    g.minGLen = FLT_MAX;
    g.maxGLen = 0.0f;
    g.initOrient = -1;
    g.initImpulse = -1;
    for (uint32_t j = 0; j < c->arrayCount(); ++j) {
      const lm::motion& a = *c->arrays[j];
      if (a.classLabel != k) continue;
      ++members;
      validSum += c->arrayValidScores[j];
      const float len = static_cast<float>(a.gproc.size());
      g.minGLen = std::min(g.minGLen, len);
      g.maxGLen = std::max(g.maxGLen, len);
      for (const lm::motionElement& e : a.gproc) {
        const float mag = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        g.minGMag = std::min(g.minGMag, mag);
        g.maxGMag = std::max(g.maxGMag, mag);
      }
    }
    g.numMembers = members;
    if (members == 0) g.minGMag = g.minGLen = 0.0f;
    c->classSummaries[ki].push_back(g);
    // The fallback serves a class with a single array, which has no pair to average. A class
    // without arrays gets no entry in the map.
    if (diameterCount[ki] > 0) {
      c->meanClusterDiameter.map[k] = diameterSum[ki] / static_cast<float>(diameterCount[ki]);
    } else if (members > 0) {
      c->meanClusterDiameter.map[k] = validSum / static_cast<float>(members);
    }
  }
  for (const recorded& r : moves) lmDeleteMotion(r.m);

  if (opts.withSegmenter) {
    // If this allocation fails, the classifier is still returned, without a segmenter.
    auto* seg = VeVeza::heapNew<lm::alphaBetaSegmenter>();
    if (seg != nullptr) {
      seg->makeBaseFeatures();
      seg->makeStartPredictor(0.4f);
      c->setBaseSegmenter(seg);
      seg->makeStopPredictor();
      // A class's move gives up once its running misfit (the sum of 1 - score over the raw samples since
      // the start) reaches beta. The node's default of 4 is reached within a few samples of any move,
      // while the classifier has seen too little of it to score it: every move would be abandoned. The
      // misfit grows by at most one a sample, so a beta of twice the class's longest example keeps every
      // move of the class up to that length, and abandons only a stream that goes on far longer.
      std::vector<float> longest(static_cast<size_t>(classes), 0.0f);
      // Lengths are counted in raw samples, the unit in which the misfit grows. A longest example
      // of 100 samples gives a beta of 200, and a class without examples keeps the node's own
      // values.
      for (const example& e : examples)
        if (e.classId >= 0 && e.classId < classes)
          longest[static_cast<size_t>(e.classId)] =
              std::max(longest[static_cast<size_t>(e.classId)], static_cast<float>(e.raw.size()));
      if (seg->alphaBetas != nullptr)
        for (uint32_t k = 0; k < seg->alphaBetas->size() && k < longest.size(); ++k)
          if (longest[k] > 0.0f) (*seg->alphaBetas)[k]->setAlphaBeta(kSegmenterAlpha, 2.0f * longest[k]);
    }
  }
  return c;
}

// The pair adopts its members, so the caller frees just the returned object. If the pair can't be
// allocated, the first classifier is freed here and null is returned.
lm::motionClassifier* makeClassifier(const std::vector<example>& examples, const options& opts) {
  lm::gaussianXMotionClassifier* g = makeGaussian(examples, opts);
  if (g == nullptr || !opts.asPair) return g;
  auto* pair = VeVeza::heapNew<lm::gaussianXMotionClassifierPair>();
  if (pair == nullptr) {
    VeVeza::heapDelete(g);
    return nullptr;
  }
  pair->setAndAdopt(g, 0);
  if (opts.pairSecond) {
    options second = opts;
    second.fancy = !opts.fancy;
    // Only the first member carries a segmenter. If the second can't be made, the pair is returned
    // with the first alone.
    second.withSegmenter = false;
    if (lm::gaussianXMotionClassifier* other = makeGaussian(examples, second)) pair->setAndAdopt(other, 1);
  }
  if (opts.tunable) pair->setIsTunable(true);
  return pair;
}

std::vector<uint8_t> serializeClassifier(lm::motionClassifier* c) {
  if (c == nullptr) return {};
  lm::serial s;
  s.setObjectName("lmClassifier");
  const int32_t n = s.serialize(c);
  if (n <= 0) return {};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.getBuffer());
  // Copies the bytes out while the serializer that holds the buffer is still alive.
  return std::vector<uint8_t>(p, p + n);
}

std::vector<uint8_t> makeClassifierBuffer(const std::vector<example>& examples, const options& opts) {
  lm::motionClassifier* c = makeClassifier(examples, opts);
  std::vector<uint8_t> out = serializeClassifier(c);
  VeVeza::heapDelete(c);
  return out;
}

}  // namespace classmaker

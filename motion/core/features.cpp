/*
 * Computes the values of the graph's node features on demand: lmNodeFeature::getVal calls
 * computeNode, which pulls its inputs through their own getVal, so reading one node evaluates what
 * it depends on. Nodes that accumulate over samples keep that state outside the persisted fields
 * and clear it in reset. The inputs reported by collectInputs are what the graph check in
 * lmFeature.cpp follows, so they have to match what computeNode dereferences.
 */
#include "motion/core/features.h"

#include <cmath>

#include "motion/archive.h"

namespace lm {

int32_t featureIndex(float value, int32_t limit) {
  // The comparisons are negated so that NaN, which fails both, is refused too. With limit 3, 2.9
  // gives 2 while 3.0 and -0.5 give -1.
  if (!(value >= 0.0f) || !(value < static_cast<float>(limit))) return -1;
  return static_cast<int32_t>(value);
}

int32_t truncateToInt32(float value) {
  if (std::isnan(value)) return 0;
  // INT32_MAX has no exact float; 2147483648 does, so this bound catches the first float that is
  // too large.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void forceMagnitude::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persistPointer<lmFeature>("x", x);
  ar.persistPointer<lmFeature>("y", y);
  ar.persistPointer<lmFeature>("z", z);
}

float forceMagnitude::computeNode() {
  const float vx = x->getVal();
  const float vy = y->getVal();
  const float vz = z->getVal();
  const float squares = vx * vx + vy * vy + vz * vz;
  const float magnitude = static_cast<float>(std::sqrt(static_cast<double>(squares)));
  // The sign is dropped: no force at all and a force of 2 g both give 1.
  return std::fabs(magnitude - 1.0f);
}

bool forceMagnitude::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(x);
  inputs.push_back(y);
  inputs.push_back(z);
  return true;
}

void greaterThan::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persistPointer<lmFeature>("x", x);
  ar.persistPointer<lmFeature>("y", y);
}

float greaterThan::computeNode() { return x->getVal() > y->getVal() ? 1.0f : 0.0f; }

bool greaterThan::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(x);
  inputs.push_back(y);
  return true;
}

void invScoreIntegral::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persistPointer<lmFeature>("score", score);
}

float invScoreIntegral::computeNode() {
  // The sum grows when the node is evaluated, so a pass that never reads it adds nothing and a
  // second read in one pass adds nothing more. Scores of 0.75 and then 0.5 give 0.25 and then
  // 0.75.
  integral = integral + (1.0f - score->getVal());
  return integral;
}

void invScoreIntegral::reset() {
  lmNodeFeature::reset();
  val.val = 0.0f;
  integral = 0.0f;
}

bool invScoreIntegral::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(score);
  return true;
}

template <class T>
void maxIndex<T>::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persist<VeVeza::consolePersistList<T*>>("valList", valList);
}

template <class T>
float maxIndex<T>::computeNode() {
  // An empty candidate list never occurs where the runtime builds one; it answers index 0.
  if (valList.empty()) return 0.0f;
  float best = valList[0]->getVal();
  uint32_t index = 0;
  for (uint32_t i = 1; i < valList.size(); ++i) {
    const float v = valList[i]->getVal();
    // The strict comparison keeps the first of equal values: 0.2, 0.7, 0.7 gives 1.
    if (v > best) {
      best = v;
      index = i;
    }
  }
  return static_cast<float>(index);
}

template <class T>
bool maxIndex<T>::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  for (T* v : valList) inputs.push_back(v);
  // An empty list makes the graph check refuse the whole graph.
  return !valList.empty();
}

template class maxIndex<lmFeature>;

void quiescence::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persist<uint32_t>("window", window);
  ar.persist<float>("threshold", threshold);
  ar.persistPointer<lmFeature>("sampleNum", sampleNum);
  ar.persistPointer<lmFeature>("var", var);
}

// Two conditions must hold: window evaluations since the reset, and a last active sample at least
// window behind. With window 20 and activity last seen at sample 30, the result turns to 1 at
// sample 50.
float quiescence::computeNode() {
  ++sampleCount;
  const float v = var->getVal();
  if (v >= threshold) lastActiveSample = truncateToInt32(sampleNum->getVal());
  if (sampleCount < window) return 0.0f;
  if (lastActiveSample == -1) return 1.0f;
  // Widened to 64 bits so that subtracting the unsigned window can go below zero without wrapping.
  const int64_t now = truncateToInt32(sampleNum->getVal());
  return static_cast<int64_t>(lastActiveSample) <= now - static_cast<int64_t>(window) ? 1.0f : 0.0f;
}

void quiescence::reset() {
  lmNodeFeature::reset();
  lastActiveSample = -1;
  sampleCount = 0;
}

bool quiescence::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(sampleNum);
  inputs.push_back(var);
  return true;
}

void relativeConfidence::persist(VeVeza::archive& ar) {
  lmFeature::persist(ar);
  ar.persistPointer<lmFeature>("maxClassIndex", maxClassIndex);
  ar.persistPointer<VeVeza::consolePersistList<lmFeature*>>("classScores", classScores);
  ar.persistPointer<lmFeature>("undeterminedScore", undeterminedScore);
}

float relativeConfidence::computeNode() {
  const int32_t i = featureIndex(maxClassIndex->getVal(), static_cast<int32_t>(classScores->size()));
  if (i < 0) return 0.0f;
  const float s = (*classScores)[i]->getVal();
  // Returning here also keeps a zero score from being divided by zero when the undetermined score
  // is 1. Otherwise a score of 0.6 beside an undetermined score of 0.25 gives 0.6 / 0.75 = 0.8.
  if (s <= 0.0f) return 0.0f;
  return s / (1.0f - undeterminedScore->getVal());
}

bool relativeConfidence::collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const {
  inputs.push_back(maxClassIndex);
  inputs.push_back(undeterminedScore);
  if (classScores == nullptr) return false;
  for (lmFeature* s : *classScores) inputs.push_back(s);
  return true;
}

void relativeConfidence::collectLists(VeVeza::consoleList<VeVeza::persistent*>& lists) const {
  if (classScores != nullptr) lists.push_back(classScores);
}

}  // namespace lm

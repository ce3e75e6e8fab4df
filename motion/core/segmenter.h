// The segmenter interface: a segmenter watches one accelerometer stream sample by sample and signals
// where a move starts and where it stops or is abandoned. A classifier stores one; each classifying
// stream drives its own copy. Decisions are computed through a graph of feature nodes that the segmenter
// creates, owns and deletes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "motion/core/lmFeature.h"
#include "motion/core/lmTypes.h"
#include "motion/persistList.h"

namespace lm {

class acc;
class embeddedMotion;
class errorEngine;
class motionClassificationState;
class motionClassifier;

class segmenter : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(segmenter)
 public:
  static const char* getTypeNameStatic() { return "segmenter"; }

  // The signal waiting for the stream in state.
  enum signal : int32_t { signalStart = 0, signalStop = 1, signalAbort = 2, signalNone = 3 };

  segmenter() { allFeatures.setOwnsElements(true); }
  segmenter& operator=(const segmenter&) = delete;
  ~segmenter() override;
  void persist(VeVeza::archive& ar) override;

  virtual segmenter* makeCopy() const;
  virtual void declareClassifier(const motionClassifier* classifier) {
    mc = const_cast<motionClassifier*>(classifier);
  }
  virtual bool activeMotion();
  virtual bool motionStarts(const lmAccState* sample);
  virtual void update(const lmAccState* sample, motionClassificationState* classificationState);
  virtual void moveStart();
  virtual void moveStop();
  virtual float getMotionProgress(motionClassificationState* classificationState, int16_t classIndex);
  virtual int16_t getFinalClassification();
  virtual void setRewindPoint();
  virtual void clearRewindPoint() { savedFeatureVals.clear(); }
  virtual bool restoreFromRewindPoint(VeVeza::consoleList<lmAccState>& samples);
  virtual VeVeza::consoleList<lmAccState>& getPreamble() { return preamble; }
  virtual void clearPreamble() { preamble.clear(); }
  virtual void reset();
  virtual void setVerbose(bool v) { verbose = v; }
  virtual void print() const {}
  // True when a segmenter read from data is whole and fits the classifier that holds it: every node
  // complete, of its kind and declared by the segmenter, one entry per class, no cycle. Nothing evaluates
  // a graph read from data before this has passed.
  virtual bool validate(const motionClassifier* owner);

  // The stream that drives this copy, and its classifying filter, whose count the segmenter reads. The
  // console read the count through the stream; here the stream hands its filter over with itself.
  void declareAcc(const acc* stream, const errorEngine* classifyingFilter = nullptr) {
    declaredAcc = stream;
    declaredFilter = classifyingFilter;
  }
  // The label is not kept.
  void declareFeature(lmFeature* feature, const char* label);
  // Finds the first raw sample of the motion's move that starts a move, shifted back by shift samples
  // and out of background stretches; false (start at the end minus one) when none does.
  bool calcStart(uint32_t shift, const embeddedMotion& motion, int32_t& start);

  int32_t getState() const { return state; }
  void setState(int32_t s) { state = s; }
  const motionClassifier* getClassifier() const { return mc; }
  const acc* getDeclaredAcc() const { return declaredAcc; }
  const VeVeza::consolePersistList<lmFeature*>& getAllFeatures() const { return allFeatures; }

 protected:
  // Fills a freshly constructed copy's base fields; the copy builds its own graph.
  segmenter(const segmenter& other);
  // Deletes every node of allFeatures and the given lists, each once, and empties allFeatures. Only what
  // the segmenter owns: the nodes it declared (or read as its own) and its list objects.
  void deleteGraph(std::initializer_list<VeVeza::persistent*> lists);
  // True when every node reachable from allFeatures and the roots is one of allFeatures and the graph is
  // sound; every list a node points to must be one of the owned lists.
  bool graphIsOwned(const VeVeza::consoleList<lmFeature*>& roots,
                    std::initializer_list<const VeVeza::persistent*> ownedLists) const;

  int32_t state = signalNone;
  // Read through the member itself: a reference resolved late must land in the object, not a copy.
  motionClassifier* mc = nullptr;
  const acc* declaredAcc = nullptr;
  const errorEngine* declaredFilter = nullptr;
  bool verbose = false;
  VeVeza::consoleList<lmAccState> preamble;
  VeVeza::consolePersistList<lmFeature*> allFeatures;
  VeVeza::consolePersistList<float> savedFeatureVals;
};

}  // namespace lm

// The feature graph of the segmenters: float-valued features, leaves set from outside once per sample and
// nodes computed from other features when read, at most once per evaluation pass. A pass is named by the
// process-wide counter lmFeature::counter, which the graph's owner advances before it reads the graph.
#pragma once

#include <cstdint>

#include "motion/core/lmTypes.h"
#include "motion/heapmm.h"
#include "motion/typeManager.h"

namespace lm {

// The persistable wrapper of one feature value.
class lmFeatureVal : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(lmFeatureVal)
 public:
  static const char* getTypeNameStatic() { return "lmFeatureVal"; }
  void persist(VeVeza::archive& ar) override;

  float val = kFeatureUnset;
};

class lmFeature : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(lmFeature)
 public:
  static const char* getTypeNameStatic() { return "lmFeature"; }
  lmFeature() = default;
  void persist(VeVeza::archive& ar) override;

  virtual void reset();
  virtual float getVal();
  // Leaves only; on any other feature a fatal error.
  virtual void setVal(float value);
  virtual bool isLeaf() const { return false; }
  virtual bool isDirty() const;
  virtual float computeVal();

  void setResetVal(float value) { resetVal = value; }
  float getResetVal() const { return resetVal; }

  // The features this one reads, appended to inputs (null entries included); false when the feature is
  // not complete (a missing input list, no candidates). Graphs read from data are checked with it.
  virtual bool collectInputs(VeVeza::consoleList<lmFeature*>& inputs) const;
  // Lists this feature points to that belong to the graph's owner (relative confidence's class scores).
  virtual void collectLists(VeVeza::consoleList<VeVeza::persistent*>& lists) const { (void)lists; }

  // The current evaluation pass, shared by every graph of the process.
  static int32_t counter;

 protected:
  float resetVal = kFeatureUnset;
  lmFeatureVal val;
};

class lmLeafFeature : public lmFeature {
  VEVEZA_PERSISTENT_GLUE(lmLeafFeature)
 public:
  static const char* getTypeNameStatic() { return "lmLeafFeature"; }
  void setVal(float value) override { val.val = value; }
  bool isLeaf() const override { return true; }
  bool isDirty() const override { return false; }
  float computeVal() override;
};

class lmNodeFeature : public lmFeature {
  VEVEZA_PERSISTENT_GLUE(lmNodeFeature)
 public:
  static const char* getTypeNameStatic() { return "lmNodeFeature"; }
  void reset() override;
  float getVal() override;
  virtual float computeNode();

  int32_t getEvalStamp() const { return evalStamp; }

 protected:
  // The pass in which val was last computed; -2 never equals a pass an owner uses.
  int32_t evalStamp = -2;
};

// True when every feature reachable from the roots is complete and no feature reads itself through its
// inputs. Evaluation recurses through the inputs, so a graph read from data is used only after this.
bool featureGraphIsSound(const VeVeza::consoleList<lmFeature*>& roots);

// Every feature reachable from the roots, each once, with the owner's lists they point to: what an owner
// of a graph read from data must free, whatever the data shared.
void collectFeatureGraph(const VeVeza::consoleList<lmFeature*>& roots, VeVeza::consoleList<lmFeature*>& nodes,
                         VeVeza::consoleList<VeVeza::persistent*>& lists);

}  // namespace lm

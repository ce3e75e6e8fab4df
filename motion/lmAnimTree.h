// Motion-recognition runtime: the animation-tree types, the move tree and the animation-graph node.
// Both are data only: created empty, persisted, copied and destroyed.
#pragma once

#include <cstdint>

#include "motion/classLabelSet.h"
#include "motion/persistList.h"
#include "motion/persistMap.h"

namespace lm {

class lmAnimGraphNode : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(lmAnimGraphNode)

 public:
  static constexpr uint32_t persistedMinimum = 13;

  lmAnimGraphNode() = default;
  lmAnimGraphNode(const lmAnimGraphNode& other);
  lmAnimGraphNode& operator=(const lmAnimGraphNode& other);
  ~lmAnimGraphNode() override;

  static const char* getTypeNameStatic() { return "lmAnimGraphNode"; }
  void persist(VeVeza::archive& ar) override;

  classLabelSet labelSet;
  VeVeza::consoleList<lmAnimGraphNode> subNodes;
  bool spareFlag = false;
  VeVeza::consolePersistList<short> contained;
  VeVeza::consolePersistList<int> parents;
  int32_t myIndex = -1;
  bool isFirstTimeLeaf = false;
};

class lmAnimTree : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(lmAnimTree)

 public:
  using pairList = VeVeza::consolePersistList<VeVeza::persistPair<int, float>>;
  using pairListList = VeVeza::consolePersistList<pairList>;

  lmAnimTree() = default;
  ~lmAnimTree() override;
  lmAnimTree(const lmAnimTree&) = delete;
  lmAnimTree& operator=(const lmAnimTree&) = delete;

  static const char* getTypeNameStatic() { return "lmAnimTree"; }
  void persist(VeVeza::archive& ar) override;

  VeVeza::consolePersistList<pairListList> tree;
  VeVeza::consolePersistList<float> timeLine;
  float classificationAccuracy = 1.0f;
  VeVeza::consolePersistList<VeVeza::string> classNames;
  VeVeza::consolePersistList<VeVeza::consolePersistList<float>> confThresholds;
};

// Registers the move tree and makes and deletes one through its registration record.
void usingAnimTreePersistables();

}  // namespace lm

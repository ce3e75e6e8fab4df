// Motion-recognition runtime: the animation-tree types.
#include "motion/lmAnimTree.h"

namespace lm {

// Copies, archives and releases the data of a graph node and a move tree, with copying covering
// more of a node's members than its archive does.
lmAnimGraphNode::lmAnimGraphNode(const lmAnimGraphNode& other)
    : persistent(other),
      labelSet(other.labelSet),
      subNodes(other.subNodes),
      spareFlag(other.spareFlag),
      contained(other.contained),
      parents(other.parents),
      myIndex(other.myIndex),
      isFirstTimeLeaf(other.isFirstTimeLeaf) {}

lmAnimGraphNode& lmAnimGraphNode::operator=(const lmAnimGraphNode& other) {
  if (this == &other) return *this;
  persistent::operator=(other);
  labelSet = other.labelSet;
  subNodes = other.subNodes;
  spareFlag = other.spareFlag;
  contained = other.contained;
  parents = other.parents;
  myIndex = other.myIndex;
  isFirstTimeLeaf = other.isFirstTimeLeaf;
  return *this;
}

lmAnimGraphNode::~lmAnimGraphNode() = default;

// labelSet, subNodes and spareFlag are not passed to the archive, so reading leaves them as they
// were in the target node.
void lmAnimGraphNode::persist(VeVeza::archive& ar) {
  ar.persist("contained", contained);
  ar.persist("parents", parents);
  ar.persist("myIndex", myIndex);
  ar.persist("isFirstTimeLeaf", isFirstTimeLeaf);
}

lmAnimTree::~lmAnimTree() = default;

void lmAnimTree::persist(VeVeza::archive& ar) {
  ar.persist("tree", tree);
  ar.persist("timeLine", timeLine);
  ar.persist("classificationAccuracy", classificationAccuracy);
  ar.persist("classNames", classNames);
  ar.persist("confThresholds", confThresholds);
}

void usingAnimTreePersistables() {
  VeVeza::typeTraitsBase* traits = lmAnimTree::getR2();
  // Without a registration record the function returns quietly, since both making and deleting the
  // tree go through it.
  if (traits == nullptr) return;
  traits->deleteVoid(traits->createNew());
}

}  // namespace lm

/*
 * Holds the evaluation rules shared by the features and the walks over their graph. A leaf returns
 * its stored value; a node caches its result under the value of the shared counter and recomputes
 * once the two differ. Evaluation recurses without a guard of its own, so featureGraphIsSound is
 * what rules out null inputs, cycles and excessive depth beforehand.
 */
#include "motion/core/lmFeature.h"

#include <set>

#include "motion/archive.h"
#include "motion/consoleMsg.h"

namespace lm {

int32_t lmFeature::counter = 0;

void lmFeatureVal::persist(VeVeza::archive& ar) { ar.persist<float>("val", val); }

void lmFeature::persist(VeVeza::archive& ar) { ar.persist<lmFeatureVal>("val", val); }

void lmFeature::reset() { val.val = resetVal; }

float lmFeature::getVal() { return val.val; }

void lmFeature::setVal(float /*value*/) { VEVEZA_FATAL("Can only set the value of a leaf feature"); }

bool lmFeature::isDirty() const {
  VEVEZA_FATAL("Abstract class");
  return true;
}

float lmFeature::computeVal() {
  VEVEZA_FATAL("Abstract class");
  return kFeatureUnset;
}

// The default suits a leaf: complete, with no inputs. A node kind that reads others has to
// override it, or the check never sees them.
bool lmFeature::collectInputs(VeVeza::consoleList<lmFeature*>& /*inputs*/) const { return true; }

float lmLeafFeature::computeVal() {
  VEVEZA_FATAL("Leaf feature does not compute its value");
  return kFeatureUnset;
}

void lmNodeFeature::reset() {
  lmFeature::reset();
  // A stamp the counter does not reach by counting up from 0, so the next getVal recomputes even
  // within the same pass.
  evalStamp = -2;
}

float lmNodeFeature::getVal() {
  // A leaf changed while the counter stands still does not reach a node already evaluated under
  // that count.
  if (evalStamp != counter) {
    val.val = computeNode();
    evalStamp = counter;
  }
  return val.val;
}

float lmNodeFeature::computeNode() {
  VEVEZA_FATAL("Abstract class");
  return kFeatureUnset;
}

namespace {

// Real graphs are a few levels deep; a deeper one from data would recurse through evaluation.
constexpr int32_t kMaxGraphHeight = 64;

using featureSet =
    std::set<const lmFeature*, std::less<const lmFeature*>, VeVeza::stlAllocator<const lmFeature*>>;

// Depth-first walk that remembers finished heights, so a shared input is walked once. A failed
// visit leaves its path in onPath, so a checker is finished after its first -1.
struct graphCheck {
  featureSet onPath;
  VeVeza::consoleMap<const lmFeature*, int32_t> height;

  // The feature's height, or -1 when it is incomplete, lies on a cycle or is too deep.
  int32_t visit(const lmFeature* f) {
    if (f == nullptr) return -1;
    auto known = height.find(f);
    if (known != height.end()) return known->second;
    if (onPath.count(f) != 0 || static_cast<int32_t>(onPath.size()) >= kMaxGraphHeight) return -1;
    VeVeza::consoleList<lmFeature*> inputs;
    if (!f->collectInputs(inputs)) return -1;
    onPath.insert(f);
    // A leaf has height 1 and a node one more than its tallest input: a relativeConfidence over a
    // maxIndex over leaf scores has 3.
    int32_t h = 1;
    for (const lmFeature* in : inputs) {
      const int32_t hi = visit(in);
      if (hi < 0) return -1;
      if (hi + 1 > h) h = hi + 1;
    }
    onPath.erase(f);
    // Needed besides the path limit, because a remembered height returns before that test: an
    // input of known height 40 below 30 nodes would otherwise pass.
    if (h > kMaxGraphHeight) return -1;
    height[f] = h;
    return h;
  }
};

}  // namespace

bool featureGraphIsSound(const VeVeza::consoleList<lmFeature*>& roots) {
  graphCheck check;
  for (const lmFeature* root : roots)
    if (check.visit(root) < 0) return false;
  return true;
}

// Appends each reachable feature once, and each list not already in lists. It uses a work list and
// a seen set instead of recursion, so it also ends on a graph with cycles.
void collectFeatureGraph(const VeVeza::consoleList<lmFeature*>& roots, VeVeza::consoleList<lmFeature*>& nodes,
                         VeVeza::consoleList<VeVeza::persistent*>& lists) {
  featureSet seen;
  std::set<VeVeza::persistent*, std::less<VeVeza::persistent*>, VeVeza::stlAllocator<VeVeza::persistent*>>
      seenLists;
  for (VeVeza::persistent* l : lists) seenLists.insert(l);
  VeVeza::consoleList<lmFeature*> pending(roots.begin(), roots.end());
  while (!pending.empty()) {
    lmFeature* f = pending.back();
    pending.pop_back();
    if (f == nullptr || !seen.insert(f).second) continue;
    nodes.push_back(f);
    f->collectInputs(pending);
    VeVeza::consoleList<VeVeza::persistent*> found;
    f->collectLists(found);
    for (VeVeza::persistent* l : found)
      if (l != nullptr && seenLists.insert(l).second) lists.push_back(l);
  }
}

}  // namespace lm

// Fuzzes the reading of a classifier's segmenter graph: a bare classifier carrying an alpha-beta segmenter
// with its feature nodes. A graph read from data is used only after the whole-classifier check; one that
// passes is copied and driven over a few samples, as a stream would.
#include "fuzz/motion/core/coreFuzzSupport.h"
#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/motionClassifier.h"

namespace {

// The classifier interface with neutral scores, enough to drive a segmenter.
class fuzzClassifier : public lm::motionClassifier {
  VEVEZA_PERSISTENT_GLUE(fuzzClassifier)
 public:
  static const char* getTypeNameStatic() { return "fuzzClassifier"; }
  void persist(VeVeza::archive& ar) override { lm::motionClassifier::persist(ar); }
  state* newState() const override { return VeVeza::heapNew<lm::motionClassificationState>(this); }
  const VeVeza::consoleList<float>* getClassScores(state&) const override {
    scores.assign(static_cast<size_t>(getClassCount()) + 1, 0.5f);
    return &scores;
  }
  float getClassTime(state&, int16_t) const override { return 0.5f; }
  mutable VeVeza::consoleList<float> scores;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corefuzz::session session;
  if (!session.open) return 0;
  VeVeza::usePersistable<fuzzClassifier>();
  const std::vector<char> bytes = corefuzz::framed(data, size);
  VeVeza::persistent* root = corefuzz::read(bytes, "lmClassifier", lm::kOldestClassifierRevision);
  auto* classifier = dynamic_cast<fuzzClassifier*>(root);
  if (classifier != nullptr && classifier->isSound() && classifier->getBaseSegmenter() != nullptr) {
    lm::segmenter* copy = classifier->getBaseSegmenter()->makeCopy();
    lm::motionClassificationState* s = classifier->allocateState();
    if (copy != nullptr) {
      copy->reset();
      const lmAccState samples[] = {{0, 0, 1}, {0, 0, 3}, {0, 0, 1}, {0.5f, 0, 1}, {0, 0, 0}};
      for (int i = 0; i < 40; ++i) copy->update(&samples[i % 5], s);
      VeVeza::consoleList<lmAccState> replay;
      copy->restoreFromRewindPoint(replay);
    }
    VeVeza::heapDelete(copy);
    classifier->freeState(s);
  }
  VeVeza::heapDelete(root);
  return 0;
}

// Per-sample costs of the motion core's hot paths: the run-averaging filter, and the alpha-beta segmenter
// inside a move (leaf writes, the stop prediction's node evaluations) for classifiers of 2 to 16 classes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "motion/core/alphaBetaSegmenter.h"
#include "motion/core/errorEngine.h"
#include "motion/core/motionClassifier.h"
#include "motion/heapmm.h"

namespace {

void* allocate(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }
void release(void* block) { std::free(block); }

// Scores that keep a move going without a verdict: no class confident, none failing.
class steadyClassifier : public lm::motionClassifier {
 public:
  explicit steadyClassifier(int classes) {
    for (int i = 0; i < classes; ++i) labelNames->names.emplace_back("c");
    scores.assign(static_cast<size_t>(classes) + 1, 0.999f);
  }
  state* newState() const override { return VeVeza::heapNew<lm::motionClassificationState>(this); }
  const VeVeza::consoleList<float>* getClassScores(state&) const override { return &scores; }
  float getClassTime(state&, int16_t) const override { return 0.1f; }
  VeVeza::consoleList<float> scores;
};

void BM_ErrorEngineWrite(benchmark::State& st) {
  lm::errorEngine filter;
  lmAccState s{0.1f, -0.4f, 1.0f};
  uint32_t i = 0;
  for (auto _ : st) {
    s.x = static_cast<float>(i++ % 37) * 0.5f;
    benchmark::DoNotOptimize(filter.write(s, false));
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ErrorEngineWrite);

void BM_SegmenterUpdateInMove(benchmark::State& st) {
  VeVeza::openLibraryHeap(&allocate, &release);
  {
    auto* classifier = VeVeza::heapNew<steadyClassifier>(static_cast<int>(st.range(0)));
    auto* stored = VeVeza::heapNew<lm::alphaBetaSegmenter>();
    stored->makeBaseFeatures();
    stored->makeStartPredictor(0.5f);
    classifier->setBaseSegmenter(stored);
    stored->makeStopPredictor();
    lm::segmenter* seg = stored->makeCopy();
    lm::motionClassificationState* cs = classifier->allocateState();
    seg->reset();
    const lmAccState swing{0.0f, 0.0f, 2.0f};
    const lmAccState still{0.0f, 0.0f, 1.0f};
    seg->update(&swing, cs);
    uint32_t i = 0;
    for (auto _ : st) {
      seg->update((i++ & 1) ? &swing : &still, cs);
      // Keep the move open: a long move would otherwise end on its integrals.
      if (!seg->activeMotion()) {
        seg->reset();
        seg->update(&swing, cs);
      }
    }
    st.SetItemsProcessed(st.iterations());
    VeVeza::heapDelete(seg);
    classifier->freeState(cs);
    VeVeza::heapDelete(classifier);
  }
  VeVeza::closeLibraryHeap();
}
BENCHMARK(BM_SegmenterUpdateInMove)->Arg(2)->Arg(4)->Arg(16);

}  // namespace

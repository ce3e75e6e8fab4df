// Cost of judging moves: the incremental time-warping match per fed sample for classifiers of 8, 32 and
// 64 arrays of 60 to 120 processed samples, against a plain full-matrix computation of the same match and
// against the arithmetic limit (a loop of the same cell operations over flat arrays, no bookkeeping); the
// per-frame cost of 4 and 8 streams judging at once; and the time to read a classifier.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "motion/classify/acc.h"
#include "motion/classify/gaussianClassifier.h"
#include "motion/classify/lm.h"
#include "motion/consoleMsg.h"
#include "tools/classifier/classifierMaker.h"

namespace {

// malloc may return null for a size of zero, which a caller could take for exhausted memory, so at
// least one byte is requested.
void* hostAllocate(unsigned long size) { return std::malloc(size == 0 ? 1 : size); }
void hostFree(void* p) { std::free(p); }
// Swallows the library's messages, so console output does not enter the timings.
int quiet(const char*, ...) { return 0; }

// Opens the library's memory for one benchmark run and closes it on leaving the scope. Anything
// made with heapNew has to be deleted before that, which is why the benchmarks delete their
// classifiers by hand at the end.
struct runtime {
  runtime() {
    VeVeza::ikPrintF = &quiet;
    lmOpenMemoryCallback(&hostAllocate, &hostFree);
  }
  ~runtime() { lmClose(); }
};

lmAccState sampleAt(uint32_t i, float phase) {
  const float t = static_cast<float>(i) * 0.13f + phase;
  return {2.0f * std::sin(t), 1.5f * std::cos(0.7f * t), 1.0f + 0.8f * std::sin(1.9f * t)};
}

// A fancy classifier of arrays arrays, their lengths spread over 60 to 120 processed samples; valid
// scores large enough that nothing is pruned, so every cell is computed.
lm::fancyGaussianClassifier* makeWide(int64_t arrays) {
  auto* c = VeVeza::heapNew<lm::fancyGaussianClassifier>();
  c->labelNames->names.emplace_back("a");
  c->labelNames->names.emplace_back("b");
  for (int64_t j = 0; j < arrays; ++j) {
    // The arrays alternate between the two labels: even ones belong to class 0 and odd ones to
    // class 1.
    lm::motion m(static_cast<int16_t>(j % 2));
    const uint32_t n = 60 + static_cast<uint32_t>((j * 61) % 61);
    for (uint32_t i = 0; i < n; ++i) m.gproc.push_back(lm::motionElement(sampleAt(i, static_cast<float>(j))));
    c->addArray(m, static_cast<int16_t>(j % 2), 1.0e6f, 1.0f, -1, -1);
  }
  return c;
}

// One live sample adds one cell per stored sample of each array, so the sum of the lengths is the
// work per fed sample. A whole move costs kMoveLength times as much.
int64_t cellsOf(const lm::gaussianXMotionClassifier& c) {
  int64_t cells = 0;
  for (uint32_t j = 0; j < c.arrayCount(); ++j) cells += c.arrayLength(j);
  return cells;
}

// The three cell-cost benchmarks use the same move length, so their ns/cell figures can be set
// side by side.
constexpr uint32_t kMoveLength = 90;

void BM_IncrementalMatch(benchmark::State& state) {
  runtime rt;
  lm::fancyGaussianClassifier* c = makeWide(state.range(0));
  std::vector<lm::motionElement> move;
  // The phase 0.3 falls between the whole-number phases of the stored arrays, so the move is not a
  // plain copy of one of them.
  for (uint32_t i = 0; i < kMoveLength; ++i) move.emplace_back(sampleAt(i, 0.3f));
  for (auto _ : state) {
    // An iteration is one complete move with a fresh state, so allocating, classifying and freeing
    // are spread over its 90 samples in the reported cost.
    lm::motionClassificationState* s = c->allocateState();
    for (const lm::motionElement& e : move) c->processElement(s, e, false);
    benchmark::DoNotOptimize(c->classify(*s));
    c->freeState(s);
  }
  // The items are live samples; the work per cell is reported by the separate counter below.
  state.SetItemsProcessed(state.iterations() * kMoveLength);
  state.counters["cells/sample"] = static_cast<double>(cellsOf(*c));
  // The total number of cells is divided by the time and then inverted, which gives seconds per
  // cell. Two billion cells in one second show as 0.5 ns.
  state.counters["ns/cell"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kMoveLength * cellsOf(*c)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  VeVeza::heapDelete(c);
}
BENCHMARK(BM_IncrementalMatch)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// The same match as a plain full matrix (live samples x array samples) per array, one move at a time.
void BM_FullMatrixOracle(benchmark::State& state) {
  runtime rt;
  lm::fancyGaussianClassifier* c = makeWide(state.range(0));
  std::vector<lmAccState> move;
  for (uint32_t i = 0; i < kMoveLength; ++i) move.push_back(sampleAt(i, 0.3f));
  // Three values per live sample. The first two samples keep zeros because the direction test
  // needs two predecessors.
  std::vector<float> liveSigns(3 * kMoveLength, 0.0f);
  // Reduces a change to one of three values, with a dead band of 0.12 on either side: 0.3 becomes
  // 0.5, 0.1 becomes 0 and -0.2 becomes -0.5.
  auto sign = [](float d) { return d > 0.12f ? 0.5f : (d < -0.12f ? -0.5f : 0.0f); };
  for (uint32_t i = 2; i < kMoveLength; ++i) {
    // The change is measured against the mean of the two samples before. For x values 1.0, 1.2 and
    // 1.5 the mean is 1.1 and the difference 0.4, so the stored sign is 0.5.
    liveSigns[3 * i] = sign(move[i].x - (move[i - 1].x + move[i - 2].x) * 0.5f);
    liveSigns[3 * i + 1] = sign(move[i].y - (move[i - 1].y + move[i - 2].y) * 0.5f);
    liveSigns[3 * i + 2] = sign(move[i].z - (move[i - 1].z + move[i - 2].z) * 0.5f);
  }
  std::vector<float> D;
  for (auto _ : state) {
    float total = 0.0f;
    for (uint32_t j = 0; j < c->arrayCount(); ++j) {
      const lm::motionData& a = c->arrays[j]->gproc;
      const float* q = c->pointTable(j);
      const size_t n = a.size();
      // Rows are live samples and columns array samples. The vector keeps its capacity between
      // arrays, but clearing the matrix is part of the measured time.
      D.assign(kMoveLength * n, 0.0f);
      for (size_t i = 0; i < kMoveLength; ++i) {
        for (size_t k = 0; k < n; ++k) {
          const float gx = q[3 * k] - liveSigns[3 * i];
          const float gy = q[3 * k + 1] - liveSigns[3 * i + 1];
          const float gz = q[3 * k + 2] - liveSigns[3 * i + 2];
          const float vx = std::fabs(a[k].x - move[i].x);
          const float vy = std::fabs(a[k].y - move[i].y);
          const float vz = std::fabs(a[k].z - move[i].z);
          // The distance on each axis is weighted by 1.85 plus the sign mismatch on that axis, and
          // disagreement between the axes' mismatches is added on top. With v = (0.2, 0, 0) and g
          // = (0.5, 0, 0) the first part is 2.35 * 0.2 = 0.47 and the second 0.5 + 0.5 = 1, so the
          // cost is 1.47. Equal samples with equal signs cost 0.
          const float cost =
              ((1.85f + std::fabs(gz)) * vz + ((1.85f + std::fabs(gx)) * vx + (1.85f + std::fabs(gy)) * vy)) +
              (std::fabs(gy - gz) + (std::fabs(gx - gy) + std::fabs(gx - gz)));
          // The first cell has no predecessor and keeps 0. Cells on the first row or column have a
          // single one, and only the inner cells choose among three.
          float best = 0.0f;
          if (i == 0 && k > 0) {
            best = D[k - 1];
          } else if (i > 0 && k == 0) {
            best = D[(i - 1) * n];
          } else if (i > 0) {
            best = std::min({D[(i - 1) * n + k], D[(i - 1) * n + k - 1], D[i * n + k - 1]});
          }
          D[i * n + k] = best + cost;
        }
      }
      // The last cell holds the cost of aligning the whole move with the whole array. Summing it
      // keeps the result in use, so the compiler cannot drop the work.
      total += D.back();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kMoveLength);
  state.counters["ns/cell"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kMoveLength * cellsOf(*c)),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  VeVeza::heapDelete(c);
}
BENCHMARK(BM_FullMatrixOracle)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// The arithmetic limit: the cell's operations (the fancy cost and the three-way minimum, about 33 float
// operations) over flat arrays, one column at a time, without any of the match's bookkeeping.
void BM_ArithmeticLimit(benchmark::State& state) {
  // The classifier is needed only for its cell count, so the library is opened and closed again
  // inside this lambda and plays no part in the timed loop.
  const int64_t cells = [&] {
    runtime rt;
    lm::fancyGaussianClassifier* c = makeWide(state.range(0));
    const int64_t n = cellsOf(*c);
    VeVeza::heapDelete(c);
    return n;
  }();
  // The other arrays are copies of ax while it is still zero. Only ax, ay, az and qx are filled
  // below; qy and qz stay at zero.
  std::vector<float> ax(static_cast<size_t>(cells)), ay(ax), az(ax), qx(ax), qy(ax), qz(ax),
      col(ax.size(), 0.0f);
  for (int64_t k = 0; k < cells; ++k) {
    const lmAccState s = sampleAt(static_cast<uint32_t>(k), 0.0f);
    ax[static_cast<size_t>(k)] = s.x;
    ay[static_cast<size_t>(k)] = s.y;
    az[static_cast<size_t>(k)] = s.z;
    // Cycles through -0.5, 0 and 0.5, the same three values the sign function of the full matrix
    // yields.
    qx[static_cast<size_t>(k)] = (k % 3) * 0.5f - 0.5f;
  }
  for (auto _ : state) {
    for (uint32_t i = 0; i < kMoveLength; ++i) {
      const lmAccState e = sampleAt(i, 0.3f);
      const float zx = (i % 3) * 0.5f - 0.5f, zy = 0.0f, zz = 0.5f;
      // One column is updated in place, so the diagonal predecessor has to be saved before it is
      // overwritten. At cell k, old is the previous column's k, left is its k - 1, and col[k - 1]
      // already belongs to the new column. With col = {0, 3, 5} and a cost of 1, cell 1 becomes
      // min(3, 0, 0) + 1 = 1 and cell 2 becomes min(5, 3, 1) + 1 = 2.
      float left = col[0];
      // Starting at 1 leaves col[0] at 0. That anchors the minimum, so the values do not grow from
      // one iteration to the next although col is not cleared.
      for (size_t k = 1; k < static_cast<size_t>(cells); ++k) {
        const float gx = qx[k] - zx, gy = qy[k] - zy, gz = qz[k] - zz;
        const float vx = std::fabs(ax[k] - e.x), vy = std::fabs(ay[k] - e.y), vz = std::fabs(az[k] - e.z);
        const float cost =
            ((1.85f + std::fabs(gz)) * vz + ((1.85f + std::fabs(gx)) * vx + (1.85f + std::fabs(gy)) * vy)) +
            (std::fabs(gy - gz) + (std::fabs(gx - gy) + std::fabs(gx - gz)));
        const float old = col[k];
        const float m = std::min({old, left, col[k - 1]});
        left = old;
        col[k] = m + cost;
      }
    }
    // Exposing the buffer and clobbering memory forces the stores to happen, since nothing else
    // reads the column.
    benchmark::DoNotOptimize(col.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kMoveLength);
  state.counters["ns/cell"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kMoveLength * cells),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ArithmeticLimit)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// One 60 Hz frame of streams streams, each fed the two accelerometer samples of a frame (the remote
// reports at 100 to 200 Hz) while classifying with a maker-written classifier, as the bridge drives them.
void BM_StreamsPerFrame(benchmark::State& state) {
  runtime rt;
  classmaker::options opts;
  const std::vector<uint8_t> buffer =
      classmaker::makeClassifierBuffer(classmaker::syntheticExamples(7, 4), opts);
  lmClassifier c =
      lmUnserializeClassifier(reinterpret_cast<const char*>(buffer.data()), static_cast<int>(buffer.size()));
  lmSetCalcMotionAccuracy(c, true);
  std::vector<lmAcc> accs;
  for (int64_t i = 0; i < state.range(0); ++i) accs.push_back(lmNewAcc(0));
  const classmaker::samples move = classmaker::syntheticMove(classmaker::moveKind::pulseX, 1001);
  // The streams share one position in the move, so they finish together, and the frame that ends
  // the move carries the verdict and restart of every stream.
  size_t at = 0;
  for (lmAcc a : accs) lmBeginClassify(a, c);
  for (auto _ : state) {
    for (int step = 0; step < 2; ++step) {
      for (lmAcc a : accs) lmUpdate(a, &move[at]);
      if (++at == move.size()) {
        at = 0;
        for (lmAcc a : accs) {
          benchmark::DoNotOptimize(lmEndClassify(a));
          // The accuracy is read between the end of one move and the start of the next, while it
          // still refers to the move just judged.
          benchmark::DoNotOptimize(lmGetMotionAccuracy(a, 0, 1.0f));
          lmBeginClassify(a, c);
        }
      }
    }
  }
  // The loop leaves a move open on each stream. It is ended before the stream is deleted, and the
  // classifier goes last because the streams were classifying with it.
  for (lmAcc a : accs) {
    lmEndClassify(a);
    lmDeleteAcc(a);
  }
  lmDeleteClassifier(c);
  // A 60 Hz frame lasts 1/60 s, so the time per iteration times 6000 is its share in percent. An
  // iteration of 100 microseconds gives 0.6.
  state.counters["frame%"] = benchmark::Counter(static_cast<double>(state.iterations()) / 6000.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamsPerFrame)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

// The same with a large classifier: 32 arrays of 60 to 120 samples.
void BM_StreamsPerFrameWide(benchmark::State& state) {
  runtime rt;
  lm::fancyGaussianClassifier* c = makeWide(32);
  c->setCalcMotionAccuracy(true);
  std::vector<lmAcc> accs;
  for (int64_t i = 0; i < state.range(0); ++i) accs.push_back(lmNewAcc(0));
  std::vector<lmAccState> move;
  // At two samples per frame, a move of 600 samples is ended and restarted once in 300 iterations.
  for (uint32_t i = 0; i < 600; ++i) move.push_back(sampleAt(i, 0.1f));
  size_t at = 0;
  for (lmAcc a : accs) lmBeginClassify(a, c);
  for (auto _ : state) {
    for (int step = 0; step < 2; ++step) {
      for (lmAcc a : accs) lmUpdate(a, &move[at]);
      if (++at == move.size()) {
        at = 0;
        for (lmAcc a : accs) {
          benchmark::DoNotOptimize(lmEndClassify(a));
          lmBeginClassify(a, c);
        }
      }
    }
  }
  for (lmAcc a : accs) {
    lmEndClassify(a);
    lmDeleteAcc(a);
  }
  VeVeza::heapDelete(c);
  state.counters["frame%"] = benchmark::Counter(static_cast<double>(state.iterations()) / 6000.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamsPerFrameWide)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_ClassifierLoad(benchmark::State& state) {
  runtime rt;
  std::vector<uint8_t> buffer;
  // Argument 0 loads a classifier written by the maker; another value is the number of arrays of a
  // synthetic one.
  if (state.range(0) == 0) {
    classmaker::options opts;
    buffer = classmaker::makeClassifierBuffer(classmaker::syntheticExamples(7, 4), opts);
  } else {
    lm::fancyGaussianClassifier* c = makeWide(state.range(0));
    // Only the serialized bytes are kept, so the source classifier can be deleted before the
    // timing starts.
    buffer = classmaker::serializeClassifier(c);
    VeVeza::heapDelete(c);
  }
  for (auto _ : state) {
    lmClassifier c = lmUnserializeClassifier(reinterpret_cast<const char*>(buffer.data()),
                                             static_cast<int>(buffer.size()));
    benchmark::DoNotOptimize(c);
    // Deleting inside the loop keeps memory from piling up, so the figure covers loading and
    // releasing together.
    lmDeleteClassifier(c);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
  state.counters["bytes"] = static_cast<double>(buffer.size());
}
BENCHMARK(BM_ClassifierLoad)->Arg(0)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

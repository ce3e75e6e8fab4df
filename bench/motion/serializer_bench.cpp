// Throughput of the motion runtime's checksummed serial buffer: writing and reading a move tree and a
// float matrix of growing size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "motion/heapmm.h"
#include "motion/lmAnimTree.h"
#include "motion/matrix.h"
#include "motion/persistables.h"
#include "motion/serializer.h"

namespace {

void* hostAllocate(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }
void hostFree(void* block) { std::free(block); }

// Declared first in each benchmark, so it is destroyed last and the heap closes only after the
// serializers are gone. Objects made with heapNew are deleted explicitly before that.
struct library {
  library() {
    VeVeza::openLibraryHeap(&hostAllocate, &hostFree);
    VeVeza::version::runtimeVersion = 45639;
    VeVeza::usingBasePersistables();
    VeVeza::usePersistable<VeVeza::matrixDynamic<float>>();
  }
  ~library() { VeVeza::closeLibraryHeap(); }
};

// The pairs are shared out over 16 x 8 = 128 lists: 1024 pairs give 8 per list and 16384 give 128.
// The division drops a remainder, and fewer than 128 pairs leave the lists empty.
lm::lmAnimTree* makeTree(int64_t pairs) {
  auto* tree = VeVeza::heapNew<lm::lmAnimTree>();
  tree->tree.resize(16);
  for (auto& level : tree->tree) {
    level.resize(8);
    for (auto& list : level) {
      for (int64_t i = 0; i < pairs / 128; ++i)
        list.push_back(VeVeza::persistPair<int, float>(static_cast<int>(i), 0.5f));
    }
  }
  tree->classNames.assign({"left", "right", "spin"});
  return tree;
}

void BM_SerializeTree(benchmark::State& state) {
  library lib;
  lm::lmAnimTree* tree = makeTree(state.range(0));
  VeVeza::bufferWithChecksumSerializer serial;
  int32_t n = 0;
  for (auto _ : state) {
    n = serial.serialize(tree);
    if (n <= 0) state.SkipWithError("serialize failed");
  }
  // The tree does not change between iterations, so the size from the last one stands for them
  // all.
  state.SetBytesProcessed(state.iterations() * n);
  VeVeza::heapDelete(tree);
}

void BM_UnserializeTree(benchmark::State& state) {
  library lib;
  lm::lmAnimTree* tree = makeTree(state.range(0));
  VeVeza::bufferWithChecksumSerializer serial;
  const int32_t n = serial.serialize(tree);
  // The bytes are copied out because the same serializer object does the reading next; the input
  // must not depend on its own buffer.
  const std::string bytes(serial.getBuffer(), static_cast<size_t>(n));
  for (auto _ : state) {
    VeVeza::persistent* back = serial.unserialize(bytes.data(), n, 36696);
    if (back == nullptr) state.SkipWithError("unserialize failed");
    // Each pass builds a new tree, so its deletion is part of the measured time.
    VeVeza::heapDelete(back);
  }
  state.SetBytesProcessed(state.iterations() * n);
  VeVeza::heapDelete(tree);
}

void BM_RoundTripMatrix(benchmark::State& state) {
  library lib;
  auto* matrix = VeVeza::heapNew<VeVeza::matrixDynamic<float>>();
  matrix->setRowColCount(static_cast<int32_t>(state.range(0)), 3);
  matrix->set(1.5f);
  // With separate objects, the writer's buffer stays untouched while the reader parses it.
  VeVeza::bufferWithChecksumSerializer writer;
  VeVeza::bufferWithChecksumSerializer reader;
  int32_t n = 0;
  for (auto _ : state) {
    n = writer.serialize(matrix);
    VeVeza::persistent* back = reader.unserialize(writer.getBuffer(), n, 0);
    if (back == nullptr) state.SkipWithError("unserialize failed");
    VeVeza::heapDelete(back);
  }
  // An iteration writes n bytes and reads them back, hence the factor 2.
  state.SetBytesProcessed(state.iterations() * n * 2);
  VeVeza::heapDelete(matrix);
}

}  // namespace

BENCHMARK(BM_SerializeTree)->Arg(1 << 10)->Arg(1 << 14);
BENCHMARK(BM_UnserializeTree)->Arg(1 << 10)->Arg(1 << 14);
// The argument is the number of rows; with three columns the matrices hold 300 and 30000 floats.
BENCHMARK(BM_RoundTripMatrix)->Arg(100)->Arg(10000);

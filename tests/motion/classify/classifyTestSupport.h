// Test support for the classification side: a fixture that opens the runtime through its flat interface
// over counting host callbacks and checks at the end that every block came back, and helpers that feed
// moves through streams.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "motion/classify/lm.h"
#include "motion/classify/lmState.h"
#include "motion/consoleMsg.h"
#include "tools/classifier/classifierMaker.h"

namespace classifytest {

inline int64_t liveBlocks = 0;
inline int32_t halts = 0;

inline void* countingAllocate(unsigned long size) {
  ++liveBlocks;
  return std::malloc(size == 0 ? 1 : size);
}
inline void countingFree(void* block) {
  --liveBlocks;
  std::free(block);
}
inline int silentPrint(const char*, ...) { return 0; }
inline void recordHalt(int32_t) { ++halts; }

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    halts = 0;
    previousPrint = VeVeza::ikPrintF;
    VeVeza::ikPrintF = &silentPrint;
    previousHalt = VeVeza::setHaltHandler(&recordHalt);
    baseline = liveBlocks;
    lmOpenMemoryCallback(&countingAllocate, &countingFree);
    ASSERT_NE(lm::globalState, nullptr);
  }
  void TearDown() override {
    lmClose();
    EXPECT_EQ(liveBlocks, baseline) << "runtime blocks leaked";
    EXPECT_EQ(halts, 0);
    VeVeza::setHaltHandler(previousHalt);
    VeVeza::ikPrintF = previousPrint;
  }

  // Begins a classification, feeds the move, ends it; the class.
  static int16_t judge(lmAcc a, lmClassifier c, const classmaker::samples& move) {
    lmBeginClassify(a, c);
    for (const lmAccState& s : move) lmUpdate(a, &s);
    return lmEndClassify(a);
  }

  // Reads a classifier and switches motion accuracy on, as the engine does for every classifier it loads.
  static lmClassifier load(const std::vector<uint8_t>& buffer) {
    lmClassifier c = lmUnserializeClassifier(reinterpret_cast<const char*>(buffer.data()),
                                             static_cast<int>(buffer.size()));
    if (c != nullptr) lmSetCalcMotionAccuracy(c, true);
    return c;
  }

  VeVeza::printFunction previousPrint = nullptr;
  VeVeza::haltHandler previousHalt = nullptr;
  int64_t baseline = 0;
};

}  // namespace classifytest

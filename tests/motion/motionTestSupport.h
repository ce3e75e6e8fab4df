// Test support for the motion-recognition runtime's base library and persistence: a library heap over
// counting host callbacks, a recording halt handler, and helpers that write and read fields through a
// binary archive over a memory buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/consoleMsg_testing.h"
#include "motion/heapmm.h"
#include "motion/serialIPC.h"
#include "tests/motion/printCapture.h"

namespace motiontest {

inline int64_t liveBlocks = 0;
inline int32_t halts = 0;
inline int32_t lastHaltStatus = 0;
inline std::vector<std::string> warnings;

inline void* countingAllocate(uint32_t size) {
  ++liveBlocks;
  return std::malloc(size == 0 ? 1 : size);
}
inline void countingFree(void* block) {
  --liveBlocks;
  std::free(block);
}
inline void recordHalt(int32_t status) {
  ++halts;
  lastHaltStatus = status;
}
inline void recordWarning(const char* text) { warnings.emplace_back(text); }

// Opens the library heap for each test and closes it after, checking that every block came back.
class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    halts = 0;
    printed.clear();
    warnings.clear();
    previousHalt = VeVeza::setHaltHandler(&recordHalt);
    previousPrint = VeVeza::ikPrintF;
    VeVeza::ikPrintF = &capturePrint;
    VeVeza::consoleExceptionUtil::setWarningObserver(&recordWarning);
    baseline = liveBlocks;
    ASSERT_TRUE(VeVeza::openLibraryHeap(&countingAllocate, &countingFree));
    VeVeza::version::runtimeVersion = 45639;
  }
  void TearDown() override {
    VeVeza::closeLibraryHeap();
    VeVeza::version::runtimeVersion = 0;
    EXPECT_EQ(liveBlocks, baseline) << "library blocks leaked";
    VeVeza::consoleExceptionUtil::setWarningObserver(nullptr);
    VeVeza::ikPrintF = previousPrint;
    VeVeza::setHaltHandler(previousHalt);
  }
  bool warned(const std::string& part) const {
    for (const std::string& w : warnings)
      if (w.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  VeVeza::haltHandler previousHalt = nullptr;
  VeVeza::printFunction previousPrint = nullptr;
  int64_t baseline = 0;
};

using bytes = std::vector<uint8_t>;

// Writes fields through a binary archive into a memory buffer and returns the bytes written.
inline bytes writeFields(const std::function<void(VeVeza::archive&)>& fields, uint32_t capacity = 1 << 16) {
  std::vector<char> buffer(capacity);
  auto* memory = VeVeza::heapNew<VeVeza::consoleMemorySerialIPC>(buffer.data(), capacity, true);
  VeVeza::aptr<VeVeza::serialIPC> channel(memory);
  {
    VeVeza::consoleBinaryArchive ar(channel, true);
    fields(ar);
    ar.close();
  }
  return bytes(buffer.begin(), buffer.begin() + memory->getPos());
}

// Reads fields back through a binary archive; true when the pass did not fail.
inline bool readFields(const bytes& data, const std::function<void(VeVeza::archive&)>& fields) {
  std::vector<char> copy(data.begin(), data.end());
  VeVeza::aptr<VeVeza::serialIPC> channel(VeVeza::heapNew<VeVeza::consoleMemorySerialIPC>(
      copy.data(), static_cast<uint32_t>(copy.size()), false));
  VeVeza::consoleBinaryArchive ar(channel, false);
  fields(ar);
  ar.close();
  ar.cleanupDynamicObjects();
  return !ar.failed();
}

inline void putInt32(bytes& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
inline void putInt16(bytes& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
inline void putString(bytes& out, const std::string& s) {
  putInt16(out, static_cast<int16_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace motiontest

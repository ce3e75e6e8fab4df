// Test support for the motion-recognition core: a fixture with the core's types registered, helpers that
// write and read the runtime's serial buffers, patch a buffer's revision (fixing up its checksum), and a
// small classifier whose scores and progress the test sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "motion/core/corePersistables.h"
#include "motion/core/lmFeature.h"
#include "motion/core/motionClassifier.h"
#include "motion/core/serial.h"
#include "motion/serializer.h"
#include "tests/motion/motionTestSupport.h"

namespace coretest {

using motiontest::bytes;

// A classifier whose class scores (classes then undetermined) and class progress the test sets.
class testClassifier : public lm::motionClassifier {
  VEVEZA_PERSISTENT_GLUE(testClassifier)
 public:
  static const char* getTypeNameStatic() { return "testClassifier"; }
  void persist(VeVeza::archive& ar) override { lm::motionClassifier::persist(ar); }
  state* newState() const override { return VeVeza::heapNew<lm::motionClassificationState>(this); }
  const VeVeza::consoleList<float>* getClassScores(state&) const override { return &scores; }
  float getClassTime(state&, int16_t c) const override {
    return c >= 0 && static_cast<size_t>(c) < progress.size() ? progress[static_cast<size_t>(c)] : 0.0f;
  }
  void setClasses(std::initializer_list<const char*> names) {
    for (const char* n : names) labelNames->names.emplace_back(n);
    scores.assign(names.size() + 1, 0.5f);
    progress.assign(names.size(), 0.0f);
  }

  VeVeza::consoleList<float> scores;
  VeVeza::consoleList<float> progress;
};

inline void registerTestTypes() {
  lm::useMotionPersistables();
  lm::useSegmenterPersistables();
  VeVeza::usePersistable<testClassifier>();
}

class CoreTest : public motiontest::MotionTest {
 protected:
  void SetUp() override {
    motiontest::MotionTest::SetUp();
    lm::lmFeature::counter = 0;
    registerTestTypes();
  }
};

// The root's buffer as an lm::serial writes it.
inline bytes serialize(VeVeza::persistent* root, const char* typeName) {
  lm::serial s;
  s.setObjectName(typeName);
  const int32_t n = s.serialize(root);
  if (n <= 0) return {};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s.getBuffer());
  return bytes(p, p + n);
}

inline VeVeza::persistent* unserialize(const bytes& data, const char* typeName, uint32_t oldest = 0) {
  lm::serial s;
  s.setObjectName(typeName);
  return s.unserialize(reinterpret_cast<const char*>(data.data()), static_cast<int32_t>(data.size()), oldest);
}

// Sets the checksum to match the bytes after the first 8 (up to the stored serial size).
inline void fixChecksum(bytes& data) {
  int32_t size = 0;
  std::memcpy(&size, data.data(), 4);
  if (size < 8 || static_cast<size_t>(size) > data.size()) return;
  const uint32_t sum =
      VeVeza::ikChecksum(reinterpret_cast<const char*>(data.data()) + 8, static_cast<uint32_t>(size - 8));
  std::memcpy(data.data() + 4, &sum, 4);
}

// Rewrites the buffer's revision ("versionID", right after the checksum) and fixes its checksum.
inline void patchRevision(bytes& data, uint32_t revision) {
  std::memcpy(data.data() + 8, &revision, 4);
  fixChecksum(data);
}

}  // namespace coretest

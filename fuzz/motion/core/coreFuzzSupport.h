// Shared set-up of the motion core's fuzz targets: a library heap per input with the core's types
// registered, and the serial frame fixed up around the mutated bytes (serial size = the input's length,
// checksum recomputed), so that mutations reach the object graph instead of the first checks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/core/corePersistables.h"
#include "motion/core/serial.h"
#include "motion/heapmm.h"
#include "motion/serializer.h"

namespace corefuzz {

inline void* allocate(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }
inline void release(void* block) { std::free(block); }
inline int quiet(const char*, ...) { return 0; }

class session {
 public:
  session() {
    VeVeza::ikPrintF = &quiet;
    open = VeVeza::openLibraryHeap(&allocate, &release);
    VeVeza::version::runtimeVersion = lm::kRuntimeRevision;
    lm::useMotionPersistables();
    lm::useSegmenterPersistables();
  }
  ~session() {
    VeVeza::closeLibraryHeap();
    VeVeza::version::runtimeVersion = 0;
  }
  bool open = false;
};

inline std::vector<char> framed(const uint8_t* data, size_t size) {
  std::vector<char> bytes(data, data + size);
  if (bytes.size() >= 8 && bytes.size() < 0x7FFFFFFF) {
    const int32_t length = static_cast<int32_t>(bytes.size());
    std::memcpy(bytes.data(), &length, 4);
    const uint32_t sum = VeVeza::ikChecksum(bytes.data() + 8, static_cast<uint32_t>(bytes.size() - 8));
    std::memcpy(bytes.data() + 4, &sum, 4);
  }
  return bytes;
}

inline VeVeza::persistent* read(const std::vector<char>& bytes, const char* typeName, uint32_t oldest) {
  lm::serial s;
  s.setObjectName(typeName);
  return s.unserialize(bytes.data(), static_cast<int32_t>(bytes.size()), oldest);
}

}  // namespace corefuzz

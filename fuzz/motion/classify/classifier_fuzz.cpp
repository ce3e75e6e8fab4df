// Fuzzes lmUnserializeClassifier. After mutation the serial size and checksum are rewritten, so that the
// mutations reach the object graph behind the checks. A classifier that is read is then driven as a
// stream drives it: a move with and without a budget, the class scores and the accuracy.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "motion/classify/lm.h"
#include "motion/consoleMsg.h"
#include "motion/serializer.h"

namespace {

void* hostAllocate(unsigned long size) { return std::malloc(size == 0 ? 1 : size); }
void hostFree(void* p) { std::free(p); }
int quiet(const char*, ...) { return 0; }
void noHalt(int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  VeVeza::ikPrintF = &quiet;
  VeVeza::setHaltHandler(&noHalt);
  std::vector<char> bytes(data, data + size);
  // The buffer as its writer would frame it: a serial size within the bytes and its checksum.
  if (bytes.size() >= 8) {
    const int32_t n = static_cast<int32_t>(bytes.size());
    std::memcpy(bytes.data(), &n, 4);
    const uint32_t sum = VeVeza::ikChecksum(bytes.data() + 8, static_cast<uint32_t>(n - 8));
    std::memcpy(bytes.data() + 4, &sum, 4);
  }
  // The library stays open for every input, as the game keeps it: opening it registers every type again,
  // which cost more than most inputs.
  static const bool opened = (lmOpenMemoryCallback(&hostAllocate, &hostFree), true);
  (void)opened;
  lmClassifier c = lmUnserializeClassifier(bytes.data(), static_cast<int>(bytes.size()));
  if (c != nullptr) {
    lmSetCalcMotionAccuracy(c, true);
    lmAcc a = lmNewAcc(0);
    for (int pass = 0; pass < 2; ++pass) {
      lmBeginClassify(a, c);
      for (int i = 0; i < 120; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        const lmAccState s{2.5f * __builtin_sinf(t), pass == 0 ? 0.0f : 2.0f * __builtin_cosf(t), 1.0f};
        lmUpdate(a, &s);
      }
      const short k = lmEndClassify(a);
      lmGetMotionAccuracy(a, k < 0 ? 0 : k, 1.0f);
    }
    lmDeleteAcc(a);
    lmDeleteClassifier(c);
  }
  return 0;
}

// Fuzz target of the motion runtime's checksummed serial buffer reader. The serial size and checksum
// are made again after mutation, so that damaged content reaches the block parser and the types.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/heapmm.h"
#include "motion/lmAnimTree.h"
#include "motion/matrix.h"
#include "motion/persistMap.h"
#include "motion/persistables.h"
#include "motion/serializer.h"

namespace {

// The layout of the motion core's readable header: three strings.
class fuzzHeader : public VeVeza::persistent {
  VEVEZA_PERSISTENT_GLUE(fuzzHeader)

 public:
  static const char* getTypeNameStatic() { return "readableHeader"; }
  void persist(VeVeza::archive& ar) override {
    ar.persist("copyrightInfo", a);
    ar.persist("path", b);
    ar.persist("version", c);
  }
  VeVeza::string a, b, c;
};

// malloc(0) may return null, which would look like a failed allocation, so a request for zero
// bytes takes one.
void* hostAllocate(uint32_t size) { return std::malloc(size == 0 ? 1 : size); }
void hostFree(void* block) { std::free(block); }
// Aborting turns a halt into a crash that the fuzzer records with its input.
void noHalt(int32_t) { std::abort(); }
int quiet(const char*, ...) { return 0; }

// The heap is opened before the types are registered. The result is constant and exists so that a
// static initialiser can run this once.
bool open() {
  VeVeza::ikPrintF = &quiet;
  VeVeza::setHaltHandler(&noHalt);  // data must never reach a fatal message
  VeVeza::openLibraryHeap(&hostAllocate, &hostFree);
  VeVeza::version::runtimeVersion = 45639;
  VeVeza::usingBasePersistables();
  VeVeza::usePersistable<fuzzHeader>();
  VeVeza::usePersistable<VeVeza::persistent>();
  VeVeza::usePersistable<VeVeza::propertyMap>();
  VeVeza::usePersistable<VeVeza::matrixDynamic<float>>();
  VeVeza::usePersistable<VeVeza::consolePersistList<int>>();
  VeVeza::usePersistable<VeVeza::consolePersistList<VeVeza::string>>();
  VeVeza::usePersistable<VeVeza::consolePersistList<VeVeza::consolePersistList<float>>>();
  VeVeza::usePersistable<VeVeza::consolePersistList<lm::lmAnimGraphNode>>();
  VeVeza::usePersistable<lm::lmAnimGraphNode>();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs on the first input only; the heap and the registered types then serve all later ones.
  static const bool opened = open();
  (void)opened;
  if (size > (1u << 20)) return 0;
  std::vector<char> bytes(data, data + size);
  // Shorter inputs have no room for the two leading words and go to the reader unchanged.
  if (size >= 8) {
    const uint32_t n = static_cast<uint32_t>(size);
    // Low byte first whatever the host's order: a size of 300 (0x12C) is stored as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
    // The sum leaves out the two words themselves, so writing it afterwards does not change it.
    const uint32_t sum = VeVeza::ikChecksum(bytes.data() + 8, n - 8);
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(4 + i)] = static_cast<char>(sum >> (8 * i));
  }
  VeVeza::bufferWithChecksumSerializer serial;
  // The low bit of the first content byte picks the last argument: 0x41 gives 36696, 0x40 gives 0.
  // The size test keeps data[8] inside the input.
  VeVeza::persistent* root = serial.unserialize(bytes.data(), static_cast<int32_t>(bytes.size()),
                                                size > 8 && (data[8] & 1) ? 36696 : 0);
  // The heap outlives this call, so a graph left unfreed would add up from input to input.
  VeVeza::heapDelete(root);
  return 0;
}

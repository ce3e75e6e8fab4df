// Motion-recognition runtime persistence: the checksummed serial buffer.
#include "motion/serializer.h"

#include <cstring>

#include "motion/cleanupObject.h"
#include "motion/consoleMsg.h"
#include "motion/dataStream.h"

namespace VeVeza {

namespace {

// Object names for which a version warning was already given, shared by every serializer.
consoleList<string>* warnedList = nullptr;

void freeWarnedList(consoleList<string>* list) { heapDelete(list); }

staticHolder<consoleList<string>>& class_warnedList() {
  static staticHolder<consoleList<string>> holder(warnedList, &freeWarnedList);
  return holder;
}

// Built from single bytes, so the result is little-endian on every host and bytes needs no
// alignment: 00 02 00 00 gives 512. The caller must supply four readable bytes.
int32_t readLittleInt32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

// Weighted sum modulo 2^32 in which a byte counts once by its own position and once as its
// neighbour's successor, so swapped bytes change the result. Bytes are sign-extended on purpose:
// 0xFF adds as -1 whatever the host's plain char is. For the bytes 1, 2 the sum goes 2, then 2+1+4
// = 7, then 7+4+3 = 14.
uint32_t ikChecksum(const char* data, uint32_t length) {
  uint32_t sum = 2;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t here = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
    // The index wraps, so the last byte is paired with the first one.
    const uint32_t after =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[(i + 1) % length])));
    sum += (i + 1) * here;
    sum += (i + 2) * after;
  }
  // A sum that wrapped round to 0 or 1 becomes 2 or 3, so no result is below 2. Zero length skips
  // the loop and gives 2.
  if (sum < 2) sum += 2;
  return sum;
}

// With alignment 512, a size of 1000 becomes (1000 + 511) & ~511 = 1024 and 24 bytes are zeroed;
// 1024 stays as it is. The result can exceed size, so the caller has to compare the two.
int32_t padBuffer(char* buffer, int32_t size, int32_t serialSize, int32_t alignment) {
  if (alignment <= 0) return serialSize;
  // Computed in 64 bits so that adding the mask cannot overflow near INT32_MAX; a rounded size
  // beyond that range is reported as -1.
  const int64_t mask = static_cast<int64_t>(alignment) - 1;
  const int64_t rounded = (static_cast<int64_t>(serialSize) + mask) & ~mask;
  if (rounded > INT32_MAX) return -1;
  // The console zeroed up to the rounded size whatever the buffer's size; here never past it.
  const int64_t end = rounded < size ? rounded : size;
  if (buffer != nullptr && serialSize >= 0 && end > serialSize) {
    std::memset(buffer + serialSize, 0, static_cast<size_t>(end - serialSize));
  }
  return static_cast<int32_t>(rounded);
}

bufferWithChecksumSerializer::bufferWithChecksumSerializer() { reset(); }

// Frees allocation and not buffer, which may point inside that block or, during unserialize, at
// the caller's bytes.
bufferWithChecksumSerializer::~bufferWithChecksumSerializer() { heapDeleteArray(allocation); }

// Leaves minimumVersion, alignment, productName and refused as they were.
void bufferWithChecksumSerializer::reset() {
  heapDeleteArray(allocation);
  allocation = nullptr;
  buffer = nullptr;
  serialSize = -2;
  checksum = -1;
  bufferSize = 0;
  objectName = nullptr;
}

void bufferWithChecksumSerializer::persistData(archive& ar, persistent*& root) {
  ar.persistOwnedPointer("p", root);
}

void bufferWithChecksumSerializer::persistVersionData(archive& ar) { ar.persistVersion(); }

// A minimum of 0 answers true for every version; persist tests minimumVersion separately, so that
// case does not refuse the data. With a minimum of 5, version 4 is incompatible and version 5 is
// not.
bool bufferWithChecksumSerializer::isIncompatible(uint32_t dataVersion) const {
  return minimumVersion == 0 || minimumVersion > dataVersion;
}

bool bufferWithChecksumSerializer::hasWarned(const char* name) const {
  if (warnedList == nullptr) return false;
  for (const string& s : *warnedList) {
    if (s == name) return true;
  }
  return false;
}

void bufferWithChecksumSerializer::setHasWarned(const char* name, bool warned) {
  class_warnedList().ref();
  if (warned) {
    if (warnedList == nullptr) warnedList = heapNew<consoleList<string>>();
    if (warnedList != nullptr && !hasWarned(name)) warnedList->emplace_back(name);
  } else if (warnedList != nullptr) {
    for (auto it = warnedList->begin(); it != warnedList->end();) {
      // erase yields the entry after the removed one, so the iterator is advanced by hand just for
      // entries that are kept.
      it = (*it == name) ? warnedList->erase(it) : it + 1;
    }
  }
}

// The result says whether loading may go on, the warning is a side matter: the verdict is worked
// out before the hasWarned test, so an object already warned about still gets its proper answer.
// Equal versions return early without a message.
bool bufferWithChecksumSerializer::validateVersionCompatibility(const archive& ar) {
  const uint32_t v = ar.getVersion().versionID;
  if (v == version::runtimeVersion) return true;
  const char* name = objectName != nullptr ? objectName : "";
  const bool incompatible = isIncompatible(v);
  if (hasWarned(name)) return !incompatible;
  if (objectName != nullptr) {
    VEVEZA_WARN("%s runtime library version is: r%u but the %s object being loaded is version: r%u.\n",
                productName, version::runtimeVersion, objectName, v);
  } else {
    VEVEZA_WARN("%s runtime library version is: r%u but the object being loaded is version: r%u.\n",
                productName, version::runtimeVersion, v);
  }
  VEVEZA_WARN("This warning won't be repeated.\n");
  setHasWarned(name, true);
  return !incompatible;
}

// One routine for both directions, so writer and reader agree on the order: size, checksum,
// version, object graph. When writing, the first two values are provisional and
// serializeIntoBuffer rewrites them afterwards. When reading, each value is checked before the
// next step relies on it, and a failure sets refused for unserialize to see.
void bufferWithChecksumSerializer::persist(archive& ar, persistent*& root) {
  const char* name = objectName != nullptr ? objectName : "buffer";
  ar.persist("serialSize", serialSize);
  if (ar.isReading()) {
    if (ar.failed()) {
      refused = true;
      return;
    }
    // The 64-bit comparison keeps a negative serialSize negative; against an unsigned bufferSize
    // it would turn into a huge number. Negative sizes go on to the next test.
    if (serialSize > static_cast<int64_t>(bufferSize)) {
      VEVEZA_WARN("Error loading %s. Buffer size mismatch. Buffer size=%d, but expected size=%d.\n", name,
                  static_cast<int32_t>(bufferSize), serialSize);
      refused = true;
      return;
    }
    // The header alone takes 8 bytes, and a smaller size would wrap in the unsigned subtraction
    // below: 4 - 8 gives 4294967292.
    if (serialSize < 8) {
      VEVEZA_WARN("Error loading %s. Buffer header reported expected data size = %d bytes.\n", name,
                  serialSize);
      refused = true;
      return;
    }
  }
  ar.persist("checksum", checksum);
  if (ar.isReading()) {
    // Summed straight from buffer, not through the archive, so corrupted bytes are turned away
    // before any object is built from them. buffer must therefore hold the same bytes the archive
    // reads.
    const uint32_t computed = ikChecksum(buffer + 8, static_cast<uint32_t>(serialSize) - 8);
    if (ar.failed() || computed != static_cast<uint32_t>(checksum)) {
      VEVEZA_WARN("Data load error. Buffer data is corrupted (invalid checksum).\n");
      refused = true;
      return;
    }
  }
  persistVersionData(ar);
  if (ar.isReading()) {
    if (ar.failed()) {
      refused = true;
      return;
    }
    // A minimumVersion of 0 lets any version through, with at most a warning.
    if (!validateVersionCompatibility(ar) && minimumVersion != 0) {
      VEVEZA_WARN("Unserialize failed due to version incompatability.\n");
      root = nullptr;
      refused = true;
      // The version record may already hold objects read with it: the failed pass frees them.
      ar.fail("refused for its version");
      return;
    }
  }
  persistData(ar, root);
}

// Dry run: persist goes through a channel that finds the size, so the total follows the same path
// as the real write. Returns 0 when the channel cannot be allocated.
uint32_t bufferWithChecksumSerializer::calcSerialSize(persistent* root) {
  consolePersistSizeFinderSerialIPC* finder = heapNew<consolePersistSizeFinderSerialIPC>(true);
  aptr<serialIPC> channel(finder);
  if (channel.get() == nullptr) return 0;
  uint32_t total = 0;
  {
    consoleBinaryArchive ar(channel, true);
    persist(ar, root);
    ar.close();
    ar.cleanupDynamicObjects();
    // Taken inside the block, while the archive and its channel still exist.
    total = finder->getTotal();
  }
  if (alignment <= 0) return total;
  const uint32_t unit = static_cast<uint32_t>(alignment);
  return (total + unit - 1) & ~(unit - 1);
}

int32_t bufferWithChecksumSerializer::serialize(persistent* root) {
  // The slack keeps the buffer larger than the padded data, as serializeIntoBuffer demands: a
  // serial size of 1024 asks for 11296 bytes.
  const uint64_t need = static_cast<uint64_t>(calcSerialSize(root)) + kSlack;
  if (need > INT32_MAX) return -1;
  if (buffer != nullptr && bufferSize < need) {
    heapDeleteArray(allocation);
    allocation = nullptr;
    buffer = nullptr;
  }
  if (allocation == nullptr) {
    // The console rounded the block's start up to 32 bytes inside a block of exactly need bytes, so the
    // buffer could end past the block; the block here has room for the rounding.
    allocation = heapNewArray<char>(static_cast<uint32_t>(need) + 31);
    if (allocation == nullptr) {
      buffer = nullptr;
      bufferSize = 0;
      return -1;
    }
    // Records the usable size without the 31 spare bytes, since buffer may start up to 31 bytes
    // into the block.
    bufferSize = static_cast<uint32_t>(need);
    buffer =
        reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(allocation) + 31) & ~static_cast<uintptr_t>(31));
  }
  return serializeIntoBuffer(root, buffer, bufferSize);
}

// Works in two passes because the header depends on what follows it. The first writes the whole
// stream with provisional size and checksum; then the end is padded, the checksum taken, and a
// second archive overwrites the two header values.
int32_t bufferWithChecksumSerializer::serializeIntoBuffer(persistent* root, char* target, uint32_t size) {
  if (target == nullptr) {
    VEVEZA_WARN("NULL buffer");
    return -1;
  }
  // Keeps the casts of size to int32_t below from going negative.
  if (size > INT32_MAX) size = INT32_MAX;
  bool writeFailed = false;
  {
    consoleMemorySerialIPC* memory = heapNew<consoleMemorySerialIPC>(target, size, true);
    aptr<serialIPC> channel(memory);
    if (channel.get() == nullptr) return -1;
    consoleBinaryArchive ar(channel, true);
    persist(ar, root);
    ar.close();
    writeFailed = ar.failed() || (memory->getStatus() & serialIPC::statusFailed) != 0;
    serialSize = static_cast<int32_t>(memory->getPos());
    // Padding has to come before the checksum, because the reader sums everything up to the padded
    // size, zeros included.
    serialSize = padBuffer(target, static_cast<int32_t>(size), serialSize, alignment);
  }
  if (writeFailed) {
    VEVEZA_WARN("Internal error: serialSize >= bufSize (%d vs %d)", serialSize, static_cast<int32_t>(size));
    return -1;
  }
  if (serialSize < 0) {
    VEVEZA_WARN("Internal error: serialSize < 0   (serialSize=%d)", serialSize);
    return -1;
  }
  // An exact fit is refused too: 600 bytes padded to 1024 fail in a target of 1024 bytes.
  if (serialSize >= static_cast<int64_t>(size)) {
    VEVEZA_WARN("Internal error: serialSize >= bufSize (%d vs %d)", serialSize, static_cast<int32_t>(size));
    return -1;
  }
  checksum = static_cast<int32_t>(ikChecksum(target + 8, static_cast<uint32_t>(serialSize) - 8));
  {
    aptr<serialIPC> channel(heapNew<consoleMemorySerialIPC>(target, size, true));
    if (channel.get() == nullptr) return -1;
    consoleBinaryArchive ar(channel, true);
    ar.persist("serialSize", serialSize);
    ar.persist("checksum", checksum);
  }
  return serialSize;
}

// Borrows the caller's bytes through buffer for the length of the call, since persist needs them
// for the checksum. The name given to setObjectName serves one load: it is cleared at the end,
// though not when the first test returns early.
persistent* bufferWithChecksumSerializer::unserialize(const char* bytes, int32_t length, uint32_t minimum) {
  if (bytes == nullptr || length < 8) return nullptr;
  buffer = const_cast<char*>(bytes);
  minimumVersion = minimum;
  bufferSize = static_cast<uint32_t>(length);
  refused = false;
  // Bytes past the stored serial size are never read: the channel ends there once the size is sound.
  const int32_t stored = readLittleInt32(bytes);
  // With length 2048, a stored size of 1024 ends the channel at 1024. An unsound size such as 4096
  // keeps the full length, and persist then refuses it.
  const uint32_t extent = (stored >= 8 && stored <= length) ? static_cast<uint32_t>(stored) : bufferSize;
  persistent* root = nullptr;
  bool damaged = false;
  {
    aptr<serialIPC> channel(heapNew<consoleMemorySerialIPC>(buffer, extent, false));
    if (channel.get() != nullptr) {
      consoleBinaryArchive ar(channel, false);
      persist(ar, root);
      ar.close();
      ar.cleanupDynamicObjects();
      damaged = ar.failed();
    } else {
      damaged = true;
    }
  }
  // A failure may come after part of the graph was built, so root can be set here and must not
  // reach the caller.
  if (damaged || refused) {
    heapDelete(root);
    root = nullptr;
  }
  // Drops the borrowed pointer, so nothing here refers to the caller's bytes after the return.
  buffer = nullptr;
  bufferSize = 0;
  objectName = nullptr;
  return root;
}

}  // namespace VeVeza

// Motion-recognition runtime persistence: the archive, its field helpers, the binary archive and the
// version record.
#include "motion/archive.h"

#include "motion/blockFormat.h"
#include "motion/consoleMsg.h"
#include "motion/dataStream.h"

namespace VeVeza {

uint32_t version::runtimeVersion = 0;

version::version() : versionID(runtimeVersion) {}

version::~version() { setMetaData(nullptr); }

// The record owns the object it is given, and passing null just releases the current one. Setting
// the object already held must do nothing, or it would be freed and then kept as a dangling
// pointer.
void version::setMetaData(persistent* object) {
  if (metaData == object) return;
  heapDelete(metaData);
  metaData = object;
}

void version::persist(archive& ar) {
  // A record constructed while runtimeVersion was still 0 takes the current revision at write
  // time. A reading pass skips this.
  if (ar.isWriting() && versionID == 0) versionID = runtimeVersion;
  ar.persist("versionID", versionID);
  ar.persistOwnedPointer("metaData", metaData);
}

// Field helpers --------------------------------------------------------------------------------------

namespace {

// The console halted on these; they come from data, so here they fail the pass.
bool checkStoredCount(archive& ar, int32_t asked, int32_t stored) {
  // -1 marks a single value, which is distinct from an array of one: asking for -1 against a
  // stored 1 fails, and so does asking for 1 against a stored -1.
  if (asked == -1 && stored != -1) {
    ar.fail(consoleIOException::msg(consoleIOException::singleFromArray));
    return false;
  }
  if (asked != -1 && stored == -1) {
    ar.fail(consoleIOException::msg(consoleIOException::arrayFromSingle));
    return false;
  }
  // Array lengths must match exactly on reading, because the callbacks walk the asked count over
  // the caller's storage; asking for 4 with 3 stored fails the pass.
  if (ar.isReading() && asked != stored) {
    ar.fail(consoleIOException::msg(consoleIOException::sizeMismatch));
    return false;
  }
  return true;
}

}  // namespace

// Returns 0 when there is no formatter or the name has no index, and 1 otherwise, even if the pass
// has failed; callers learn of failure from archive::failed().
int32_t persistAuxUtility1(const char* name, int32_t count, const char* typeName, archive& ar, void* data,
                           staticCallback one, basicCallback many) {
  consoleFormatterBase* formatter = ar.getFormatter();
  if (formatter == nullptr) return 0;
  if (ar.failed()) return 1;
  const int32_t nameIndex = formatter->findNameIndex(name, ar.isWriting());
  if (nameIndex == -1) return 0;
  const int32_t typeIndex = formatter->findTypeIndex(typeName, ar.isWriting());
  // beginBlock works on this copy and can replace it with the count found in the data, while count
  // keeps what the caller asked for.
  int32_t stored = count;
  if (!formatter->beginBlock(typeIndex, nameIndex, stored, false)) return 1;
  if (checkStoredCount(ar, count, stored)) {
    if (count == -1) {
      one(ar, data);
    } else {
      many(ar, data, count);
    }
  }
  formatter->endBlock();
  return 1;
}

int32_t persistAuxUtility2(const char* name, int32_t basicTypeIndex, int32_t count, archive& ar, void* data,
                           basicCallback callback) {
  consoleFormatterBase* formatter = ar.getFormatter();
  if (formatter == nullptr) return 0;
  if (ar.failed()) return 1;
  const int32_t nameIndex = formatter->findNameIndex(name, ar.isWriting());
  if (nameIndex == -1) return 0;
  int32_t stored = count;
  if (!formatter->beginBlock(basicTypeIndex, nameIndex, stored, false)) return 1;
  // The single-value marker becomes a count of 1 here, since one callback serves both cases and
  // passes its count on as the number of values.
  if (checkStoredCount(ar, count, stored)) callback(ar, data, count == -1 ? 1 : count);
  formatter->endBlock();
  return 1;
}

// Archive --------------------------------------------------------------------------------------------

archive::archive() = default;

archive::~archive() { cleanupDynamicObjects(); }

void archive::close() {
  if (formatter != nullptr) formatter->close();
}

void archive::cleanupDynamicObjects() {
  heapDelete(formatter);
  formatter = nullptr;
  input = nullptr;
  channel = nullptr;
  if (objectManager != nullptr) {
    // Requests are finished before the manager holding them is freed. Clearing the pointers
    // afterwards makes a repeated call, such as the one from the destructor, harmless.
    const bool sound = objectManager->finishRequests(hasFailed && !writing);
    heapDelete(objectManager);
    objectManager = nullptr;
    if (!sound && !writing) fail("an object read has no owner");
  }
}

// Takes ownership of the new formatter and frees the old one with its object manager. Outstanding
// requests are not finished here; appendFormatter does that before it calls this.
void archive::adoptFormatter(consoleFormatterBase* newFormatter) {
  heapDelete(formatter);
  heapDelete(objectManager);
  formatter = newFormatter;
  objectManager = nullptr;
  input = nullptr;
  channel = nullptr;
  if (formatter == nullptr) return;
  objectManager = heapNew<consoleObjectManager>();
  writing = !formatter->getReading();
  dataStream* stream = formatter->getDataStream();
  channel = stream != nullptr ? stream->getIPC() : nullptr;
  // The downcast relies on a reading formatter carrying an inputDataStream, the pairing that
  // init() makes.
  if (!writing) input = static_cast<inputDataStream*>(stream);
  if (objectManager == nullptr) {
    fail("out of library memory");
    return;
  }
  formatter->consoleInit(*this, *objectManager);
}

void archive::appendFormatter(consoleFormatterBase* newFormatter) {
  if (newFormatter == nullptr) return;
  const bool keep = writing;
  const bool sound = objectManager == nullptr || objectManager->finishRequests(hasFailed && !keep);
  adoptFormatter(newFormatter);
  if (!sound && !keep) fail("an object read has no owner");
  // adoptFormatter took the direction from the new formatter; the archive keeps the one it had
  // before.
  writing = keep;
}

void archive::persistVersion() { persist("ver", ver); }

bool archive::claimOwnership(const persistent* object) {
  if (writing) return true;
  if (hasFailed || objectManager == nullptr) return false;
  if (objectManager->claimOwnership(object)) return true;
  fail("a second owner for an object");
  return false;
}

void archive::fail(const char* reason) {
  if (hasFailed) return;
  hasFailed = true;
  VEVEZA_WARN("Persistence failed: %s.\n", reason != nullptr ? reason : "unknown");
}

uint32_t archive::bytesLeft() const {
  if (writing) return UINT32_MAX;
  return input != nullptr ? input->bytesLeft() : 0;
}

bool archive::checkCount(int32_t count, uint32_t minElementBytes) {
  if (writing) return true;
  if (hasFailed) return false;
  // The product is taken in 64 bits: 0x40000000 elements of 8 bytes would wrap to 0 in 32 bits and
  // pass.
  if (count < 0 || static_cast<uint64_t>(count) * minElementBytes > bytesLeft()) {
    fail(consoleIOException::msg(consoleIOException::sizeMismatch));
    return false;
  }
  return true;
}

void archive::persistDynamic(int32_t typeIndex, int32_t nameIndex, void** slot, persistent* object,
                             typeTraitsBase* traits, bool owning) {
  if (hasFailed || formatter == nullptr || objectManager == nullptr) return;
  if (writing) {
    int32_t index = -1;
    if (object != nullptr) {
      bool isNew = false;
      // The object is registered before its own persist() runs, so a pointer back to it is written
      // as a reference instead of recursing without end. Writing A, A and null gives a full block,
      // a reference to A's index and a reference of -1.
      objectManager->addObjectImpl(object, traits, index, isNew, false);
      if (isNew) {
        int32_t count = -1;
        if (formatter->beginBlock(typeIndex, nameIndex, count, true)) {
          object->persist(*this);
          formatter->endBlock();
        }
        return;
      }
    }
    formatter->pointerReference(typeIndex, nameIndex, index);
    return;
  }
  int32_t index = -1;
  formatter->pointerReference(typeIndex, nameIndex, index);
  // An index of -1 stands for a null pointer, so nothing is requested and the slot stays as the
  // caller left it.
  if (hasFailed || index == -1) return;
  if (!objectManager->request(index, slot, traits, owning)) fail("bad object reference");
}

// Binary archive -------------------------------------------------------------------------------------

consoleBinaryArchive::consoleBinaryArchive(const aptr<serialIPC>& channel, bool writing) {
  init(channel, writing);
}

// Closing must happen while the formatter still exists; the base destructor, which runs next,
// frees it.
consoleBinaryArchive::~consoleBinaryArchive() { close(); }

void consoleBinaryArchive::init(const aptr<serialIPC>& ipc, bool forWriting) {
  if (ipc.get() == nullptr) {
    fail("no channel");
    return;
  }
  ipc->connect();
  consoleFormatterBase* newFormatter = nullptr;
  dataStream* stream = nullptr;
  if (forWriting) {
    newFormatter = heapNew<consoleBinaryGenerator>();
    stream = heapNew<outputDataStream>();
  } else {
    newFormatter = heapNew<consoleBinaryParser>();
    stream = heapNew<inputDataStream>();
  }
  if (newFormatter == nullptr || stream == nullptr) {
    heapDelete(newFormatter);
    heapDelete(stream);
    // adoptFormatter normally sets the direction but is not reached on this path, so it is set by
    // hand.
    writing = forWriting;
    fail("out of library memory");
    return;
  }
  stream->setIPC(ipc);
  // The channel and stream must be attached before adoption, which reads both through the
  // formatter. Without a stream, input would stay null, bytesLeft() would report 0 and
  // checkCount() would reject non-empty arrays.
  newFormatter->setDataStream(stream);
  adoptFormatter(newFormatter);
}

}  // namespace VeVeza

// Motion-recognition runtime persistence: the archive that carries the direction of a pass, owns its
// formatter and object manager and holds the version record of the data; the template entry points
// through which every persist() names its fields; and the binary archive over a serial channel.
#pragma once

#include <cstdint>
#include <type_traits>

#include "motion/consoleFormatter.h"
#include "motion/objectManager.h"
#include "motion/serialIPC.h"
#include "motion/typeManager.h"

namespace VeVeza {

class inputDataStream;

// The version record at the head of every serial buffer.
class version : public persistent {
  VEVEZA_PERSISTENT_GLUE(version)

 public:
  version();
  ~version() override;
  version(const version&) = delete;
  version& operator=(const version&) = delete;
  static const char* getTypeNameStatic() { return "version"; }
  void persist(archive& ar) override;

  // Replaces the metadata object, releasing the previous one through the library heap.
  void setMetaData(persistent* object);

  uint32_t versionID;
  persistent* metaData = nullptr;

  // The revision of the runtime; 0 until the runtime's memory is opened.
  static uint32_t runtimeVersion;
};

using basicCallback = void (*)(archive& ar, void* data, int32_t count);
using staticCallback = void (*)(archive& ar, void* data);

int32_t persistAuxUtility1(const char* name, int32_t count, const char* typeName, archive& ar, void* data,
                           staticCallback one, basicCallback many);
int32_t persistAuxUtility2(const char* name, int32_t basicTypeIndex, int32_t count, archive& ar, void* data,
                           basicCallback callback);

class archive {
 public:
  archive();
  virtual ~archive();
  archive(const archive&) = delete;
  archive& operator=(const archive&) = delete;

  virtual void adoptFormatter(consoleFormatterBase* newFormatter);
  virtual void appendFormatter(consoleFormatterBase* newFormatter);
  // The pointer path: writes a definition or a reference, or reads one and requests the object.
  virtual void persistDynamic(int32_t typeIndex, int32_t nameIndex, void** slot, persistent* object,
                              typeTraitsBase* traits, bool owning);

  void close();
  // Frees the formatter, finishes the object manager's requests and frees it.
  void cleanupDynamicObjects();
  void persistVersion();

  bool isWriting() const { return writing; }
  bool isReading() const { return !writing; }
  version& getVersion() { return ver; }
  const version& getVersion() const { return ver; }
  consoleFormatterBase* getFormatter() const { return formatter; }
  consoleObjectManager* getObjectManager() const { return objectManager; }
  serialIPC* getChannel() const { return channel; }

  // Host additions for damaged data. A failed pass reads and writes nothing further; the first reason
  // goes to the silent warning sink.
  bool failed() const { return hasFailed; }
  void fail(const char* reason);
  // When reading: false (and the pass failed) unless 0 <= count and count elements of at least
  // minElementBytes each fit in the bytes left. Always true when writing.
  bool checkCount(int32_t count, uint32_t minElementBytes);
  uint32_t bytesLeft() const;
  // When reading: makes the caller the owner of an object read in this pass that it holds through a
  // plain pointer; false (and the pass failed) when the object was not read here or has an owner.
  // Always true when writing.
  bool claimOwnership(const persistent* object);

  template <class T>
  int32_t persist(const char* name, T& value) {
    return persistArray(name, &value, -1);
  }
  template <class T>
  int32_t persistArray(const char* name, T* data, int32_t count);
  // A pointer that does not own its object (shared objects are written once and shared again).
  template <class T>
  int32_t persistPointer(const char* name, T*& pointer) {
    return persistPointerAux(name, pointer, false);
  }
  // A pointer whose holder deletes the object: when reading it accepts only a newly read object that no
  // other owning pointer holds, so that damaged data cannot make two owners of one object.
  template <class T>
  int32_t persistOwnedPointer(const char* name, T*& pointer) {
    return persistPointerAux(name, pointer, true);
  }
  // A pointer to an owned array of count basic values or plain objects.
  template <class T>
  int32_t persistPointer(const char* name, T*& array, int32_t& count);
  // An array of count pointers, each through the pointer path under the name "d".
  template <class T>
  int32_t persistPointerArray(const char* name, T** data, int32_t count, bool owning);
  template <class T>
  int32_t persistPointerAux(const char* name, T*& pointer, bool owning);
  template <class T>
  void persistNested(T* data, int32_t count);

 protected:
  consoleFormatterBase* formatter = nullptr;
  consoleObjectManager* objectManager = nullptr;
  bool writing = false;
  version ver;
  serialIPC* channel = nullptr;
  inputDataStream* input = nullptr;
  bool hasFailed = false;
};

template <class T>
void callbackPersistBasic(archive& ar, void* data, int32_t count) {
  ar.getFormatter()->persistBasicType(static_cast<T*>(data), count);
}

template <class T>
void callbackPersistStatic(archive& ar, void* data) {
  static_cast<T*>(data)->persist(ar);
}

template <class T>
void callbackPersistNested(archive& ar, void* data, int32_t count) {
  ar.persistNested(static_cast<T*>(data), count);
}

template <class T>
int32_t archive::persistArray(const char* name, T* data, int32_t count) {
  if constexpr (isBasicType<T>) {
    return persistAuxUtility2(name, basicType<T>::index, count, *this, data, &callbackPersistBasic<T>);
  } else {
    return persistAuxUtility1(name, count, typeTraits<T>::getTypeNameStatic(), *this, data,
                              &callbackPersistStatic<T>, &callbackPersistNested<T>);
  }
}

template <class T>
void archive::persistNested(T* data, int32_t count) {
  for (int32_t i = 0; i < count && !hasFailed; ++i) {
    formatter->beginNestedBlock();
    data[i].persist(*this);
    formatter->endBlock();
  }
}

template <class T>
int32_t archive::persistPointerAux(const char* name, T*& pointer, bool owning) {
  static_assert(std::is_base_of_v<persistent, T>, "a persisted pointer points to a persistable class");
  if (hasFailed || formatter == nullptr) return 1;
  typeTraitsBase* traits = T::getR2();
  if (traits == nullptr) {
    fail("type registration failed");
    return 1;
  }
  if (!writing && pointer != nullptr) {
    heapDelete(pointer);
    pointer = nullptr;
  }
  const int32_t typeIndex =
      formatter->findTypeIndex(pointer != nullptr ? pointer->getTypeName() : T::getTypeNameStatic(), writing);
  const int32_t nameIndex = formatter->findNameIndex(name, writing);
  if (nameIndex == -1) return 0;
  persistDynamic(typeIndex, nameIndex, reinterpret_cast<void**>(&pointer), static_cast<persistent*>(pointer),
                 traits, owning);
  return 1;
}

template <class T>
int32_t archive::persistPointerArray(const char* name, T** data, int32_t count, bool owning) {
  if (hasFailed || formatter == nullptr) return 1;
  const int32_t nameIndex = formatter->findNameIndex(name, writing);
  if (nameIndex == -1) return 0;
  const int32_t typeIndex = formatter->findTypeIndex(typeTraits<T*>::getTypeNameStatic(), writing);
  int32_t stored = count;
  if (!formatter->beginBlock(typeIndex, nameIndex, stored, false)) return 1;
  if (!writing && stored != count) {
    fail(consoleIOException::msg(consoleIOException::sizeMismatch));
    return 1;
  }
  for (int32_t i = 0; i < count && !hasFailed; ++i) persistPointerAux("d", data[i], owning);
  formatter->endBlock();
  return 1;
}

template <class T>
int32_t archive::persistPointer(const char* name, T*& array, int32_t& count) {
  if (hasFailed || formatter == nullptr) return 0;
  const int32_t nameIndex = formatter->findNameIndex(name, writing);
  if (nameIndex == -1) return -1;
  if (!writing) {
    heapDeleteArray(array);
    array = nullptr;
  }
  const int32_t typeIndex = formatter->findTypeIndex(typeTraits<T>::getTypeNameStatic(), writing);
  int32_t stored = count;
  if (!formatter->beginBlock(typeIndex, nameIndex, stored, false)) return 0;
  if (!writing) {
    if (!checkCount(stored, minPersistedBytes<T>())) {
      count = 0;
      return 0;
    }
    if (stored >= 1) {
      array = heapNewArray<T>(static_cast<uint32_t>(stored));
      if (array == nullptr) {
        fail("out of library memory");
        count = 0;
        return 0;
      }
    }
  }
  if constexpr (isBasicType<T>) {
    if (stored >= 1) formatter->persistBasicType(array, stored);
  } else {
    if (stored >= 1) persistNested(array, stored);
  }
  formatter->endBlock();
  if (!writing) count = stored;
  return 1;
}

// The archive over a serial channel with the binary block formatters.
class consoleBinaryArchive : public archive {
 public:
  consoleBinaryArchive(const aptr<serialIPC>& channel, bool writing);
  ~consoleBinaryArchive() override;

 private:
  void init(const aptr<serialIPC>& channel, bool writing);
};

template <class A>
class consoleMemoryArchive : public A {
 public:
  using A::A;
  ~consoleMemoryArchive() override = default;
};

}  // namespace VeVeza

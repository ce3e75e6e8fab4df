// Motion-recognition runtime persistence: the persistable growable array. A list persists its "size",
// then (when at least 1) its elements as "data": basic values, nested objects, or pointers through the
// dynamic-object path. Registered as "consolePersistList<" + element name + ">".
#pragma once

#include <cstdint>
#include <type_traits>

#include "motion/archive.h"
#include "motion/heapmm.h"
#include "motion/typeManager.h"

namespace VeVeza {

template <class T>
class consolePersistList : public persistent, public consoleList<T> {
  static_assert(!std::is_same_v<T, bool>, "a list of bool has no contiguous storage");
  VEVEZA_PERSISTENT_GLUE(consolePersistList)

 public:
  static constexpr uint32_t persistedMinimum = 4;

  consolePersistList() = default;
  consolePersistList(const consolePersistList& other) : persistent(other), consoleList<T>(other) {}
  consolePersistList& operator=(const consolePersistList& other) {
    consoleList<T>::operator=(other);
    return *this;
  }
  // Pointer elements are not deleted, unless the list was told it owns them.
  ~consolePersistList() override {
    if constexpr (std::is_pointer_v<T>) {
      if (ownsElements) {
        for (T& element : *this) {
          heapDelete(element);
          element = nullptr;
        }
      }
    }
  }

  static const char* getTypeNameStatic() {
    return registration<consolePersistList>::buildName(
        {"consolePersistList<", typeTraits<T>::getTypeNameStatic(), ">"});
  }

  // Host addition for pointer lists whose holder deletes the elements: the list then deletes them, and
  // reading accepts each element only as a newly read object with no other owner.
  void setOwnsElements(bool owns) { ownsElements = owns; }
  bool getOwnsElements() const { return ownsElements; }

  void persist(archive& ar) override {
    int32_t size = static_cast<int32_t>(this->size());
    ar.persist("size", size);
    if (ar.isReading()) {
      if (!ar.checkCount(size, minPersistedBytes<T>())) size = 0;
      resizeTo(static_cast<uint32_t>(size));
    }
    if (size < 1 || ar.failed()) return;
    if constexpr (std::is_pointer_v<T>) {
      ar.persistPointerArray("data", this->data(), size, ownsElements);
    } else {
      ar.persistArray("data", this->data(), size);
    }
  }

 private:
  void resizeTo(uint32_t size) {
    if constexpr (std::is_pointer_v<T>) {
      if (ownsElements) {
        for (size_t i = size; i < this->size(); ++i) heapDelete((*this)[i]);
      }
      this->resize(size, nullptr);
    } else {
      this->resize(size);
    }
  }

  bool ownsElements = false;
};

}  // namespace VeVeza

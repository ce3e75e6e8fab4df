// Motion-recognition runtime persistence: the root of persistable classes, the per-type traits, the
// registry of types by name, the basic type names and the per-type registration glue.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "motion/cleanupObject.h"
#include "motion/heapmm.h"
#include "motion/stringToIntMap.h"

namespace VeVeza {

class archive;
class typeTraitsBase;

// The small heap string in which type names are built.
class sstring {
 public:
  sstring() = default;
  ~sstring();
  sstring(const sstring&) = delete;
  sstring& operator=(const sstring&) = delete;
  void add(const char* more);
  int32_t length() const;
  const char* c_str() const { return text != nullptr ? text : ""; }

 private:
  char* text = nullptr;
};

// The root of every persistable class.
class persistent {
 public:
  persistent() = default;
  persistent(const persistent&) {}
  persistent& operator=(const persistent&) { return *this; }
  virtual ~persistent();
  virtual void persist(archive& ar);
  virtual typeTraitsBase* _r1_() const;
  virtual const char* getTypeName() const;

  static const char* getTypeNameStatic() { return "persistent"; }
  static typeTraitsBase* getR2();
};

// The traits object of one type: creates, places, sizes, deletes and persists its objects.
class typeTraitsBase {
 public:
  // Links the object into the registration list under name.
  explicit typeTraitsBase(const char* name);
  virtual ~typeTraitsBase();
  typeTraitsBase(const typeTraitsBase&) = delete;
  typeTraitsBase& operator=(const typeTraitsBase&) = delete;

  virtual void* createNew() const = 0;
  virtual void* placeNew(void* where) const = 0;
  virtual uint32_t getSize() const = 0;
  virtual void deleteVoid(void* object) const = 0;
  virtual persistent* getPersistent(void* object) const = 0;
  virtual void* getFromPersistent(persistent* view) const = 0;
  // Stores into *slot the object whose persistent base is view. On this host the store is checked: an
  // object that is not of the slot's type is refused (false) and the slot receives null.
  virtual bool assign(void** slot, persistent* view) const = 0;
  virtual void persist(archive& ar, void* object) const = 0;

  // A copy of another traits object's link and name that is not linked into the list.
  struct unlinked {};
  typeTraitsBase(unlinked, const typeTraitsBase* source);

  typeTraitsBase* next = nullptr;
  const char* name = nullptr;
};

template <class T>
class typeTraitsTBase : public typeTraitsBase {
 public:
  using typeTraitsBase::typeTraitsBase;
  void* createNew() const override { return heapNew<T>(); }
  void* placeNew(void* where) const override { return where != nullptr ? ::new (where) T() : nullptr; }
  uint32_t getSize() const override { return static_cast<uint32_t>(sizeof(T)); }
  void deleteVoid(void* object) const override { heapDelete(static_cast<T*>(object)); }
};

template <class T>
class persistentTypeTraits : public typeTraitsTBase<T> {
 public:
  explicit persistentTypeTraits(const char* name) : typeTraitsTBase<T>(name) {}
  persistentTypeTraits(typename typeTraitsBase::unlinked u, const typeTraitsBase* source)
      : typeTraitsTBase<T>(u, source) {}
  persistent* getPersistent(void* object) const override {
    return object != nullptr ? static_cast<persistent*>(static_cast<T*>(object)) : nullptr;
  }
  void* getFromPersistent(persistent* view) const override {
    return view != nullptr ? dynamic_cast<T*>(view) : nullptr;
  }
  bool assign(void** slot, persistent* view) const override {
    T* object = view != nullptr ? dynamic_cast<T*>(view) : nullptr;
    *reinterpret_cast<T**>(slot) = object;
    return view == nullptr || object != nullptr;
  }
  void persist(archive& ar, void* object) const override { getPersistent(object)->persist(ar); }
};

extern typeTraitsBase* registrationList;

// The registry of types by name.
class typeManager {
 public:
  static void validate();
  static void add(const char* name, typeTraitsBase* traits);
  // Halts with the registry's fatal message when the name is unknown: for programming errors only.
  static typeTraitsBase* getTypeTraits(const char* name);
  static typeTraitsBase* getTypeTraits(int32_t index);
  // The lookup a reader makes for a name found in data: null when no type bears it, without a message.
  static typeTraitsBase* findTypeTraits(const char* name);
  static void freeRegisteredTypes();
  static void freeRegistrationList();

  static stringToIntMap* theTD;
  static consoleList<typeTraitsBase*>* theTRB;
};

// The basic type names, positions 0 to 13.
extern const char* const int8Name;
extern const char* const uint8Name;
extern const char* const int16Name;
extern const char* const uint16Name;
extern const char* const int32Name;
extern const char* const uint32Name;
extern const char* const int64Name;
extern const char* const uint64Name;
extern const char* const boolName;
extern const char* const floatName;
extern const char* const doubleName;
extern const char* const longDoubleName;
extern const char* const stringName;
extern const char* const pointerName;

class typeDictionary {
 public:
  // Adds "int8" ... "string" (not "pointer") to the table as numbers 0 to 12.
  static void init(stringToIntMapBase& table);
  static void freeBasicTypes();
  static stringToIntMap* basicTypes;
};

// The basic-type number of a C++ type: its position in the basic type table, -1 for other types.
template <class T>
struct basicType {
  static constexpr int32_t index = -1;
};
#define VEVEZA_BASIC_TYPE(T, I, N)          \
  template <>                               \
  struct basicType<T> {                     \
    static constexpr int32_t index = I;     \
    static const char* name() { return N; } \
  };
VEVEZA_BASIC_TYPE(char, 0, "int8")
VEVEZA_BASIC_TYPE(signed char, 0, "int8")
VEVEZA_BASIC_TYPE(unsigned char, 1, "uint8")
VEVEZA_BASIC_TYPE(short, 2, "int16")
VEVEZA_BASIC_TYPE(unsigned short, 3, "uint16")
VEVEZA_BASIC_TYPE(int, 4, "int32")
VEVEZA_BASIC_TYPE(unsigned int, 5, "uint32")
VEVEZA_BASIC_TYPE(long long, 6, "int64")
VEVEZA_BASIC_TYPE(unsigned long long, 7, "uint64")
VEVEZA_BASIC_TYPE(bool, 8, "bool")
VEVEZA_BASIC_TYPE(float, 9, "float")
VEVEZA_BASIC_TYPE(double, 10, "double")
VEVEZA_BASIC_TYPE(long double, 11, "longDouble")
VEVEZA_BASIC_TYPE(string, 12, "string")
#undef VEVEZA_BASIC_TYPE

template <class T>
inline constexpr bool isBasicType = basicType<T>::index >= 0;

// The per-type statics of a persistable class T (r1, r2, sVar) and their three clean-up holders, made
// at first use in the order sVar, r2, r1, so that the library close frees r1, then r2, then the name.
template <class T>
struct registration {
  static inline typeTraitsBase* r1 = nullptr;
  static inline typeTraitsBase* r2 = nullptr;
  static inline sstring* sVar = nullptr;

  static void holders() {
    static staticHolder<sstring> class_sVar(sVar, &heapDelete<sstring>);
    static staticHolder<typeTraitsBase> class_r2(r2, &heapDelete<typeTraitsBase>);
    static staticHolder<typeTraitsBase> class_r1(r1, &heapDelete<typeTraitsBase>);
    class_sVar.ref();
    class_r2.ref();
    class_r1.ref();
  }

  static typeTraitsBase* getR2() {
    holders();
    if (r2 == nullptr) r2 = heapNew<persistentTypeTraits<T>>(T::getTypeNameStatic());
    return r2;
  }

  static typeTraitsBase* getR1() {
    holders();
    if (r1 == nullptr) {
      typeTraitsBase* registered = getR2();
      if (registered == nullptr) return nullptr;
      r1 = heapNew<persistentTypeTraits<T>>(typeTraitsBase::unlinked{}, registered);
    }
    return r1;
  }

  // A template class's name, built once from its parts into sVar.
  static const char* buildName(std::initializer_list<const char*> parts) {
    holders();
    if (sVar == nullptr) sVar = heapNew<sstring>();
    if (sVar == nullptr) return "";
    if (sVar->length() == 0) {
      for (const char* part : parts) sVar->add(part);
    }
    return sVar->c_str();
  }
};

// The name accessor of any persisted type: basic names, "ptr<...>" for pointers, else the class's own.
template <class T>
struct typeTraits {
  static const char* getTypeNameStatic() {
    if constexpr (isBasicType<T>) {
      return basicType<T>::name();
    } else if constexpr (std::is_pointer_v<T>) {
      static sstring* s = nullptr;
      static staticHolder<sstring> class_s(s, &heapDelete<sstring>);
      if (s == nullptr) s = heapNew<sstring>();
      if (s == nullptr) return "";
      if (s->length() == 0) {
        s->add("ptr<");
        s->add(typeTraits<std::remove_cv_t<std::remove_pointer_t<T>>>::getTypeNameStatic());
        s->add(">");
      }
      return s->c_str();
    } else {
      return T::getTypeNameStatic();
    }
  }
  static const char* getTypeNameStatic(const T* object) {
    return object != nullptr ? object->getTypeName() : getTypeNameStatic();
  }
};

// The smallest number of bytes one element of T takes in a stream; bounds the counts a reader accepts.
template <class T>
constexpr uint32_t minPersistedBytes() {
  if constexpr (std::is_same_v<T, string>) {
    return 2;
  } else if constexpr (isBasicType<T>) {
    return static_cast<uint32_t>(sizeof(T));
  } else if constexpr (std::is_pointer_v<T>) {
    return 5;
  } else if constexpr (requires { T::persistedMinimum; }) {
    return T::persistedMinimum;
  } else {
    return 1;
  }
}

}  // namespace VeVeza

// The registration members of a persistable class (inside its body): getR2, _r1_ and getTypeName. The
// class itself defines static getTypeNameStatic().
#define VEVEZA_PERSISTENT_GLUE(T)                                                                \
 public:                                                                                         \
  static ::VeVeza::typeTraitsBase* getR2() { return ::VeVeza::registration<T>::getR2(); }        \
  ::VeVeza::typeTraitsBase* _r1_() const override { return ::VeVeza::registration<T>::getR1(); } \
  const char* getTypeName() const override { return T::getTypeNameStatic(); }

namespace VeVeza {

// Registers T once and makes and deletes one object through its traits, as the library open does for
// every type a buffer may define.
template <class T>
bool usePersistable() {
  typeTraitsBase* traits = T::getR2();
  if (traits == nullptr) return false;
  traits->deleteVoid(traits->createNew());
  return true;
}

}  // namespace VeVeza

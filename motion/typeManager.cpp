// Motion-recognition runtime persistence: the registry of types by name and the basic type names.
#include "motion/typeManager.h"

#include <cstring>

#include "motion/consoleMsg.h"

namespace VeVeza {

const char* const int8Name = "int8";
const char* const uint8Name = "uint8";
const char* const int16Name = "int16";
const char* const uint16Name = "uint16";
const char* const int32Name = "int32";
const char* const uint32Name = "uint32";
const char* const int64Name = "int64";
const char* const uint64Name = "uint64";
const char* const boolName = "bool";
const char* const floatName = "float";
const char* const doubleName = "double";
const char* const longDoubleName = "longDouble";
const char* const stringName = "string";
const char* const pointerName = "pointer";

// Head of a list linked through the traits objects themselves. The null is a constant initializer,
// so it is in place before any static constructor links a type.
typeTraitsBase* registrationList = nullptr;
stringToIntMap* typeManager::theTD = nullptr;
consoleList<typeTraitsBase*>* typeManager::theTRB = nullptr;
stringToIntMap* typeDictionary::basicTypes = nullptr;

namespace {

// Empties the registration list; its entries belong to their types' holders.
class registrationListHolder : public cleanupObject {
 public:
  void cleanup() override { typeManager::freeRegistrationList(); }
};

class typeManagerHolder : public cleanupObject {
 public:
  void cleanup() override { typeManager::freeRegisteredTypes(); }
};

class typeDictionaryHolder : public cleanupObject {
 public:
  void cleanup() override { typeDictionary::freeBasicTypes(); }
};

registrationListHolder& class_registrationList() {
  static registrationListHolder holder;
  return holder;
}

typeManagerHolder& class_typeManager() {
  static typeManagerHolder holder;
  return holder;
}

typeDictionaryHolder& class_typeDictionary() {
  static typeDictionaryHolder holder;
  return holder;
}

}  // namespace

// sstring ------------------------------------------------------------------------------------------

sstring::~sstring() {
  heapDeleteArray(text);
  text = nullptr;
}

int32_t sstring::length() const { return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0; }

// Copies into a new block: "ptr<" plus "int32" takes 4 + 5 + 1 = 10 bytes. If the allocation
// fails, the old text stays unchanged. more must not point into this string, whose old block is
// freed before more is copied.
void sstring::add(const char* more) {
  const uint32_t old = static_cast<uint32_t>(length());
  const uint32_t n = static_cast<uint32_t>(std::strlen(more));
  char* grown = heapNewArray<char>(old + n + 1);
  if (grown == nullptr) return;
  if (text != nullptr) {
    std::memcpy(grown, text, old);
    heapDeleteArray(text);
  }
  std::memcpy(grown + old, more, n);
  grown[old + n] = '\0';
  text = grown;
}

// persistent ---------------------------------------------------------------------------------------

persistent::~persistent() = default;
void persistent::persist(archive&) {}
// Answers with the unlinked copy, while getR2 gives the traits object that is linked for the
// registry; getR1 creates the linked one first if needed.
typeTraitsBase* persistent::_r1_() const { return registration<persistent>::getR1(); }
const char* persistent::getTypeName() const { return "persistent"; }
typeTraitsBase* persistent::getR2() { return registration<persistent>::getR2(); }

// traits -------------------------------------------------------------------------------------------

typeTraitsBase::typeTraitsBase(const char* name) {
  class_registrationList().ref();
  // An object already in the list is not linked again, as its next would then lead back to itself.
  for (typeTraitsBase* t = registrationList; t != nullptr; t = t->next) {
    if (t == this) return;
  }
  // Linked at the front, so validate meets the newest type first.
  next = registrationList;
  registrationList = this;
  this->name = name;
}

// Takes over link and name but leaves registrationList alone, so the registry does not meet the
// type a second time.
typeTraitsBase::typeTraitsBase(unlinked, const typeTraitsBase* source)
    : next(source->next), name(source->name) {}

typeTraitsBase::~typeTraitsBase() = default;

// registry -----------------------------------------------------------------------------------------

void typeManager::validate() {
  if (registrationList == nullptr) return;
  typeTraitsBase* taken = registrationList;
  // The list is detached before the walk. Types constructed later start a new list, which the next
  // validate adds to the same tables; that is why the lookups call it first.
  registrationList = nullptr;
  while (taken != nullptr) {
    // Read ahead because the entry's link is cleared before the walk moves on.
    typeTraitsBase* following = taken->next;
    add(taken->name, taken);
    taken->next = nullptr;
    taken = following;
  }
}

// Keeps the two tables in step: the number theTD gives a name is the index of its traits in
// theTRB. The traits object is stored as a pointer and stays its holder's property.
void typeManager::add(const char* name, typeTraitsBase* traits) {
  if (theTD == nullptr) {
    class_typeManager().ref();
    theTD = heapNew<stringToIntMap>();
  }
  if (theTRB == nullptr) theTRB = heapNew<consoleList<typeTraitsBase*>>();
  if (theTD == nullptr || theTRB == nullptr || name == nullptr) return;
  // The first traits object under a name wins. Without this test a repeated name would keep its
  // old number while theTRB grew by one, shifting every later type.
  if (theTD->getIndex(name) != -1) return;
  theTD->add(name);
  theTRB->push_back(traits);
}

typeTraitsBase* typeManager::findTypeTraits(const char* name) {
  validate();
  if (theTD == nullptr || theTRB == nullptr || name == nullptr) return nullptr;
  const int32_t index = theTD->getIndex(name);
  if (index < 0 || static_cast<size_t>(index) >= theTRB->size()) return nullptr;
  return (*theTRB)[static_cast<size_t>(index)];
}

typeTraitsBase* typeManager::getTypeTraits(const char* name) {
  validate();
  // Missing tables mean that no type has been registered so far, so the lookup is not tried.
  if (theTD == nullptr || theTRB == nullptr) {
    VEVEZA_FATAL(
        "Unknown type '%s' in typeManager::getTypeTraits.\nAn IMPLEMENT_PERSISTENCE() may be missing, or "
        "the application's\nmain() procedure may need an IK_USING_PERSISTENT() macro.",
        name);
    return nullptr;
  }
  typeTraitsBase* traits = findTypeTraits(name);
  if (traits == nullptr) {
    VEVEZA_FATAL(
        "Unknown type '%s' in typeManager::getTypeTraits.\nAn IMPLEMENT_PERSISTENCE() may be missing, or "
        "the application's\nmain() procedure may need an IK_USING_PERSISTENT() macro.",
        name);
  }
  return traits;
}

// Takes a type's number in the registry, which depends on registration order; a number out of
// range gives null without a message.
typeTraitsBase* typeManager::getTypeTraits(int32_t index) {
  validate();
  if (theTRB == nullptr || index < 0 || static_cast<size_t>(index) >= theTRB->size()) return nullptr;
  return (*theTRB)[static_cast<size_t>(index)];
}

// Deletes the two tables but not the traits objects they point to. A later add makes new tables,
// yet types already taken off the registration list do not come back by themselves.
void typeManager::freeRegisteredTypes() {
  heapDelete(theTD);
  theTD = nullptr;
  heapDelete(theTRB);
  theTRB = nullptr;
}

void typeManager::freeRegistrationList() { registrationList = nullptr; }

// The order must match basicType<T>::index in the header: int8 is 0, float 9, string 12. The table
// must be empty on entry, because it numbers texts by its current size.
void typeDictionary::init(stringToIntMapBase& table) {
  class_typeDictionary().ref();
  static const char* const names[] = {int8Name,   uint8Name,      int16Name,  uint16Name, int32Name,
                                      uint32Name, int64Name,      uint64Name, boolName,   floatName,
                                      doubleName, longDoubleName, stringName};
  for (const char* n : names) table.add(n);
}

// Clearing the pointer after the delete leaves no dangling table behind and marks it as absent.
void typeDictionary::freeBasicTypes() {
  heapDelete(basicTypes);
  basicTypes = nullptr;
}

}  // namespace VeVeza

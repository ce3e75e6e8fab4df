// Motion-recognition runtime persistence: the block generator and parser and their binary forms.
#include "motion/blockFormat.h"

#include <cstring>

#include "motion/archive.h"
#include "motion/consoleMsg.h"
#include "motion/dataStream.h"
#include "motion/typeManager.h"

namespace VeVeza {

namespace {

// The overloads pick a name by pointer type alone, so the templates below can call them with a
// null pointer and need no value of type T.
const char* unsupportedName(const long long*) { return "long long"; }
const char* unsupportedName(const unsigned long long*) { return "unsigned long long"; }
const char* unsupportedName(const long double*) { return "long double"; }

// Used with if constexpr, so for these three types the reading and writing code is never
// instantiated and the call reports a failure instead.
template <class T>
constexpr bool unsupported =
    std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> || std::is_same_v<T, long double>;

}  // namespace

// Generator -----------------------------------------------------------------------------------------

blockGenerator::blockGenerator() : byteOrder(uniEnd::native()) {}
blockGenerator::~blockGenerator() = default;

outputDataStream* blockGenerator::output() const { return static_cast<outputDataStream*>(stream); }

// A missing stream and a refused write end the same way: the archive is marked as failed and false
// comes back. Callers that return void rely on that mark, since they have no other way to report
// the error.
bool blockGenerator::writeBytes(const void* data, uint32_t count) {
  if (stream == nullptr || !output()->writeCopy(static_cast<const char*>(data), count)) {
    if (ar != nullptr) ar->fail("write failed");
    return false;
  }
  return true;
}

void blockGenerator::writeInt(int32_t value) { writeBasicType(&value, 1); }

// Stored as a 16-bit length followed by the characters without a terminator, so "abc" takes 2 + 3
// = 5 bytes and an empty string takes 2. A string that is too long writes nothing at all, not even
// a length.
void blockGenerator::writeSizeAndString(const string& text) {
  // Strings longer than the signed 16-bit length cannot be stored; the console wrapped the length.
  if (text.size() > 32767) {
    if (ar != nullptr) ar->fail("string too long to persist");
    return;
  }
  int16_t length = static_cast<int16_t>(text.size());
  writeBasicType(&length, 1);
  writeBytes(text.data(), static_cast<uint32_t>(text.size()));
}

void blockGenerator::writeLocalType(int32_t typeIndex) {
  const char* name = dictionary != nullptr ? dictionary->getName(typeIndex) : nullptr;
  if (name == nullptr) {
    if (ar != nullptr) ar->fail("unnamed dynamic type");
    return;
  }
  // The lookup must come before add(), because afterwards the name would be in the table and would
  // never count as new. The first object of a type writes number and name, later ones the number
  // alone; readDefinition() relies on the same rule.
  const bool isNew = localTypes.getIndex(name) == -1;
  int32_t local = localTypes.add(name);
  writeInt(local);
  if (isNew) writeSizeAndString(string(name));
}

// Marker byte 1 announces a definition, where pointerReference() writes 0. A plain block with type
// 5 and count 3 becomes the byte 1 and the integers 5 and 3, nine bytes in all.
bool blockGenerator::beginBlock(int32_t typeIndex, int32_t, int32_t& count, bool dynamicObject) {
  const uint8_t one = 1;
  writeBytes(&one, 1);
  if (dynamicObject) {
    writeLocalType(typeIndex);
  } else {
    writeInt(typeIndex);
  }
  writeInt(count);
  return true;
}

// Refers to an object by its index without writing its contents. The type number goes out too,
// though the parser reads past it and uses only the index.
void blockGenerator::pointerReference(int32_t typeIndex, int32_t, int32_t& index) {
  const uint8_t zero = 0;
  writeBytes(&zero, 1);
  writeInt(typeIndex);
  writeInt(index);
}

template <class T>
void blockGenerator::writeBasicType(const T* data, int32_t count) {
  if constexpr (unsupported<T>) {
    (void)data;
    (void)count;
    VEVEZA_FATAL("toUni: Implement case %s", unsupportedName(static_cast<const T*>(nullptr)));
    if (ar != nullptr) ar->fail("unsupported basic type");
  } else {
    // A count of zero or less writes nothing and is no error. Three ints go out as one 12-byte
    // write when no reversal is needed, otherwise as three 4-byte writes; the bytes in the stream
    // have the same layout, value after value.
    if (count <= 0) return;
    if (sizeof(T) == 1 || !byteOrder.reverses()) {
      writeBytes(data, static_cast<uint32_t>(sizeof(T)) * static_cast<uint32_t>(count));
      return;
    }
    // The console reversed the caller's array in place and back; each value is converted in a copy.
    for (int32_t i = 0; i < count; ++i) {
      char converted[sizeof(T)];
      uniEnd::gamecubeAdapterToTarget(converted, reinterpret_cast<const char*>(data + i), sizeof(T));
      // Stops at the first refused value; writeBytes() has already marked the archive.
      if (!writeBytes(converted, sizeof(T))) return;
    }
  }
}

void blockGenerator::persistBasicType(string* data, int32_t count) {
  for (int32_t i = 0; i < count; ++i) writeSizeAndString(data[i]);
}
void blockGenerator::persistBasicType(bool* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(char* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(signed char* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(unsigned char* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(short* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(unsigned short* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(int* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(unsigned int* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(long long* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(unsigned long long* data, int32_t count) {
  writeBasicType(data, count);
}
void blockGenerator::persistBasicType(float* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(double* data, int32_t count) { writeBasicType(data, count); }
void blockGenerator::persistBasicType(long double* data, int32_t count) { writeBasicType(data, count); }

consoleBinaryGenerator::~consoleBinaryGenerator() = default;

// Plain objects put nothing into the stream here, so reader and writer must persist the same
// fields in the same order. Dynamic objects write marker and type but no count, which is why the
// binary parser calls readDefinition() without a trailing number.
bool consoleBinaryGenerator::beginBlock(int32_t typeIndex, int32_t, int32_t&, bool dynamicObject) {
  if (!dynamicObject) return true;
  const uint8_t one = 1;
  writeBytes(&one, 1);
  writeLocalType(typeIndex);
  return true;
}

// Parser --------------------------------------------------------------------------------------------

blockParser::blockParser() : byteOrder(uniEnd::native()) {}

// The parser owns the type names it read from the stream; they live as long as it does, including
// any whose read failed halfway.
blockParser::~blockParser() {
  for (string* name : typeNames) heapDelete(name);
}

inputDataStream* blockParser::input() const { return static_cast<inputDataStream*>(stream); }

void blockParser::fail() {
  if (ar != nullptr) ar->fail("short read");
}

// Once the archive has failed, nothing more is taken from the stream and the destination is
// zeroed, so code that carries on reading gets defined values rather than leftovers.
bool blockParser::readBytes(void* data, uint32_t count) {
  if ((ar != nullptr && ar->failed()) || stream == nullptr) {
    std::memset(data, 0, count);
    return false;
  }
  if (!input()->readCopy(static_cast<char*>(data), count)) {
    fail();
    return false;
  }
  return true;
}

int32_t blockParser::readInt() {
  // The zero start matters: getDataFromContext() returns without touching the value when too few
  // bytes are left, and the caller then sees 0.
  int32_t value = 0;
  getDataFromContext(&value, 1);
  return value;
}

bool blockParser::readSizeAndString(string& text) {
  int16_t length = 0;
  getDataFromContext(&length, 1);
  // The length is checked before resize(), so a damaged one is refused before memory is taken for
  // it. Stored bytes that are all ones, for example, read as -1 and fail here.
  if (length < 0 || (ar != nullptr && !ar->checkCount(length, 1))) {
    if (ar != nullptr) ar->fail("bad string length");
    text.clear();
    return false;
  }
  text.resize(static_cast<size_t>(length));
  if (!readBytes(text.data(), static_cast<uint32_t>(length))) {
    text.clear();
    return false;
  }
  return true;
}

template <class T>
void blockParser::getDataFromContext(T* data, int32_t count) {
  if constexpr (unsupported<T>) {
    (void)data;
    (void)count;
    VEVEZA_FATAL("toHost: Implement case %s", unsupportedName(static_cast<const T*>(nullptr)));
    if (ar != nullptr) ar->fail("unsupported basic type");
  } else {
    if (count <= 0) return;
    // The product is formed in 64 bits so that it cannot wrap before the comparison: 0x40000000
    // ints are 0x100000000 bytes, which would be 0 in 32 bits. When too little is left, the whole
    // array is refused and keeps its old contents.
    const uint64_t bytes = static_cast<uint64_t>(sizeof(T)) * static_cast<uint32_t>(count);
    if (ar != nullptr && bytes > ar->bytesLeft()) {
      ar->fail("short read");
      return;
    }
    if constexpr (std::is_same_v<T, bool>) {
      // A stored byte other than 0 or 1 is no valid bool; it reads as true.
      for (int32_t i = 0; i < count; ++i) {
        uint8_t byte = 0;
        readBytes(&byte, 1);
        data[i] = byte != 0;
      }
    } else {
      readBytes(data, static_cast<uint32_t>(bytes));
      // The array is filled with the stored bytes first and then converted value by value. Each
      // value goes through a copy, so source and destination of the conversion do not overlap.
      if (sizeof(T) > 1 && byteOrder.reverses()) {
        for (int32_t i = 0; i < count; ++i) {
          char stored[sizeof(T)];
          std::memcpy(stored, data + i, sizeof(T));
          uniEnd::gamecubeAdapterToHost(reinterpret_cast<char*>(data + i), stored, sizeof(T));
        }
      }
    }
  }
}

void blockParser::persistBasicType(string* data, int32_t count) {
  // The first bad string ends the loop; strings after it keep their old contents.
  for (int32_t i = 0; i < count; ++i) {
    if (!readSizeAndString(data[i])) return;
  }
}
void blockParser::persistBasicType(bool* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(char* data, int32_t count) {
  getDataFromContext(reinterpret_cast<signed char*>(data), count);
}
void blockParser::persistBasicType(signed char* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(unsigned char* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(short* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(unsigned short* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(int* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(unsigned int* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(long long* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(unsigned long long* data, int32_t count) {
  getDataFromContext(data, count);
}
void blockParser::persistBasicType(float* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(double* data, int32_t count) { getDataFromContext(data, count); }
void blockParser::persistBasicType(long double* data, int32_t count) { getDataFromContext(data, count); }

// Marker and type number are read only to move past them. The count is an output here: the stored
// number replaces whatever the caller passed in.
bool blockParser::beginBlock(int32_t, int32_t, int32_t& count, bool) {
  uint8_t marker = 0;
  readBytes(&marker, 1);
  readInt();
  count = readInt();
  return true;
}

// Creates an object described in the stream, registers it and reads its contents. The index starts
// at -1 and stays so on every return before the object is registered.
void blockParser::readDefinition(int32_t& index, bool trailingNumber) {
  index = -1;
  const int32_t local = readInt();
  if (ar == nullptr || objectManager == nullptr || ar->failed()) return;
  const char* name = localTypes.getName(local);
  // An unknown number means the type appears for the first time, so its name follows in the
  // stream. Later definitions of the same type find the name in the table and read no string.
  if (name == nullptr) {
    string* text = heapNew<string>();
    if (text == nullptr) {
      ar->fail("out of library memory");
      return;
    }
    // Handing the string to typeNames before reading it means the early return below does not leak
    // it. Its characters must not move afterwards, because the name pointer is taken from them.
    typeNames.push_back(text);
    if (!readSizeAndString(*text)) return;
    localTypes.add(text->c_str());
    name = text->c_str();
  }
  // This is the count that blockGenerator::beginBlock() writes after the type; the value is
  // dropped, but its four bytes have to be consumed before the contents.
  if (trailingNumber) readInt();
  if (ar->failed()) return;
  typeTraitsBase* traits = typeManager::findTypeTraits(name);
  if (traits == nullptr) {
    ar->fail("unknown type name");
    return;
  }
  // Checked before the object is created, so a refusal leaves nothing to clean up. With the limit
  // at 200, definitions may nest 200 deep and the next one fails.
  if (depth >= kMaxDefinitionDepth) {
    ar->fail("object definitions nested too deep");
    return;
  }
  void* object = traits->createNew();
  if (object == nullptr) {
    ar->fail("out of library memory");
    return;
  }
  bool isNew = false;
  // Registration comes before persist(), which may come back here through pointerReference(). An
  // outer object is therefore added before the objects defined inside it, and the indexes stored
  // in the stream depend on that order.
  objectManager->addObjectImpl(traits->getPersistent(object), traits, index, isNew, true);
  ++depth;
  traits->persist(*ar, object);
  --depth;
}

void blockParser::pointerReference(int32_t, int32_t, int32_t& index) {
  uint8_t marker = 0;
  readBytes(&marker, 1);
  // Zero means a type number and the index of an object; any other marker is taken as a definition
  // that follows in place.
  if (marker == 0) {
    readInt();
    index = readInt();
    return;
  }
  readDefinition(index, true);
}

consoleBinaryParser::~consoleBinaryParser() = default;

bool consoleBinaryParser::beginBlock(int32_t, int32_t, int32_t&, bool dynamicObject) {
  if (dynamicObject) {
    uint8_t marker = 0;
    readBytes(&marker, 1);
    readInt();
  }
  return true;
}

void consoleBinaryParser::pointerReference(int32_t, int32_t, int32_t& index) {
  uint8_t marker = 0;
  readBytes(&marker, 1);
  if (marker == 0) {
    readInt();
    index = readInt();
    return;
  }
  // Differs from the base version only in passing false: the binary generator writes no count
  // after the type, and reading one would swallow the first four bytes of the contents.
  readDefinition(index, false);
}

}  // namespace VeVeza

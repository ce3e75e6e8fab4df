// Motion-recognition runtime persistence: the formatter base and the persistence error texts.
#include "motion/consoleFormatter.h"

#include "motion/dataStream.h"
#include "motion/typeManager.h"

namespace VeVeza {

// A failed allocation leaves dictionary null, and the two lookups below then answer -1 instead of
// a number.
consoleFormatterBase::consoleFormatterBase() {
  dictionary = heapNew<stringToIntMap>();
  if (dictionary != nullptr) typeDictionary::init(*dictionary);
}

// The stream is closed and deleted here because the formatter owns it; ar and objectManager are
// borrowed and only forgotten.
consoleFormatterBase::~consoleFormatterBase() {
  setDataStream(nullptr);
  ar = nullptr;
  objectManager = nullptr;
  heapDelete(dictionary);
}

void consoleFormatterBase::close() {
  if (stream != nullptr) stream->close();
}

void consoleFormatterBase::consoleInit(archive& archive, consoleObjectManager& manager) {
  ar = &archive;
  objectManager = &manager;
}

int32_t consoleFormatterBase::findNameIndex(const char* name, bool add) {
  return dictionary != nullptr ? dictionary->find(name, add) : -1;
}

// Types and field names are looked up in the same dictionary, so they share one numbering.
int32_t consoleFormatterBase::findTypeIndex(const char* name, bool add) {
  return dictionary != nullptr ? dictionary->find(name, add) : -1;
}

int32_t consoleFormatterBase::setArrayWrap(int32_t) { return 0; }

void consoleFormatterBase::setDataStream(dataStream* newStream) {
  // Attaching the stream already held must do nothing, or the code below would delete it and then
  // keep the dead pointer.
  if (newStream == stream) return;
  if (stream != nullptr) {
    stream->close();
    heapDelete(stream);
  }
  stream = newStream;
}

consoleInputFormatter::~consoleInputFormatter() { setDataStream(nullptr); }

// Only flushes, in place of the base version that closes the stream; the stream stays attached
// until setDataStream or the destructor closes it.
void consoleOutputFormatter::close() {
  if (stream != nullptr) stream->flush();
}

// An unknown code gives null, so test the result before printing it.
const char* consoleIOException::msg(int32_t code) {
  switch (code) {
    case 0:
      return "size mismatch reading an array or collection value into a single field";
    case 1:
      return "size mismatch reading a single value into an array or collection";
    case 2:
      return "unexpected data type mismatch";
    case 3:
      return "array/collection size mismatch";
    default:
      return nullptr;
  }
}

}  // namespace VeVeza

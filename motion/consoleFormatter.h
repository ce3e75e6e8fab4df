// Motion-recognition runtime persistence: the formatter interface every format implements, its two
// direction bases, and the texts of the persistence errors.
#pragma once

#include <cstdint>

#include "motion/heapmm.h"
#include "motion/stringToIntMap.h"

namespace VeVeza {

class archive;
class consoleObjectManager;
class dataStream;

class consoleFormatterBase {
 public:
  consoleFormatterBase();
  virtual ~consoleFormatterBase();
  consoleFormatterBase(const consoleFormatterBase&) = delete;
  consoleFormatterBase& operator=(const consoleFormatterBase&) = delete;

  virtual void close();
  virtual bool hasMetadata() const { return true; }
  virtual void consoleInit(archive& ar, consoleObjectManager& manager);
  virtual bool getReading() const { return false; }
  // Opens the block of one field; count is -1 for a single value. False skips the field.
  virtual bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamicObject) = 0;
  virtual void beginNestedBlock() = 0;
  virtual void endBlock() = 0;
  // Writes or reads a reference to a dynamic object by number (-1 null); a reader may meet a definition
  // here instead, which it reads, and returns the new object's number.
  virtual void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& index) = 0;
  virtual void persistBasicType(string* data, int32_t count) = 0;
  virtual void persistBasicType(bool* data, int32_t count) = 0;
  virtual void persistBasicType(char* data, int32_t count) = 0;
  virtual void persistBasicType(signed char* data, int32_t count) = 0;
  virtual void persistBasicType(unsigned char* data, int32_t count) = 0;
  virtual void persistBasicType(short* data, int32_t count) = 0;
  virtual void persistBasicType(unsigned short* data, int32_t count) = 0;
  virtual void persistBasicType(int* data, int32_t count) = 0;
  virtual void persistBasicType(unsigned int* data, int32_t count) = 0;
  virtual void persistBasicType(long long* data, int32_t count) = 0;
  virtual void persistBasicType(unsigned long long* data, int32_t count) = 0;
  virtual void persistBasicType(float* data, int32_t count) = 0;
  virtual void persistBasicType(double* data, int32_t count) = 0;
  virtual void persistBasicType(long double* data, int32_t count) = 0;
  virtual int32_t findNameIndex(const char* name, bool add);
  virtual int32_t findTypeIndex(const char* name, bool add);
  virtual int32_t setArrayWrap(int32_t perRow);

  // Attaches a stream (closing and deleting the one attached before); the formatter owns it.
  void setDataStream(dataStream* stream);
  dataStream* getDataStream() const { return stream; }
  stringToIntMap* getDictionary() const { return dictionary; }

 protected:
  archive* ar = nullptr;
  consoleObjectManager* objectManager = nullptr;
  dataStream* stream = nullptr;
  stringToIntMap* dictionary = nullptr;
};

class consoleInputFormatter : public consoleFormatterBase {
 public:
  ~consoleInputFormatter() override;
  bool getReading() const override { return true; }
};

class consoleOutputFormatter : public consoleFormatterBase {
 public:
  void close() override;
};

class consoleIOException {
 public:
  enum : int32_t { singleFromArray = 0, arrayFromSingle = 1, typeMismatch = 2, sizeMismatch = 3 };
  static const char* msg(int32_t code);
};

}  // namespace VeVeza

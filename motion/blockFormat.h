// Motion-recognition runtime persistence: the block stream formatters. The block generator writes and
// the block parser reads; their binary forms, which every classifier and motion-set buffer uses, write
// no field headers at all.
#pragma once

#include <cstdint>

#include "motion/consoleFormatter.h"
#include "motion/dataStream.h"
#include "motion/stringToIntMap.h"

namespace VeVeza {

class inputDataStream;
class outputDataStream;

class blockGenerator : public consoleOutputFormatter {
 public:
  blockGenerator();
  ~blockGenerator() override;

  bool hasMetadata() const override { return false; }
  bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamicObject) override;
  void beginNestedBlock() override {}
  void endBlock() override {}
  void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& index) override;
  void persistBasicType(string* data, int32_t count) override;
  void persistBasicType(bool* data, int32_t count) override;
  void persistBasicType(char* data, int32_t count) override;
  void persistBasicType(signed char* data, int32_t count) override;
  void persistBasicType(unsigned char* data, int32_t count) override;
  void persistBasicType(short* data, int32_t count) override;
  void persistBasicType(unsigned short* data, int32_t count) override;
  void persistBasicType(int* data, int32_t count) override;
  void persistBasicType(unsigned int* data, int32_t count) override;
  void persistBasicType(long long* data, int32_t count) override;
  void persistBasicType(unsigned long long* data, int32_t count) override;
  void persistBasicType(float* data, int32_t count) override;
  void persistBasicType(double* data, int32_t count) override;
  void persistBasicType(long double* data, int32_t count) override;
  int32_t findNameIndex(const char*, bool) override { return 0; }

  void writeSizeAndString(const string& text);

 protected:
  bool writeBytes(const void* data, uint32_t count);
  void writeInt(int32_t value);
  // Enters a dynamic type's name in the local table; writes its number and, when new, its name.
  void writeLocalType(int32_t typeIndex);
  template <class T>
  void writeBasicType(const T* data, int32_t count);
  outputDataStream* output() const;

  stringToIntMap localTypes;
  uniEnd byteOrder;
};

class blockParser : public consoleInputFormatter {
 public:
  blockParser();
  ~blockParser() override;

  bool hasMetadata() const override { return false; }
  bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamicObject) override;
  void beginNestedBlock() override {}
  void endBlock() override {}
  void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& index) override;
  void persistBasicType(string* data, int32_t count) override;
  void persistBasicType(bool* data, int32_t count) override;
  void persistBasicType(char* data, int32_t count) override;
  void persistBasicType(signed char* data, int32_t count) override;
  void persistBasicType(unsigned char* data, int32_t count) override;
  void persistBasicType(short* data, int32_t count) override;
  void persistBasicType(unsigned short* data, int32_t count) override;
  void persistBasicType(int* data, int32_t count) override;
  void persistBasicType(unsigned int* data, int32_t count) override;
  void persistBasicType(long long* data, int32_t count) override;
  void persistBasicType(unsigned long long* data, int32_t count) override;
  void persistBasicType(float* data, int32_t count) override;
  void persistBasicType(double* data, int32_t count) override;
  void persistBasicType(long double* data, int32_t count) override;
  int32_t findNameIndex(const char*, bool) override { return 0; }
  int32_t findTypeIndex(const char*, bool) override { return 0; }

  // Reads one string; false (string emptied, read failed) for a negative length or a short stream.
  bool readSizeAndString(string& text);

  // Nesting limit of object definitions: deeper data is refused before it can exhaust the stack.
  static constexpr int32_t kMaxDefinitionDepth = 200;

 protected:
  bool readBytes(void* data, uint32_t count);
  int32_t readInt();
  template <class T>
  void getDataFromContext(T* data, int32_t count);
  // Reads an object definition after its leading byte; base records carry a trailing number.
  void readDefinition(int32_t& index, bool trailingNumber);
  inputDataStream* input() const;
  void fail();

  char* placementArea = nullptr;
  bool roundPlacement = true;
  stringToIntMap localTypes;
  consoleList<string*> typeNames;
  uniEnd byteOrder;
  int32_t depth = 0;
};

class consoleBinaryGenerator : public blockGenerator {
 public:
  ~consoleBinaryGenerator() override;
  bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamicObject) override;
};

class consoleBinaryParser : public blockParser {
 public:
  ~consoleBinaryParser() override;
  bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamicObject) override;
  void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& index) override;
};

}  // namespace VeVeza

// Motion-recognition runtime base library: the numbering of texts behind every name table of the
// persistence framework. Texts are the caller's pointers and must outlive the map.
#pragma once

#include <cstdint>
#include <cstring>

#include "motion/heapmm.h"

namespace VeVeza {

struct ltstr {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

class stringToIntMapBase {
 public:
  virtual ~stringToIntMapBase() = default;
  virtual int32_t add(const char* text) = 0;
  virtual int32_t find(const char* text, bool insert) = 0;
  virtual int32_t getIndex(const char* text) = 0;
  virtual const char* getName(int32_t number) const = 0;
  virtual int32_t getSize() const = 0;
};

class stringToIntMap : public stringToIntMapBase {
 public:
  int32_t add(const char* text) override { return find(text, true); }
  int32_t find(const char* text, bool insert) override;
  int32_t getIndex(const char* text) override { return find(text, false); }
  const char* getName(int32_t number) const override;
  int32_t getSize() const override { return static_cast<int32_t>(names.size()); }

 private:
  std::map<const char*, int32_t, ltstr, stlAllocator<std::pair<const char* const, int32_t>>> map;
  consoleList<const char*> names;
};

}  // namespace VeVeza

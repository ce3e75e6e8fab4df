// Motion-recognition runtime base library: the numbering of texts.
#include "motion/stringToIntMap.h"

namespace VeVeza {

// Numbers run from 0 in order of first insertion, so a text's number is its index in names.
// Inserting an equal text again returns the earlier number.
int32_t stringToIntMap::find(const char* text, bool insert) {
  auto it = map.find(text);
  if (it != map.end()) return it->second;
  if (!insert) return -1;
  const int32_t number = static_cast<int32_t>(names.size());
  map.emplace(text, number);
  names.push_back(text);
  return number;
}

const char* stringToIntMap::getName(int32_t number) const {
  if (number < 0 || number >= static_cast<int32_t>(names.size())) return nullptr;
  return names[static_cast<size_t>(number)];
}

}  // namespace VeVeza

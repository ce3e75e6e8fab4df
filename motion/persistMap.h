// Motion-recognition runtime persistence: pairs, ordered maps and property bags. A map persists as its
// key list "t" followed by its value list "u", keys ascending.
#pragma once

#include <cstdint>

#include "motion/archive.h"
#include "motion/persistList.h"

namespace VeVeza {

// Stores key and value data in a form the archive can handle. A map is split into two parallel
// lists for writing and rebuilt from them after reading, with position i in one list matching
// position i in the other. Pairs and property bags simply pass their two members on in a fixed
// order.
template <class K, class V>
class persistPair : public persistent {
  VEVEZA_PERSISTENT_GLUE(persistPair)

 public:
  // A pair needs at least the bytes of both members; consolePersistList gives such a minimum to
  // checkCount before it resizes to a stored count.
  static constexpr uint32_t persistedMinimum = minPersistedBytes<K>() + minPersistedBytes<V>();

  // The empty initialisers zero basic types, so a pair of int and float starts as 0 and 0.
  persistPair() : first(), second() {}
  persistPair(const K& f, const V& s) : first(f), second(s) {}
  persistPair(const persistPair& other) : persistent(other), first(other.first), second(other.second) {}
  persistPair& operator=(const persistPair& other) {
    first = other.first;
    second = other.second;
    return *this;
  }
  static const char* getTypeNameStatic() {
    return registration<persistPair>::buildName(
        {"persistPair<", typeTraits<K>::getTypeNameStatic(), ":", typeTraits<V>::getTypeNameStatic(), ">"});
  }
  void persist(archive& ar) override {
    ar.persist("f", first);
    ar.persist("s", second);
  }

  K first;
  V second;
};

template <class K, class V>
void mapToVectors(const consoleMap<K, V>& map, consoleList<K>& keys, consoleList<V>& values) {
  keys.clear();
  values.clear();
  for (const auto& entry : map) {
    keys.push_back(entry.first);
    values.push_back(entry.second);
  }
}

template <class K, class V>
void vectorsToMap(const consoleList<K>& keys, const consoleList<V>& values, consoleMap<K, V>& map) {
  map.clear();
  // The shorter list sets the limit, so neither index runs past its end. With a repeated key the
  // later value wins: keys 1, 1 with values 5, 7 give the single entry 1 to 7.
  const size_t n = keys.size() < values.size() ? keys.size() : values.size();
  for (size_t i = 0; i < n; ++i) map[keys[i]] = values[i];
}

template <class K, class V>
class consolePersistMap : public persistent {
  VEVEZA_PERSISTENT_GLUE(consolePersistMap)

 public:
  // Two lists, each with a minimum of 4 bytes for its size, make 8.
  static constexpr uint32_t persistedMinimum = 8;

  static const char* getTypeNameStatic() {
    return registration<consolePersistMap>::buildName({"consolePersistMap<",
                                                       typeTraits<K>::getTypeNameStatic(), ":",
                                                       typeTraits<V>::getTypeNameStatic(), ">"});
  }
  // A stored value list of another length than the key list is malformed: the read fails.
  void persist(archive& ar) override {
    // The lists are temporary, so the map keeps its old entries until both have been read.
    consolePersistList<K> keys;
    consolePersistList<V> values;
    if (ar.isWriting()) mapToVectors<K, V>(map, keys, values);
    ar.persist("t", keys);
    ar.persist("u", values);
    if (ar.isReading()) {
      // Three keys with two values, for instance, fail the archive and leave the map empty,
      // instead of letting vectorsToMap drop the extra key.
      if (keys.size() != values.size()) {
        ar.fail("map keys and values differ in number");
        map.clear();
        return;
      }
      vectorsToMap<K, V>(keys, values, map);
    }
  }

  consoleMap<K, V> map;
};

class propertyMap : public persistent {
  VEVEZA_PERSISTENT_GLUE(propertyMap)

 public:
  // Two maps of at least 8 bytes each.
  static constexpr uint32_t persistedMinimum = 16;
  static const char* getTypeNameStatic() { return "propertyMap"; }
  void persist(archive& ar) override;

  consolePersistMap<string, int> intProperties;
  consolePersistMap<string, string> stringProperties;
};

}  // namespace VeVeza

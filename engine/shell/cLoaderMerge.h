// Merging a loaded world into the super world and removing it again, and the deferred list of group
// members that the removals free once the purge is over.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;
struct WOR_tdst_World_;

// The members of groups whose owners went: freed once, after the purge. Each entry keeps a use count;
// an entry whose count was cleared stays cleared. The list grows as needed.
class RObjList {
 public:
  struct Entry {
    OBJ_tdst_GameObject_* pst_Object;
    uint32_t ul_Count;
    uint32_t ul_Index;
  };
  static constexpr uint32_t kInitialCapacity = 256;

  RObjList() = default;
  ~RObjList();
  RObjList(const RObjList&) = delete;
  RObjList& operator=(const RObjList&) = delete;

  // False when the list had to grow and could not (the object is then not listed).
  bool AddObject(OBJ_tdst_GameObject_* object);
  void SubObject(OBJ_tdst_GameObject_* object);
  // Removes every counted object and empties the list.
  void FreeObjects();
  // Lists the members of the object's group, each member's own group members before it.
  void ParseGroups(OBJ_tdst_GameObject_* object);

  uint32_t Count() const { return m_ulCount; }
  const Entry* Entries() const { return m_pEntries; }
  // Drops every entry without removing anything (tests and the program's end).
  void Reset();

 private:
  void Parse(OBJ_tdst_GameObject_* object, uint32_t depth);

  Entry* m_pEntries = nullptr;
  uint32_t m_ulCount = 0;
  uint32_t m_ulCapacity = 0;
  bool m_bBusy = false;
};

extern RObjList GroupObjList;

// Frees every string of the script library's string registry.
void FreeAllStrings();

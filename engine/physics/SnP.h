// The sweep-and-prune broad phase singleton. Least form: it holds no objects yet and counts its updates.
#pragma once

#include <cstdint>

struct TAB_tdst_PFtable_;

namespace SnP {

class Manager {
 public:
  static Manager* sm_pInstance;

  // A full update with mode 0.
  void Update(int32_t mode);
  // Rebuilds the broad phase from the given object table.
  void UpdateFromActiveObjects(TAB_tdst_PFtable_* table);
  void Reinit() {}
  // Adds an object (the update argument is kept for the full broad phase) and removes it.
  void AddObject(void* object, int32_t update);
  void RemoveObject(void* object, int32_t update);

  uint32_t ul_FullUpdates = 0;
  uint32_t ul_Rebuilds = 0;
  int32_t l_NbObjects = 0;
};

}  // namespace SnP

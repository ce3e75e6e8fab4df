/*
 * Keeps plain tallies and stores no object pointer, so adds and removes must pair up for
 * l_NbObjects to balance.
 */
#include "engine/physics/SnP.h"

namespace SnP {

Manager* Manager::sm_pInstance = nullptr;

void Manager::Update(int32_t mode) {
  if (mode == 0) ++ul_FullUpdates;
}

void Manager::UpdateFromActiveObjects(TAB_tdst_PFtable_*) { ++ul_Rebuilds; }

void Manager::AddObject(void*, int32_t) { ++l_NbObjects; }
void Manager::RemoveObject(void*, int32_t) { --l_NbObjects; }

}  // namespace SnP

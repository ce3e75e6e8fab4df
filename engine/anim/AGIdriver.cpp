// The animation-graph input layer. No manager or driver is created in this system; the interface stays
// for the world engine call that evaluates it and the release of an object's driver.
#include "engine/anim/AGIdriver.h"

#include <cstring>

#include "engine/anim/ANI.h"

AGI_DriverMgr* AGI_DriverMgr::s_DriverMgr = nullptr;

void AGI_DriverMgr::Evaluate() {
  if (s_DriverMgr == nullptr) return;
  for (AGI_Driver* d : s_DriverMgr->apo_Drivers)
    if (d != nullptr) d->Evaluate();
}

void AGI_PadLogicDriverMgr::Evaluate() {}

void AGI_Driver::ResetAGIDriver() {
  m_uwValue = 0xFFFF;
  std::memset(m_uwCounters, 0, sizeof(m_uwCounters));
  std::memset(m_auwEntries, 0, sizeof(m_auwEntries));
}

void AGI_Driver::SetLogicDriver(AGI_LogicDriver* logic) {
  m_pLogic = logic;
  if (logic != nullptr) logic->OnAttach(m_ulWord, this);
}

AGI_Driver* ANI_p_GetAGIDriver(OBJ_tdst_GameObject_* object) {
  const ANI_st_GameObjectAnim_* part = ANI_pst_GetPart(object);
  return part != nullptr ? part->pst_Driver : nullptr;
}
